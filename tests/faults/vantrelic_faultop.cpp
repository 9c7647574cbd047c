// Performs one file-writing operation of the program, for the fault tests that run it in a
// child process: with the file size limited (writes past it fail), or killed part-way.
//
//   vantrelic_faultop [--fsize BYTES] [--ready] OPERATION ARGUMENTS...
//     settings APPDIR KEY VALUE        a setting into APPDIR/Options.ini
//     create FILE                      a new catalogue
//   on the category TABLE of FILE (named Vantrelic.dat), as the windows change it:
//     add FILE TABLE NAME TEXT         an entry at the end of the table
//     edit FILE TABLE NAME NEWNAME TEXT
//     delete FILE TABLE NAME
//     move FILE TABLE NAME TARGET
//     merge FILE TABLE COUNT PREFIX    COUNT entries PREFIX0, PREFIX1... in one batch
//     export FILE SOURCE               the bytes of SOURCE saved as an export file
//     shotcopy APPDIR SOURCE NAME      a screenshot copied into APPDIR/ScreenShots
//     shotdelete APPDIR NAME
//     update APPDIR TABLE SERVER       a check of the update window on TABLE of APPDIR's
//                                      catalogue against SERVER, answering Yes; the message
//                                      is every box shown ("a | b", line breaks as " / "),
//                                      "ok" when the base was updated.
//                                      First prints "scratch PATH SIZE" for each file of the
//                                      scratch folder as the check left it, before the window
//                                      closes
//     publish CATALOGUE OUTDIR [TABLE...]
//                                      runs vantrelic-publish itself, its messages (both
//                                      streams) on standard output, its exit code as ours
//
// --fsize sets RLIMIT_FSIZE with SIGXFSZ ignored, so that a write past the limit fails with
// EFBIG as it would on a full disk. --ready prints "ready" once everything is open, just
// before the operation. Prints "ok" and exits 0, or prints "failed: <message>" and exits 1;
// 2 is a wrong command line.

#include "FaultSupport.h"

#include "base/catalogue/CatalogueStore.h"
#include "base/catalogue/CategoryListModel.h"
#include "base/catalogue/CurrentCategory.h"
#include "base/catalogue/Export.h"
#include "base/platform/AppPath.h"
#include "base/screenshots/ScreenshotStore.h"
#include "base/settings/INI.h"
#include "base/update/UpdateMerge.h"
#include "gui/toolkit/VistaButton.h"
#include "gui/update/frmUpdate.h"
#include "support/UpdateChild.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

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

// The stored row of the entry of that name in the category's list; -1 when there is none.
qint64 rowOf(const CurrentCategory& category, const QString& name) {
    const CategoryListModel* list = category.list();
    for (int i = list->findFirstWithPrefix(name); i >= 0 && i < list->count(); ++i) {
        if (list->name(i) == name)
            return list->rowId(i);
        if (!CategoryListModel::startsWithFolded(list->name(i), name))
            break;
    }
    return -1;
}

// Execs the publisher with the limit already set (it is inherited, SIGXFSZ stays ignored).
int publish(QStringList args) {
    std::fflush(stdout);
    if (::dup2(STDOUT_FILENO, STDERR_FILENO) < 0)
        return 2;
    QList<QByteArray> encoded{QByteArrayLiteral(VANTRELIC_PUBLISH)};
    for (const QString& a : args)
        encoded << QFile::encodeName(a);
    std::vector<char*> argv;
    for (QByteArray& a : encoded)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(argv.front(), argv.data());
    std::perror("execv");
    return 2;
}

// One check of the update window, as the user makes it: the click, Yes to the question, and
// the window closed once the check has ended (a successful merge closes it itself).
int update(int argc, char** argv, const QString& appDir, const QString& table,
           const QString& server, long long fsize, bool ready) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppPath::set(appDir);
    UpdateChild child;
    if (const CategoryResult loaded = child.open(table, server); !loaded)
        return result(false, loaded.description);
    QPointer<frmUpdate> w = child.w;
    const Dialogs::ScriptedService& dialogs = child.dialogs;

    if (fsize >= 0)
        limitFileSize(rlim_t(fsize));
    if (ready) {
        std::printf("ready\n");
        std::fflush(stdout);
    }
    emit w->Command1->Click();
    QElapsedTimer waited;
    waited.start();
    while (w && (w->checking() || dialogs.messages.isEmpty()) && waited.elapsed() < 100000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (w) {
        const QDir dir(appDir);
        QDirIterator it(AppPath::file(QStringLiteral("tmp")), QDir::Files | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo file(it.next());
            std::printf("scratch %s %lld\n", qPrintable(dir.relativeFilePath(file.filePath())),
                        static_cast<long long>(file.size()));
        }
        w->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The scratch folder is removed in the background once the window has closed.
    UpdateMerge::waitForScratchRemovals();
    // One line: the boxes in order, their line breaks shown as " / ".
    QStringList boxes;
    for (const auto& box : dialogs.messages)
        boxes << QString(box.text).replace(QLatin1Char('\n'), QLatin1String(" / "));
    return result(boxes.contains(QStringLiteral("База обновлена!")),
                  boxes.join(QLatin1String(" | ")));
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

    if (op == QLatin1String("update"))
        return update(argc, argv, arg(0), arg(1), arg(2), fsize, ready);
    if (op == QLatin1String("publish")) {
        if (fsize >= 0)
            limitFileSize(rlim_t(fsize));
        return publish(args);
    }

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

    const bool onCategory = op == QLatin1String("add") || op == QLatin1String("edit") ||
                            op == QLatin1String("delete") || op == QLatin1String("move") ||
                            op == QLatin1String("merge");
    CurrentCategory category;
    qint64 row = -1;
    QString text;
    QList<NewEntry> batch;
    if (onCategory) {
        const QFileInfo file(arg(0));
        if (file.fileName() != QLatin1String("Vantrelic.dat"))
            return usage();
        AppPath::set(file.absolutePath());
        const CategoryResult loaded = category.load(arg(1));
        if (!loaded)
            return result(false, loaded.description);
        if (op == QLatin1String("edit") || op == QLatin1String("delete") ||
            op == QLatin1String("move")) {
            row = rowOf(category, arg(2));
            if (row < 0 || !category.view(row, &text))
                return result(false, QStringLiteral("no entry ") + arg(2));
        }
        for (int i = 0, n = op == QLatin1String("merge") ? arg(2).toInt() : 0; i < n; ++i)
            batch.append({arg(3) + QString::number(i), FaultSupport::mergedText(i)});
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
    if (op == QLatin1String("create")) {
        try {
            CreateCatalogue(arg(0));
        } catch (const CatalogueError& e) {
            return result(false, e.description());
        }
        return result(true, QString());
    }
    if (op == QLatin1String("export"))
        return result(Export::writeFile(arg(0), source, &error), error);
    if (op == QLatin1String("shotcopy"))
        return result(ScreenshotStore::copyInto(arg(1), arg(2), &error), error);
    if (op == QLatin1String("shotdelete"))
        return result(ScreenshotStore::remove(arg(1), &error), error);

    CategoryResult done;
    if (op == QLatin1String("add"))
        done = category.add(arg(2), arg(3));
    else if (op == QLatin1String("edit"))
        done = category.rename(row, arg(3), arg(4));
    else if (op == QLatin1String("delete"))
        done = category.remove(row);
    else if (op == QLatin1String("move"))
        done = category.move(row, arg(3), arg(2), text);
    else if (op == QLatin1String("merge"))
        done = category.appendMany(batch);
    else
        return usage();
    return result(done.ok(), done.description);
}
