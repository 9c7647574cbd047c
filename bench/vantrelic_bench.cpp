// vantrelic_bench [--runs N] [--keep DIR]
// Measures the program on generated catalogues and prints each figure beside its floor:
// start-up and peak memory against an empty catalogue, loading against SQLite reading the
// same names, a search keystroke, and adding one entry against one SQLite insert.
#include "CatalogueGenerator.h"

#include "app/AppExit.h"
#include "app/AppPath.h"
#include "app/GlobalMain.h"
#include "app/Startup.h"
#include "catalogue/CatalogueStore.h"
#include "catalogue/CategoryListModel.h"
#include "catalogue/frmAddNewField.h"
#include "catalogue/frmMain.h"
#include "support/ScriptedService.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <random>
#include <sqlite3.h>
#include <vector>

namespace {

QTextStream out(stdout);
QTextStream err(stderr);

const QString kTable = QStringLiteral("Programs");

// Peak resident memory of this process, in kB.
qint64 peakMemoryKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

double median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double worst(const std::vector<double>& v) {
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

double msSince(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

// ---- the child: the program's own start-up, reported when the main window is painted ----

// Reports twice: when the main window is first painted (it appears before it loads its
// category), and when the category is loaded and the list painted. Peak memory is read at
// the second report, so it covers the whole start-up.
class ShownWatcher : public QObject {
public:
    explicit ShownWatcher(QElapsedTimer* clock) : m_clock(clock) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (m_shownMs < 0 && event->type() == QEvent::Paint && watched->inherits("frmMain")) {
            m_shownMs = msSince(*m_clock);
            m_main = qobject_cast<frmMain*>(watched);
            // Let the rest of this paint finish, then wait for the load.
            QTimer::singleShot(0, [this] { waitForLoad(); });
        }
        return false;
    }

private:
    void waitForLoad() {
        if (!m_main || !m_main->isLoaded()) {
            QTimer::singleShot(0, [this] { waitForLoad(); });
            return;
        }
        // The loaded list and count reach the screen.
        QCoreApplication::processEvents();
        std::printf("shown %.3f %.3f %lld %lld\n", m_shownMs, msSince(*m_clock), peakMemoryKb(),
                    (long long)(mallinfo2().uordblks / 1024));
        std::fflush(stdout);
        std::_Exit(0);
    }

    QElapsedTimer* m_clock;
    double m_shownMs = -1;
    QPointer<frmMain> m_main;
};

int startupChild(int argc, char* argv[], const QString& appDir) {
    QElapsedTimer clock;
    clock.start();
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setQuitOnLastWindowClosed(false);
    AppPath::set(appDir);
    // A box would wait for a user who is not there: answer it and say so.
    Dialogs::ScriptedService dialogs;
    Dialogs::setService(&dialogs);
    ShownWatcher watcher(&clock);
    app.installEventFilter(&watcher);
    QTimer::singleShot(30000, [] {
        std::fprintf(stderr, "the main window was not shown within 30 s\n");
        std::_Exit(3);
    });
    GlobalMain::Main();
    const int rc = app.exec();
    for (const Dialogs::MessageBox& box : dialogs.messages)
        std::fprintf(stderr, "message box: %s\n", qPrintable(box.text));
    return rc == 0 ? 4 : rc;
}

struct StartupFigures {
    std::vector<double> wallMs;   // spawn to the main window painted, seen by the parent
    std::vector<double> insideMs; // the same from inside the child, from main() on
    std::vector<double> loadedMs; // from main() on, to the category loaded and painted
    std::vector<double> peakKb;
    std::vector<double> heapKb; // heap in use once shown
};

bool runStartupChild(const QString& appDir, StartupFigures& figures) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer clock;
    clock.start();
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--startup-child"), appDir});
    QByteArray line;
    while (!line.contains('\n') && child.waitForReadyRead(60000))
        line += child.readAllStandardOutput();
    const double wall = msSince(clock);
    child.waitForFinished(10000);
    const QList<QByteArray> parts = line.trimmed().split(' ');
    if (parts.size() != 5 || parts.at(0) != "shown") {
        err << "start-up child failed: " << line << child.readAllStandardError() << "\n";
        return false;
    }
    QByteArray childErr;
    for (const QByteArray& l : child.readAllStandardError().split('\n')) {
        if (!l.trimmed().isEmpty() && !l.startsWith("QStandardPaths:"))
            childErr += l + '\n';
    }
    childErr = childErr.trimmed();
    if (!childErr.isEmpty())
        err << "start-up child said: " << childErr << "\n";
    const double shownMs = parts.at(1).toDouble();
    const double loadedMs = parts.at(2).toDouble();
    // The child reports once loaded; the time it spent after its first paint is not part
    // of the wait for the window to appear.
    figures.wallMs.push_back(wall - (loadedMs - shownMs));
    figures.insideMs.push_back(shownMs);
    figures.loadedMs.push_back(loadedMs);
    figures.peakKb.push_back(parts.at(3).toDouble());
    figures.heapKb.push_back(parts.at(4).toDouble());
    return true;
}

// ---- floors: SQLite alone ----

sqlite3* openRaw(const QString& path) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    return db;
}

