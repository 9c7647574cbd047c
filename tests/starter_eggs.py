"""The starter catalogue's Easter eggs that a Debian 12 machine set up by tools/dev.sh can
show: each check names its entry (category file and name under data/starter) and shows the
egg as the entry tells. A check whose tool is missing is skipped; when every one is, the
test reports itself skipped (exit 77).

usage: starter_eggs.py DATA_STARTER_DIR
"""

import os
import re
import shutil
import subprocess
import sys

SKIPPED = 77


def run(*command):
    return subprocess.run(command, capture_output=True, text=True,
                          env=dict(os.environ, LC_ALL="C.UTF-8"))


def python(code):
    return run(sys.executable, "-c", code)


def apt_moo():
    if not shutil.which("apt"):
        return None
    return "Have you mooed today?" in run("apt", "moo").stdout


def apt_super_cow_powers():
    if not shutil.which("apt-get"):
        return None
    return "This APT has Super Cow Powers" in run("apt-get", "help").stdout


def python_this():
    out = python("import this").stdout
    return out.startswith("The Zen of Python, by Tim Peters") and \
        "Beautiful is better than ugly." in out


def python_braces():
    return "SyntaxError: not a chance" in python("from __future__ import braces").stderr


def python_hello():
    # Up to 3.10 the import itself prints; from 3.11 on, main() does.
    code = "import __hello__" if sys.version_info < (3, 11) else \
        "import __hello__; __hello__.main()"
    return python(code).stdout.strip() == "Hello world!"


def python_antigravity():
    # Importing it opens a browser, so the module's source is read instead.
    import importlib.util
    module = importlib.util.find_spec("antigravity")
    if not module or not module.origin or not os.path.isfile(module.origin):
        return None
    with open(module.origin, encoding="utf-8") as f:
        source = f.read()
    return "xkcd.com/353" in source and "def geohash" in source and "xkcd.com/426" in source


def reboot_birthdays():
    header = "/usr/include/linux/reboot.h"
    if not os.path.isfile(header):
        return None
    with open(header, encoding="utf-8") as f:
        values = {int(v, 0) for v in
                  re.findall(r"#define\s+LINUX_REBOOT_MAGIC2\w*\s+(\w+)", f.read())}
    return values == {0x28121969, 0x05121996, 0x16041998, 0x20112000}


TOY_STORY = {"buzz", "rex", "bo", "hamm", "slink", "potato", "woody", "sarge", "etch", "lenny",
             "squeeze", "wheezy", "jessie", "stretch", "buster", "bullseye", "bookworm",
             "trixie", "forky", "duke", "sid"}


def debian_codename():
    try:
        with open("/etc/os-release", encoding="utf-8") as f:
            fields = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
    except OSError:
        return None
    if fields.get("ID") != "debian":
        return None
    return fields.get("VERSION_CODENAME", "").strip('"') in TOY_STORY


# (category file, entry name, check)
CHECKS = [
    ("Programs", "apt: Have you mooed today?", apt_moo),
    ("Programs", "apt: Have you mooed today?", apt_super_cow_powers),
    ("Programs", "Python: import this", python_this),
    ("Programs", "Python: from __future__ import braces", python_braces),
    ("Programs", "Python: import __hello__", python_hello),
    ("Programs", "Python: import antigravity", python_antigravity),
    ("OS", "Linux: дни рождения в reboot()", reboot_birthdays),
    ("Other", "Debian: имена из «Истории игрушек»", debian_codename),
]


def main():
    starter = sys.argv[1]
    shown = failed = 0
    for category, name, check in CHECKS:
        with open(os.path.join(starter, category + ".txt"), encoding="utf-8") as f:
            if "== " + name + "\n" not in f.read():
                print("FAIL: no entry %s/%s" % (category, name))
                failed += 1
                continue
        result = check()
        label = "%s/%s (%s)" % (category, name, check.__name__)
        if result is None:
            print("SKIP: " + label)
        elif result:
            print("PASS: " + label)
            shown += 1
        else:
            print("FAIL: " + label)
            failed += 1
    print("%d passed, %d failed" % (shown, failed))
    if failed:
        return 1
    return 0 if shown else SKIPPED


if __name__ == "__main__":
    sys.exit(main())
