// Performs one file-writing operation of the program, for the fault tests that run it in a
// child process: with the file size limited (writes past it fail), or killed part-way.
//
//   vantrelic_faultop [--fsize BYTES] [--ready] OPERATION ARGUMENTS...
//     settings APPDIR KEY VALUE        a setting into APPDIR/Options.ini
//     create FILE                      a new catalogue
//     add FILE TABLE NAME TEXT         an entry at the end of the table
//     edit FILE TABLE NAME NEWNAME TEXT
//     delete FILE TABLE NAME
//     move FILE TABLE NAME TARGET
//     export FILE SOURCE               the bytes of SOURCE saved as an export file
//     shotcopy APPDIR SOURCE NAME      a screenshot copied into APPDIR/ScreenShots
//     shotdelete APPDIR NAME
//
// --fsize sets RLIMIT_FSIZE with SIGXFSZ ignored, so that a write past the limit fails with
// EFBIG as it would on a full disk. --ready prints "ready" once everything is open, just
// before the operation. Prints "ok" and exits 0, or prints "failed: <message>" and exits 1;
// 2 is a wrong command line.

#include "app/AppPath.h"
#include "app/INI.h"
#include "catalogue/CatalogueStore.h"
#include "catalogue/Export.h"
#include "screenshots/ScreenshotStore.h"

#include <QFile>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

namespace {

int usage() {
    std::fprintf(stderr, "usage: vantrelic_faultop [--fsize BYTES] [--ready] OPERATION ...\n");
    return 2;
}

int result(bool ok, const QString& message) {
    if (ok) {
        std::printf("ok\n");
        return 0;
    }
    std::printf("failed: %s\n", qPrintable(message));
    return 1;
}

void limitFileSize(rlim_t bytes) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{bytes, bytes};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
        std::perror("setrlimit");
        std::exit(2);
    }
}

// An entry looked up by name, updatable; throws when there is none.
EntryCursor entry(const CatalogueHandle& db, const QString& table, const QString& name) {
    EntryCursor cursor = FindEntry(db, table, name);
    if (cursor.atEnd())
        throw CatalogueError(QStringLiteral("no entry ") + name);
    return cursor;
}

} // namespace

int main(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    bool ready = false;
    long long fsize = -1;
    while (!args.isEmpty() && args.first().startsWith(QLatin1String("--"))) {
        const QString option = args.takeFirst();
        if (option == QLatin1String("--ready"))
            ready = true;
        else if (option == QLatin1String("--fsize") && !args.isEmpty())
            fsize = args.takeFirst().toLongLong();
        else
            return usage();
    }
    if (args.isEmpty())
        return usage();
    const QString op = args.takeFirst();
    const auto arg = [&](int i) { return i < args.size() ? args.at(i) : QString(); };

    // Reads that come before the operation are done before the limit.
    QByteArray source;
    if (op == QLatin1String("export")) {
        QFile f(arg(1));
        if (!f.open(QIODevice::ReadOnly))
            return usage();
        source = f.readAll();
    }
    if (op == QLatin1String("settings") || op.startsWith(QLatin1String("shot")))
        AppPath::set(arg(0));

    try {
        CatalogueHandle db;
        EntryCursor cursor;
        if (op == QLatin1String("add") || op == QLatin1String("edit") ||
            op == QLatin1String("delete") || op == QLatin1String("move")) {
            db = OpenCatalogue(arg(0));
            if (op != QLatin1String("add"))
                cursor = entry(db, arg(1), arg(2));
        }
        if (fsize >= 0)
            limitFileSize(rlim_t(fsize));
        if (ready) {
            std::printf("ready\n");
            std::fflush(stdout);
        }

        QString error;
        if (op == QLatin1String("settings"))
            return result(INI::WriteProfileString(AppPath::file(QStringLiteral("Options.ini")),
                                                  QStringLiteral("Main"), arg(1), arg(2)),
                          QStringLiteral("the setting was not written"));
        if (op == QLatin1String("create"))
            CreateCatalogue(arg(0));
        else if (op == QLatin1String("add"))
            AppendEntry(db, arg(1), arg(2), arg(3));
        else if (op == QLatin1String("edit"))
            UpdateEntry(cursor, arg(3), arg(4));
        else if (op == QLatin1String("delete"))
            DeleteEntry(cursor);
        else if (op == QLatin1String("move"))
            MoveEntry(cursor, arg(3), cursor.Field(QStringLiteral("Name")),
                      cursor.Field(QStringLiteral("Ref")));
        else if (op == QLatin1String("export"))
            return result(Export::writeFile(arg(0), source, &error), error);
        else if (op == QLatin1String("shotcopy"))
            return result(ScreenshotStore::copyInto(arg(1), arg(2), &error), error);
        else if (op == QLatin1String("shotdelete"))
            return result(ScreenshotStore::remove(arg(1), &error), error);
        else
            return usage();
    } catch (const CatalogueError& e) {
        return result(false, e.description());
    }
    return result(true, QString());
}