// Every Name of the table in storage order, bytes read and nothing more.
volatile qint64 g_sink = 0; // keeps the reads from being optimised away

double sqliteReadNamesMs(const QString& path) {
    QElapsedTimer t;
    t.start();
    sqlite3* db = openRaw(path);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT Name FROM \"Programs\" ORDER BY rowid", -1, &st, nullptr);
    qint64 bytes = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(st, 0);
        bytes += sqlite3_column_bytes(st, 0) + (text ? text[0] : 0);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    g_sink = g_sink + bytes;
    return msSince(t);
}

// One row appended on a fresh connection, as the add window opens one per addition.
double sqliteInsertMs(const QString& path, const QString& name, const QString& text) {
    QElapsedTimer t;
    t.start();
    sqlite3* db = openRaw(path);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO \"Programs\" (Name, Ref) VALUES (?1, ?2)", -1, &st,
                       nullptr);
    const QByteArray n = name.toUtf8(), r = text.toUtf8();
    sqlite3_bind_text(st, 1, n.constData(), int(n.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, r.constData(), int(r.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(st);
    sqlite3_finalize(st);
    sqlite3_close(db);
    if (rc != SQLITE_DONE)
        err << "floor insert failed\n";
    return msSince(t);
}

// ---- the report ----

struct Row {
    QString figure;
    double value;
    double floor;
    QString unit;
    double target; // highest acceptable ratio; 0 when the figure has no target
    QString targetText;
    double absTarget = 0; // highest acceptable value, when the target is absolute
};

QString fmt(double v, const QString& unit) {
    if (unit == QLatin1String("MB"))
        return QString::number(v, 'f', 1) + QLatin1Char(' ') + unit;
    if (v < 10)
        return QString::number(v, 'f', 3) + QLatin1Char(' ') + unit;
    return QString::number(v, 'f', 1) + QLatin1Char(' ') + unit;
}

void printRows(const std::vector<Row>& rows) {
    out << QStringLiteral("%1 %2 %3 %4  %5\n")
               .arg(QStringLiteral("figure"), -46)
               .arg(QStringLiteral("value"), 12)
               .arg(QStringLiteral("floor"), 12)
               .arg(QStringLiteral("ratio"), 7)
               .arg(QStringLiteral("target"));
    for (const Row& r : rows) {
        const double ratio = r.floor > 0 ? r.value / r.floor : 0;
        QString verdict;
        if (r.absTarget > 0)
            verdict = r.targetText + (r.value <= r.absTarget ? QStringLiteral("  met")
                                                             : QStringLiteral("  MISSED"));
        else if (r.target > 0)
            verdict = r.targetText +
                      (ratio <= r.target ? QStringLiteral("  met") : QStringLiteral("  MISSED"));
        else if (!r.targetText.isEmpty())
            verdict = r.targetText;
        out << QStringLiteral("%1 %2 %3 %4  %5\n")
                   .arg(r.figure, -46)
                   .arg(fmt(r.value, r.unit), 12)
                   .arg(r.floor > 0 ? fmt(r.floor, r.unit) : QStringLiteral("-"), 12)
                   .arg(r.floor > 0 ? QString::number(ratio, 'f', 2) : QStringLiteral("-"), 7)
                   .arg(verdict);
    }
    out.flush();
}

QString makeAppDir(const QString& root, const QString& name, int entries) {
    const QString dir = root + QLatin1Char('/') + name;
    QDir().mkpath(dir);
    QMap<QString, int> rows;
    if (entries > 0)
        rows.insert(kTable, entries);
    CatalogueGenerator::generate(dir + QStringLiteral("/Vantrelic.dat"), rows);
    // No splash screen: start-up goes straight to the main window.
    QFile ini(dir + QStringLiteral("/Options.ini"));
    if (ini.open(QIODevice::WriteOnly))
        ini.write("[Main]\r\nSplashScreen=0\r\n");
    return dir;
}

void sendChar(QWidget* target, QChar c) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc >= 3 && qstrcmp(argv[1], "--startup-child") == 0)
        return startupChild(argc, argv, QString::fromLocal8Bit(argv[2]));

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setQuitOnLastWindowClosed(false);

    int runs = 7;
    QString keep;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--runs") && i + 1 < args.size())
            runs = qMax(1, args.at(++i).toInt());
        else if (args.at(i) == QLatin1String("--keep") && i + 1 < args.size())
            keep = args.at(++i);
        else {
            err << "usage: vantrelic_bench [--runs N] [--keep DIR]\n";
            return 2;
        }
    }

    QTemporaryDir temp;
    const QString root = keep.isEmpty() ? temp.path() : keep;
    if (!keep.isEmpty() && QDir(keep).exists() && !QDir(keep).isEmpty()) {
        err << "--keep wants a new or empty folder\n";
        return 2;
    }
    QDir().mkpath(root);

    // The program's boxes and its "end now" must not stop the measurement.
    Dialogs::ScriptedService dialogs;
    Dialogs::setService(&dialogs);
    int exitRequests = 0;
    AppExit::setAction([&](int) { ++exitRequests; });

    err << "generating catalogues in " << root << " ...\n";
    err.flush();
    const std::vector<int> sizes{1000, 10000, 100000};
    QMap<int, QString> dirs;
    dirs.insert(0, makeAppDir(root, QStringLiteral("empty"), 0));
    for (int n : sizes)
        dirs.insert(n, makeAppDir(root, QStringLiteral("n%1").arg(n), n));
    const QString big = dirs.value(100000);
    const QString bigDb = big + QStringLiteral("/Vantrelic.dat");

    std::vector<Row> rows;

    // Start-up and peak memory: the real start-up path in a child process, alternating the
    // two catalogues so that drift in the machine hits both alike.
    err << "start-up, " << runs << " runs each ...\n";
    err.flush();
    StartupFigures empty, full;
    for (int i = 0; i < runs; ++i) {
        if (!runStartupChild(dirs.value(0), empty) || !runStartupChild(big, full))
            return 1;
    }
    rows.push_back({QStringLiteral("start-up to main window, 100,000 vs empty"),
                    median(full.wallMs), median(empty.wallMs), QStringLiteral("ms"), 1.3,
                    QStringLiteral("<= 1.30")});
    rows.push_back({QStringLiteral("  the same inside the process (from main)"),
                    median(full.insideMs), median(empty.insideMs), QStringLiteral("ms"), 0,
                    QString()});
    rows.push_back({QStringLiteral("  to the category loaded and painted (from main)"),
                    median(full.loadedMs), median(empty.loadedMs), QStringLiteral("ms"), 0,
                    QString()});
    rows.push_back({QStringLiteral("peak memory (VmHWM), 100,000 vs empty"),
                    median(full.peakKb) / 1024, median(empty.peakKb) / 1024, QStringLiteral("MB"),
                    1.5, QStringLiteral("<= 1.50")});
    rows.push_back({QStringLiteral("  heap in use once loaded, 100,000 vs empty"),
                    median(full.heapKb) / 1024, median(empty.heapKb) / 1024, QStringLiteral("MB"),
                    0, QString()});

    // Loading: LoadDB on the main window against SQLite reading the same names.
    err << "loading ...\n";
    err.flush();
    for (int n : sizes) {
        AppPath::set(dirs.value(n));
        GlobalMain::reset();
        auto* main = new frmMain;
        main->show(); // Form_Load: opens on "Программы"
        QCoreApplication::processEvents();
        std::vector<double> load, loadShown, floor;
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer t;
            t.start();
            main->LoadDB();
            load.push_back(msSince(t));
            // What the user waits for also holds the list's deferred layout and repaint.
            QCoreApplication::processEvents();
            loadShown.push_back(msSince(t));
            floor.push_back(sqliteReadNamesMs(dirs.value(n) + QStringLiteral("/Vantrelic.dat")));
        }
        if (main->listModel->count() != n)
            err << "LoadDB listed " << main->listModel->count() << " of " << n << " names\n";
        const QString label = QLocale::c().toString(n);
        rows.push_back({QStringLiteral("LoadDB, %1 names vs SQLite read").arg(label), median(load),
                        median(floor), QStringLiteral("ms"), n == 100000 ? 3.0 : 0,
                        n == 100000 ? QStringLiteral("<= 3.00") : QString()});
        rows.push_back({QStringLiteral("  LoadDB with the list laid out and painted"),
                        median(loadShown), median(floor), QStringLiteral("ms"), 0, QString()});
        if (n == 100000) {
            // Where the time goes: the store's read, then the list's sort.
            std::vector<double> read, sort;
            const QString db = dirs.value(n) + QStringLiteral("/Vantrelic.dat");
            for (int i = 0; i < runs; ++i) {
                QElapsedTimer t;
                t.start();
                QStringList names;
                {
                    EntryCursor c = ReadCategory(OpenCatalogue(db), kTable);
                    names = c.Names();
                }
                read.push_back(msSince(t));
                CategoryListModel model;
                t.restart();
                model.setNames(std::move(names));
                sort.push_back(msSince(t));
            }
            rows.push_back({QStringLiteral("  of which the store's ReadCategory"), median(read),
                            median(floor), QStringLiteral("ms"), 0, QString()});
            rows.push_back({QStringLiteral("  of which the list model's sort (setNames)"),
                            median(sort), 0, QStringLiteral("ms"), 0, QString()});
            // And what LoadDB drops first: the previous list, cursor and handle.
            std::vector<double> drop;
            for (int i = 0; i < runs; ++i) {
                main->LoadDB();
                QElapsedTimer t;
                t.start();
                main->listModel->clear();
                main->MainRs.release();
                main->MainDb.release();
                drop.push_back(msSince(t));
            }
            rows.push_back({QStringLiteral("  of which dropping the previous list and cursor"),
                            median(drop), 0, QStringLiteral("ms"), 0, QString()});
        }
        delete main;
    }

    // The search box and the add window on the 100,000-entry list.
    AppPath::set(big);
    GlobalMain::reset();
    auto* main = new frmMain;
    main->show();
    QCoreApplication::processEvents();

    err << "search keystrokes ...\n";
    err.flush();
    const QStringList names = main->listModel->names();
    std::mt19937 rng(7);
    std::vector<double> keys, keysNoMatch, lookups;
    for (int i = 0; i < 300; ++i) {
        // Most searches look for a name that is there; every fifth types past every name.
        QString word = names.at(int(rng() % names.size())).left(12);
        const bool miss = i % 5 == 4;
        if (miss)
            word = word.left(3) + QStringLiteral("zzqЪ");
        main->txtSearch->clear();
        QCoreApplication::processEvents();
        for (QChar c : word) {
            QElapsedTimer t;
            t.start();
            sendChar(main->txtSearch, c);
            (miss ? keysNoMatch : keys).push_back(msSince(t));
            QCoreApplication::processEvents();
            // The floor: the list's own prefix lookup for the same text, nothing else.
            const QString typed = main->txtSearch->text();
            QElapsedTimer f;
            f.start();
            g_sink = g_sink + main->listModel->findFirstWithPrefix(typed);
            lookups.push_back(msSince(f));
        }
    }
    std::vector<double> all = keys;
    all.insert(all.end(), keysNoMatch.begin(), keysNoMatch.end());
    rows.push_back({QStringLiteral("search keystroke, median of %1").arg(all.size()), median(all),
                    median(lookups), QStringLiteral("ms"), 0, QStringLiteral("<= 1 ms"), 1.0});
    rows.push_back({QStringLiteral("search keystroke, worst"), worst(all), worst(lookups),
                    QStringLiteral("ms"), 0, QString()});
    rows.push_back({QStringLiteral("  keystrokes finding a name: median"), median(keys), 0,
                    QStringLiteral("ms"), 0, QString()});
    rows.push_back({QStringLiteral("  keystrokes past every name: median"), median(keysNoMatch), 0,
                    QStringLiteral("ms"), 0, QString()});
    {
        // A keystroke that selects another name shows that entry, which reads its row.
        std::vector<double> lookup;
        for (int i = 0; i < runs; ++i) {
            const qint64 row = main->listModel->rowId(int(rng() % names.size()));
            QElapsedTimer t;
            t.start();
            EntryCursor c = FindEntryAt(OpenCatalogue(bigDb), kTable, row);
            g_sink = g_sink + c.Field(QStringLiteral("Ref")).size();
            lookup.push_back(msSince(t));
        }
        rows.push_back({QStringLiteral("  entry view's OpenCatalogue + FindEntryAt"),
                        median(lookup), 0, QStringLiteral("ms"), 0, QString()});
    }

    err << "adding ...\n";
    err.flush();
    auto* add = new frmAddNewField(main->category(), main);
    std::vector<double> adds, insertFloor;
    const QString text = CatalogueGenerator::makeText(99);
    for (int i = 0; i < qMax(runs, 15); ++i) {
        add->Text1->setText(QStringLiteral("Новая пасхалка %1").arg(i));
        add->txtText->setPlainText(text);
        QElapsedTimer t;
        t.start();
        add->cmdAdd_Click();
        adds.push_back(msSince(t));
        insertFloor.push_back(
            sqliteInsertMs(bigDb, QStringLiteral("Строка SQLite %1").arg(i), text));
    }
    if (!dialogs.messages.isEmpty())
        err << "the program showed " << dialogs.messages.size()
            << " box(es), first: " << dialogs.messages.first().text << "\n";
    rows.push_back({QStringLiteral("add one entry to 100,000 vs SQLite insert"), median(adds),
                    median(insertFloor), QStringLiteral("ms"), 0, QString()});
    {
        std::vector<double> exists;
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer t;
            t.start();
            g_sink = g_sink + ExistsInList(QStringLiteral("Новая пасхалка"), *main->listModel);
            exists.push_back(msSince(t));
        }
        rows.push_back({QStringLiteral("  of which the duplicate test (ExistsInList)"),
                        median(exists), 0, QStringLiteral("ms"), 0, QString()});
    }
    delete add;
    delete main;

    if (exitRequests)
        err << "the program asked to end " << exitRequests << " time(s)\n";
    out << "\nVantrelic benchmark, " << runs << " runs per figure, medians unless marked\n\n";
    printRows(rows);
    return 0;
}
