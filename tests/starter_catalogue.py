"""The starter catalogue as a user meets it: at least five entries in each of the nine
categories, published with vantrelic-publish with nothing left out, and served by
`python3 -m http.server` as the README shows, so that the update window's requests find
each list and each entry.

usage: starter_catalogue.py VANTRELIC_PUBLISH CATALOGUE
"""

import os
import re
import sqlite3
import subprocess
import sys
import tempfile
import urllib.parse
import urllib.request

TABLES = ["Games", "MobileGames", "MobilePhones", "OS", "Programs", "Tech", "WebSites",
          "Movie", "Other"]


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def main():
    publish, catalogue = sys.argv[1], sys.argv[2]
    db = sqlite3.connect("file:%s?mode=ro" % urllib.parse.quote(catalogue), uri=True)
    entries = {t: db.execute('SELECT Name, Ref FROM "%s" ORDER BY rowid' % t).fetchall()
               for t in TABLES}
    db.close()
    for table, rows in entries.items():
        if len(rows) < 5:
            fail("%s has %d entries, fewer than five" % (table, len(rows)))
    print("entries: %d" % sum(len(rows) for rows in entries.values()))

    with tempfile.TemporaryDirectory() as scratch:
        site = os.path.join(scratch, "site")
        run = subprocess.run([publish, catalogue, site], capture_output=True, text=True,
                             env=dict(os.environ, LC_ALL="C.UTF-8"))
        if run.returncode != 0 or run.stderr:
            fail("vantrelic-publish ended with %d: %s" % (run.returncode, run.stderr))
        for table, rows in entries.items():
            if "%s: опубликовано записей: %d" % (table, len(rows)) not in run.stdout:
                fail("not every entry of %s was published:\n%s" % (table, run.stdout))

        # Port 0: the server takes a free port and says which in its first line.
        server = subprocess.Popen(
            [sys.executable, "-u", "-m", "http.server", "0", "--bind", "127.0.0.1",
             "--directory", site],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        try:
            line = server.stdout.readline()
            port = re.search(r"port (\d+)", line)
            if not port:
                fail("the server did not start: " + line)
            base = "http://127.0.0.1:%s/" % port.group(1)
            for table, rows in entries.items():
                # The client appends "/vt_upd/..." to the address as typed.
                with urllib.request.urlopen(base + "/vt_upd/%s/spisok.txt" % table,
                                            timeout=10) as reply:
                    names = reply.read().decode("cp1251").split("\r\n")
                if names != [name for name, _ in rows]:
                    fail("the list of %s differs from the catalogue" % table)
                name, text = rows[0]
                url = base + "/vt_upd/%s/base/%s" % (table, urllib.parse.quote(name))
                with urllib.request.urlopen(url, timeout=10) as reply:
                    if reply.read().decode("cp1251") != text:
                        fail("the text of %s/%s differs from the catalogue" % (table, name))
        finally:
            server.terminate()
            server.wait()
    print("published and served: %s" % ", ".join(TABLES))


if __name__ == "__main__":
    main()
