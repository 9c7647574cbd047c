// vantrelic_bench [--runs N] [--sizes 1000,100000,1000000] [--keep DIR]
// Measures the program on generated catalogues and prints each figure beside its floor:
// start-up and peak memory against an empty catalogue, the first load against SQLite reading
// the same names (each in a fresh process), keystrokes through their repaint, and adding one
// entry against one SQLite insert.
#include "CatalogueGenerator.h"

#include "app/Startup.h"
#include "base/catalogue/CatalogueStore.h"
#include "base/catalogue/CategoryListModel.h"
#include "base/catalogue/PackedNames.h"
#include "base/platform/AppExit.h"
#include "base/platform/AppPath.h"
#include "base/platform/GlobalMain.h"
#include "gui/entries/frmAddNewField.h"
#include "gui/main/frmMain.h"
#include "gui/toolkit/InterfaceStyle.h"
#include "support/ScriptedService.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <malloc.h>
#include <map>
#include <random>
#include <sqlite3.h>
#include <vector>

namespace {

QTextStream out(stdout);
QTextStream err(stderr);

const QString kTable = QStringLiteral("Programs");
const QString kCategoryTitle = QStringLiteral("Программы");
constexpr int kScreenshotFiles = 10000;
// Written beside each generated catalogue; a kept folder is used again only when it matches.
constexpr const char* kMarker = "vantrelic bench catalogue 2";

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

qint64 heapInUseKb() {
    return qint64(mallinfo2().uordblks / 1024);
}

double median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

// The share of the values at or below a limit, in per cent.
double percentWithin(const std::vector<double>& v, double limit) {
    if (v.empty())
        return 0;
    const auto within = std::count_if(v.begin(), v.end(), [limit](double x) { return x <= limit; });
    return 100.0 * double(within) / double(v.size());
}

double worst(const std::vector<double>& v) {
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

double msSince(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

// CPU time of this thread, in ms: unlike the wall clock it does not grow while other
// processes of a busy machine hold the processor.
double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

volatile qint64 g_sink = 0; // keeps reads from being optimised away

// ---- waiting for the screen ----

// Counts paint events anywhere in the application.
class PaintCounter : public QObject {
public:
    qint64 paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Runs the event loop until what was asked of it has reached the screen: passes go on while
// they paint, and, when a list is given, until its last row has been laid out (a long list
// is laid out in batches, one per pass).
void drain(const PaintCounter& counter, const QListView* list = nullptr) {
    auto laidOut = [list] {
        if (!list || !list->model() || list->model()->rowCount() == 0)
            return true;
        const QModelIndex last = list->model()->index(list->model()->rowCount() - 1, 0);
        return list->visualRect(last).isValid();
    };
    int quiet = 0;
    for (int pass = 0; pass < 100000; ++pass) {
        const qint64 before = counter.paints;
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        quiet = counter.paints == before ? quiet + 1 : 0;
        if (quiet >= 2 && laidOut())
            return;
    }
}

// ---- the start-up child: the program's own start-up path ----

// Reports when the main window is first painted (it appears before it loads its category),
// how long its first load took, when the category is loaded and its list laid out and
// painted, and the same again after the user chose the category once more; peak memory is
// read at the last two points. The first load is timed from the list being emptied to the
// list being filled with the names read: the load as start-up runs it, in a fresh process
// (no connection, index or allocator warmed by an earlier load), after the window's first
// paint.
class StartupWatcher : public QObject {
public:
    StartupWatcher(QElapsedTimer* clock, PaintCounter* paints) : m_clock(clock), m_paints(paints) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!m_main && event->type() == QEvent::Paint && watched->inherits("frmMain")) {
            m_main = qobject_cast<frmMain*>(watched);
            std::printf("shown %.3f\n", msSince(*m_clock));
            std::fflush(stdout);
            QAbstractItemModel* model = m_main->List1->model();
            connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
                if (m_loadStart < 0)
                    m_loadStart = msSince(*m_clock);
            });
            connect(model, &QAbstractItemModel::modelReset, this,
                    [this] { m_loadEnd = msSince(*m_clock); });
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
        std::printf("load %.3f %d\n", m_loadEnd - m_loadStart, m_main->List1->model()->rowCount());
        drain(*m_paints, m_main->List1);
        std::printf("loaded %.3f %lld %lld\n", msSince(*m_clock), peakMemoryKb(), heapInUseKb());
        std::fflush(stdout);
        // Choosing the category again reads it anew: the peak then covers a reload.
        QElapsedTimer t;
        t.start();
        m_main->selectCategory(kCategoryTitle);
        drain(*m_paints, m_main->List1);
        std::printf("reloaded %.3f %lld %lld\n", msSince(t), peakMemoryKb(), heapInUseKb());
        std::fflush(stdout);
        std::_Exit(0);
    }

    QElapsedTimer* m_clock;
    PaintCounter* m_paints;
    QPointer<frmMain> m_main;
    double m_loadStart = -1;
    double m_loadEnd = -1;
};

int startupChild(int argc, char* argv[], const QString& appDir) {
    QElapsedTimer clock;
    clock.start();
    QApplication app(argc, argv);
    QApplication::setStyle(CreateInterfaceStyle());
    QApplication::setQuitOnLastWindowClosed(false);
    AppPath::set(appDir);
    // A box would wait for a user who is not there: answer it and say so.
    Dialogs::ScriptedService dialogs;
    Dialogs::setService(&dialogs);
    PaintCounter paints;
    app.installEventFilter(&paints);
    StartupWatcher watcher(&clock, &paints);
    app.installEventFilter(&watcher);
    QTimer::singleShot(60000, [] {
        std::fprintf(stderr, "the main window was not loaded within 60 s\n");
        std::_Exit(3);
    });
    GlobalMain::Main();
    const int rc = app.exec();
    for (const Dialogs::MessageBox& box : dialogs.messages)
        std::fprintf(stderr, "message box: %s\n", qPrintable(box.text));
    return rc == 0 ? 4 : rc;
}

// ---- floors: SQLite alone ----

sqlite3* openRaw(const QString& path) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    return db;
}

// Every Name of the table in storage order on an open connection, bytes read and nothing more.
void scanNames(sqlite3* db) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT Name FROM \"Programs\" ORDER BY rowid", -1, &st, nullptr);
    qint64 bytes = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(st, 0);
        bytes += sqlite3_column_bytes(st, 0) + (text ? text[0] : 0);
    }
    sqlite3_finalize(st);
    g_sink = g_sink + bytes;
}

// The same with the connection opened and closed, as a first load opens it.
double sqliteReadNamesMs(const QString& path) {
    QElapsedTimer t;
    t.start();
    sqlite3* db = openRaw(path);
    scanNames(db);
    sqlite3_close(db);
    return msSince(t);
}

int floorChild(const QString& dbPath) {
    std::printf("floor %.3f\n", sqliteReadNamesMs(dbPath));
    std::fflush(stdout);
    return 0;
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

qint64 sqliteInt(const QString& path, const char* sql) {
    sqlite3* db = openRaw(path);
    sqlite3_stmt* st = nullptr;
    qint64 value = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        value = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return value;
}

// Takes away the rows added by a measurement, so a kept catalogue stays as generated.
void dropRowsAfter(const QString& path, qint64 lastRowid) {
    sqlite3* db = openRaw(path);
    const QByteArray sql =
        "DELETE FROM \"Programs\" WHERE rowid > " + QByteArray::number(lastRowid);
    sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// ---- running children ----

struct ChildLines {
    std::map<QByteArray, QList<QByteArray>> fields; // first word -> the rest of its line
    std::map<QByteArray, double> arrivedMs;         // first word -> ms from the spawn on
};

bool runChild(const QStringList& args, const std::vector<QByteArray>& expected, ChildLines& lines) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer clock;
    clock.start();
    child.start(QCoreApplication::applicationFilePath(), args);
    QByteArray pending;
    while (lines.fields.size() < expected.size() && child.waitForReadyRead(120000)) {
        const double now = msSince(clock);
        pending += child.readAllStandardOutput();
        qsizetype nl;
        while ((nl = pending.indexOf('\n')) >= 0) {
            QList<QByteArray> parts = pending.left(nl).trimmed().split(' ');
            pending.remove(0, nl + 1);
            const QByteArray word = parts.takeFirst();
            lines.fields[word] = parts;
            lines.arrivedMs[word] = now;
        }
    }
    child.waitForFinished(30000);
    QByteArray childErr;
    for (const QByteArray& l : child.readAllStandardError().split('\n')) {
        if (!l.trimmed().isEmpty() && !l.startsWith("QStandardPaths:"))
            childErr += l + '\n';
    }
    childErr = childErr.trimmed();
    if (!childErr.isEmpty())
        err << "child " << args.value(0) << " said: " << childErr << "\n";
    for (const QByteArray& word : expected) {
        if (!lines.fields.count(word)) {
            err << "child " << args.join(' ') << " did not report " << word << "\n";
            return false;
        }
    }
    return true;
}

struct StartupFigures {
    std::vector<double> shownWallMs;  // spawn to the main window painted, seen by the parent
    std::vector<double> loadedWallMs; // spawn to the list loaded, laid out and painted
    std::vector<double> shownMs;      // the same two from inside the child, from main() on
    std::vector<double> loadedMs;
    std::vector<double> reloadMs; // choosing the category again, to the list painted
    std::vector<double> peakKb;   // once loaded
    std::vector<double> peakReloadKb;
    std::vector<double> heapKb; // heap in use once loaded
    std::vector<double> firstLoadMs;
    std::vector<int> listed; // rows the first load listed
};

bool runStartupChild(const QString& appDir, StartupFigures& f) {
    ChildLines lines;
    if (!runChild({QStringLiteral("--startup-child"), appDir},
                  {"shown", "load", "loaded", "reloaded"}, lines))
        return false;
    f.shownWallMs.push_back(lines.arrivedMs["shown"]);
    f.loadedWallMs.push_back(lines.arrivedMs["loaded"]);
    f.shownMs.push_back(lines.fields["shown"].value(0).toDouble());
    f.loadedMs.push_back(lines.fields["loaded"].value(0).toDouble());
    f.peakKb.push_back(lines.fields["loaded"].value(1).toDouble());
    f.heapKb.push_back(lines.fields["loaded"].value(2).toDouble());
    f.firstLoadMs.push_back(lines.fields["load"].value(0).toDouble());
    f.listed.push_back(lines.fields["load"].value(1).toInt());
    f.reloadMs.push_back(lines.fields["reloaded"].value(0).toDouble());
    f.peakReloadKb.push_back(lines.fields["reloaded"].value(1).toDouble());
    return true;
}

// ---- the report ----

struct Row {
    QString figure;
    double value;
    double floor;
    QString unit;
    double target = 0;    // highest acceptable ratio; 0 when the figure has no target
    double absTarget = 0; // highest acceptable value, when the target is absolute
    QString key;          // names the figure in the summary
};

bool met(const Row& r) {
    if (r.absTarget > 0)
        return r.value <= r.absTarget;
    return r.floor > 0 && r.value / r.floor <= r.target;
}

QString num(double v) {
    if (v >= 100)
        return QString::number(v, 'f', 0);
    if (v >= 10)
        return QString::number(v, 'f', 1);
    if (v >= 1)
        return QString::number(v, 'f', 2);
    return QString::number(v, 'f', 3);
}

// One line per figure, one column per size: the value, its floor and their ratio; a figure
// with a target at that size is marked met (+) or missed (!).
void printTable(const std::vector<int>& sizes, const std::map<int, std::vector<Row>>& bySize) {
    constexpr int kLabel = 52, kCell = 26;
    QString head = QStringLiteral("%1").arg(QStringLiteral("figure"), -kLabel);
    for (int n : sizes)
        head += QStringLiteral("%1").arg(QLocale::c().toString(n), kCell);
    out << head << "\n";
    const std::vector<Row>& first = bySize.at(sizes.front());
    for (size_t i = 0; i < first.size(); ++i) {
        QString line = QStringLiteral("%1").arg(first[i].figure, -kLabel);
        for (int n : sizes) {
            const Row& r = bySize.at(n).at(i);
            QString cell = num(r.value);
            if (r.floor > 0)
                cell += QStringLiteral(" / %1 = %2")
                            .arg(num(r.floor), QString::number(r.value / r.floor, 'f', 2));
            else
                cell += QLatin1Char(' ') + r.unit;
            if (r.target > 0 || r.absTarget > 0)
                cell += met(r) ? QStringLiteral(" +") : QStringLiteral(" !");
            else
                cell += QStringLiteral("  ");
            line += QStringLiteral("%1").arg(cell, kCell);
        }
        out << line << "\n";
    }
    out.flush();
}

// The targets by size; sizes without their own use none.
struct Target {
    QString key;
    QString label;
    bool ratio; // compared as value / floor, else as the value itself
    std::map<int, double> bySize;
};

const std::vector<Target>& targets() {
    static const std::vector<Target> t = {
        {QStringLiteral("shown"),
         QStringLiteral("window appears, vs empty"),
         true,
         {{100000, 1.3}, {1000000, 1.3}}},
        {QStringLiteral("usable"),
         QStringLiteral("list loaded and usable from start, vs empty"),
         true,
         {{100000, 1.8}, {1000000, 8}}},
        {QStringLiteral("load"),
         QStringLiteral("first LoadDB, vs SQLite name scan"),
         true,
         {{100000, 1.5}, {1000000, 1.5}}},
        {QStringLiteral("peak"),
         QStringLiteral("peak memory, reload included, vs empty"),
         true,
         {{100000, 1.3}, {1000000, 2.5}}},
        {QStringLiteral("key"),
         QStringLiteral("keystroke moving the selection, worst (ms)"),
         false,
         {{100000, 4}, {1000000, 4}}},
        {QStringLiteral("dup"),
         QStringLiteral("duplicate test when adding (ms)"),
         false,
         {{100000, 0.05}, {1000000, 0.05}}},
    };
    return t;
}

void applyTarget(Row& row, int size) {
    for (const Target& t : targets()) {
        if (t.key != row.key)
            continue;
        const auto it = t.bySize.find(size);
        if (it == t.bySize.end())
            return;
        (t.ratio ? row.target : row.absTarget) = it->second;
    }
}

void printSummary(const std::vector<int>& sizes, const std::map<int, std::vector<Row>>& bySize) {
    out << "\nSummary: ratio to the floor, or the value in ms; target in brackets\n\n";
    QString head = QStringLiteral("%1").arg(QStringLiteral("figure"), -46);
    for (int n : sizes)
        head += QStringLiteral("%1").arg(QLocale::c().toString(n), 22);
    out << head << "\n";
    for (const Target& t : targets()) {
        QString line = QStringLiteral("%1").arg(t.label, -46);
        for (int n : sizes) {
            QString cell = QStringLiteral("-");
            for (const Row& r : bySize.at(n)) {
                if (r.key != t.key)
                    continue;
                const double v = t.ratio ? (r.floor > 0 ? r.value / r.floor : 0) : r.value;
                cell = t.ratio ? QString::number(v, 'f', 2) : QString::number(v, 'g', 3);
                const auto it = t.bySize.find(n);
                if (it != t.bySize.end())
                    cell += QStringLiteral(" (%1) %2")
                                .arg(QString::number(it->second, 'g', 3),
                                     met(r) ? QStringLiteral("met") : QStringLiteral("MISSED"));
            }
            line += QStringLiteral("%1").arg(cell, 22);
        }
        out << line << "\n";
    }
    out.flush();
}

// A catalogue folder: the file, a ScreenShots folder of entry pictures, and settings that
// skip the splash screen so start-up goes straight to the main window.
QString makeAppDir(const QString& root, const QString& name, int entries) {
    const QString dir = root + QLatin1Char('/') + name;
    const QString marker = dir + QStringLiteral("/bench-catalogue");
    const QByteArray stamp = QByteArray(kMarker) + ' ' + QByteArray::number(entries) + '\n';
    {
        QFile m(marker);
        if (m.open(QIODevice::ReadOnly) && m.readAll() == stamp)
            return dir; // kept from an earlier run
    }
    if (QDir(dir).exists())
        QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    QMap<QString, int> rows;
    if (entries > 0)
        rows.insert(kTable, entries);
    QStringList names;
    CatalogueGenerator::generate(dir + QStringLiteral("/Vantrelic.dat"), rows, 1, &names);
    // The empty catalogue's folder holds as many pictures, of names it does not list.
    if (names.isEmpty())
        names = CatalogueGenerator::makeNames(kScreenshotFiles, 2);
    CatalogueGenerator::writeScreenshots(dir + QStringLiteral("/ScreenShots"), names,
                                         kScreenshotFiles);
    QFile ini(dir + QStringLiteral("/Options.ini"));
    if (ini.open(QIODevice::WriteOnly))
        ini.write("[Main]\r\nSplashScreen=0\r\n");
    QFile m(marker);
    if (m.open(QIODevice::WriteOnly))
        m.write(stamp);
    return dir;
}

void sendKey(QWidget* target, int key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
}

QString label(int n) {
    return QLocale::c().toString(n);
}

// ---- the measurements of one size ----

struct Context {
    int runs;
    QString emptyDir;
};

std::vector<Row> measureSize(int n, const QString& dir, Context& ctx) {
    std::vector<Row> rows;
    const QString db = dir + QStringLiteral("/Vantrelic.dat");
    const QString what = label(n);

    // Start-up and peak memory: the real start-up path in a child process, alternating with
    // the empty catalogue so that drift in the machine hits both alike.
    err << what << ": start-up, " << ctx.runs << " runs each ...\n";
    err.flush();
    // The first load is timed inside the start-up; its floor, SQLite's first read of the same
    // names in a fresh process (both open their connection), runs beside it.
    StartupFigures empty, full;
    std::vector<double> firstFloor;
    for (int i = 0; i < ctx.runs; ++i) {
        ChildLines floor;
        if (!runStartupChild(ctx.emptyDir, empty) || !runStartupChild(dir, full) ||
            !runChild({QStringLiteral("--floor-child"), db}, {"floor"}, floor))
            return rows;
        firstFloor.push_back(floor.fields["floor"].value(0).toDouble());
    }
    rows.push_back({QStringLiteral("start-up to main window, vs empty"), median(full.shownWallMs),
                    median(empty.shownWallMs), QStringLiteral("ms"), 0, 0,
                    QStringLiteral("shown")});
    rows.push_back({QStringLiteral("  the same inside the process (from main)"),
                    median(full.shownMs), median(empty.shownMs), QStringLiteral("ms")});
    rows.push_back({QStringLiteral("list loaded, laid out and painted, from start"),
                    median(full.loadedWallMs), median(empty.loadedWallMs), QStringLiteral("ms"), 0,
                    0, QStringLiteral("usable")});
    rows.push_back({QStringLiteral("  the same inside the process (from main)"),
                    median(full.loadedMs), median(empty.loadedMs), QStringLiteral("ms")});
    rows.push_back({QStringLiteral("  choosing the category again, to the list painted"),
                    median(full.reloadMs), median(empty.reloadMs), QStringLiteral("ms")});
    rows.push_back({QStringLiteral("peak memory (VmHWM) after start-up, vs empty"),
                    median(full.peakKb) / 1024, median(empty.peakKb) / 1024, QStringLiteral("MB")});
    rows.push_back({QStringLiteral("peak memory, category chosen again, vs empty"),
                    median(full.peakReloadKb) / 1024, median(empty.peakReloadKb) / 1024,
                    QStringLiteral("MB"), 0, 0, QStringLiteral("peak")});
    rows.push_back({QStringLiteral("  heap in use once loaded, vs empty"),
                    median(full.heapKb) / 1024, median(empty.heapKb) / 1024, QStringLiteral("MB")});

    for (int listed : full.listed)
        if (listed != n)
            err << "the first load listed " << listed << " of " << n << " names\n";
    rows.push_back({QStringLiteral("first LoadDB in a fresh process vs SQLite read"),
                    median(full.firstLoadMs), median(firstFloor), QStringLiteral("ms"), 0, 0,
                    QStringLiteral("load")});

    // The window in this process, shown and loaded, for the repeated load and the keystrokes.
    AppPath::set(dir);
    GlobalMain::reset();
    PaintCounter paints;
    qApp->installEventFilter(&paints);
    auto* main = new frmMain;
    main->show(); // Form_Load: opens on "Программы"
    drain(paints, main->List1);

    err << what << ": repeated loads ...\n";
    err.flush();
    {
        // Both sides on a connection already open, as on a reload.
        sqlite3* raw = openRaw(db);
        std::vector<double> load, loadShown, floor;
        for (int i = 0; i < ctx.runs; ++i) {
            QElapsedTimer t;
            t.start();
            main->LoadDB();
            load.push_back(msSince(t));
            drain(paints, main->List1);
            loadShown.push_back(msSince(t));
            t.restart();
            scanNames(raw);
            floor.push_back(msSince(t));
        }
        sqlite3_close(raw);
        rows.push_back({QStringLiteral("LoadDB again, connection open, vs SQLite read"),
                        median(load), median(floor), QStringLiteral("ms")});
        rows.push_back({QStringLiteral("  the same with the list laid out and painted"),
                        median(loadShown), median(floor), QStringLiteral("ms")});
    }
    {
        // Where the time of a load goes: the store's read, then the list's sort.
        std::vector<double> read, sort;
        for (int i = 0; i < ctx.runs; ++i) {
            QElapsedTimer t;
            t.start();
            std::shared_ptr<const PackedNames> names;
            {
                EntryCursor c = ReadCategory(OpenCatalogue(db), kTable);
                names = c.PackedRows();
            }
            read.push_back(msSince(t));
            CategoryListModel model;
            t.restart();
            model.setNames(std::move(names));
            sort.push_back(msSince(t));
        }
        rows.push_back({QStringLiteral("  of which the store's ReadCategory"), median(read), 0,
                        QStringLiteral("ms")});
        rows.push_back({QStringLiteral("  of which the list model's sort (setNames)"), median(sort),
                        0, QStringLiteral("ms")});
    }

    // Keystrokes, each timed until everything it caused has been painted: typing in the
    // search box, and the Down key in the list. The ScreenShots folder holds 10,000 files.
    err << what << ": keystrokes ...\n";
    err.flush();
    const QStringList names = main->listModel->names();
    std::mt19937 rng(7);
    std::vector<double> moved, movedCpu, movedBest, still, lookups;
    auto keyOnce = [&](QWidget* target, int key, const QString& text) {
        QElapsedTimer t;
        t.start();
        sendKey(target, key, text);
        drain(paints);
        return msSince(t);
    };
    auto timeKey = [&](QWidget* target, int key, const QString& text) {
        const int before = main->selectedRow();
        const QString typed = main->txtSearch->text();
        const double cpu = threadCpuMs();
        const double ms = keyOnce(target, key, text);
        if (main->selectedRow() == before) {
            still.push_back(ms);
            return;
        }
        moved.push_back(ms);
        movedCpu.push_back(threadCpuMs() - cpu);
        // The same keystroke twice more, each time from the state it started from: a
        // keystroke slow every time is the program's, one slow once was the machine's.
        double best = ms;
        for (int again = 0; again < 2; ++again) {
            if (target == main->txtSearch)
                main->txtSearch->setText(typed);
            if (main->selectedRow() != before)
                main->selectRow(before);
            drain(paints);
            if (main->selectedRow() != before || main->txtSearch->text() != typed)
                break;
            best = std::min(best, keyOnce(target, key, text));
        }
        movedBest.push_back(best);
    };
    if (!names.isEmpty()) {
        for (int i = 0; i < 100; ++i) {
            // Most searches look for a name that is there; every fifth types past every name.
            QString word = names.at(int(rng() % names.size())).left(12);
            if (i % 5 == 4)
                word = word.left(3) + QStringLiteral("zzqЪ");
            main->txtSearch->clear();
            drain(paints);
            for (QChar c : word) {
                timeKey(main->txtSearch, Qt::Key_unknown, QString(c));
                // The list's own prefix lookup for the same text, nothing else.
                const QString typed = main->txtSearch->text();
                QElapsedTimer f;
                f.start();
                g_sink = g_sink + main->listModel->findFirstWithPrefix(typed);
                lookups.push_back(msSince(f));
            }
        }
        for (int i = 0; i < 40; ++i) {
            main->selectRow(int(rng() % names.size()));
            drain(paints);
            for (int k = 0; k < 5; ++k)
                timeKey(main->List1, Qt::Key_Down, QString());
        }
    }
    rows.push_back({QStringLiteral("keystroke moving the selection, worst"), worst(moved), 0,
                    QStringLiteral("ms"), 0, 0, QStringLiteral("key")});
    rows.push_back(
        {QStringLiteral("  95th percentile"), percentile(moved, 0.95), 0, QStringLiteral("ms")});
    rows.push_back({QStringLiteral("  median"), median(moved), 0, QStringLiteral("ms")});
    rows.push_back(
        {QStringLiteral("  share within 4 ms"), percentWithin(moved, 4), 0, QStringLiteral("%")});
    rows.push_back({QStringLiteral("  worst in this thread's CPU time"), worst(movedCpu), 0,
                    QStringLiteral("ms")});
    rows.push_back({QStringLiteral("  worst of each keystroke's fastest of three"),
                    worst(movedBest), 0, QStringLiteral("ms")});
    rows.push_back({QStringLiteral("keystroke leaving the selection, median"), median(still), 0,
                    QStringLiteral("ms")});
    rows.push_back({QStringLiteral("  the list's prefix lookup alone, worst"), worst(lookups), 0,
                    QStringLiteral("ms")});

    err << what << ": adding ...\n";
    err.flush();
    const qint64 lastRowid = sqliteInt(db, "SELECT max(rowid) FROM \"Programs\"");
    {
        std::vector<double> exists;
        for (int i = 0; i < 40; ++i) {
            // Half of the names are there (anywhere in the list), half are new.
            const QString name = i % 2 || names.isEmpty()
                                     ? QStringLiteral("Новая пасхалка %1").arg(i)
                                     : names.at(int(rng() % names.size())).toUpper();
            QElapsedTimer t;
            t.start();
            g_sink = g_sink + ExistsInList(name, *main->listModel);
            exists.push_back(msSince(t));
        }
        rows.push_back({QStringLiteral("duplicate test when adding (ExistsInList), median"),
                        median(exists), 0, QStringLiteral("ms"), 0, 0, QStringLiteral("dup")});
        rows.push_back({QStringLiteral("  worst"), worst(exists), 0, QStringLiteral("ms")});
    }
    auto* add = new frmAddNewField(main->category(), main);
    std::vector<double> adds, insertFloor;
    const QString text = CatalogueGenerator::makeText(99);
    for (int i = 0; i < qMax(ctx.runs, 15); ++i) {
        add->Text1->setText(QStringLiteral("Новая пасхалка %1").arg(i));
        add->txtText->setPlainText(text);
        QElapsedTimer t;
        t.start();
        add->cmdAdd_Click();
        adds.push_back(msSince(t));
        insertFloor.push_back(sqliteInsertMs(db, QStringLiteral("Строка SQLite %1").arg(i), text));
    }
    rows.push_back({QStringLiteral("add one entry vs SQLite insert"), median(adds),
                    median(insertFloor), QStringLiteral("ms")});
    delete add;
    delete main;
    qApp->removeEventFilter(&paints);
    dropRowsAfter(db, lastRowid);

    for (Row& r : rows)
        applyTarget(r, n);
    return rows;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc >= 3 && qstrcmp(argv[1], "--startup-child") == 0)
        return startupChild(argc, argv, QString::fromLocal8Bit(argv[2]));
    if (argc >= 3 && qstrcmp(argv[1], "--floor-child") == 0)
        return floorChild(QString::fromLocal8Bit(argv[2]));

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setStyle(CreateInterfaceStyle());
    QApplication::setQuitOnLastWindowClosed(false);

    int runs = 7;
    QString keep;
    std::vector<int> sizes{1000, 100000, 1000000};
    const QStringList args = app.arguments();
    bool usage = false;
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--runs") && i + 1 < args.size()) {
            runs = qMax(1, args.at(++i).toInt());
        } else if (args.at(i) == QLatin1String("--keep") && i + 1 < args.size()) {
            keep = args.at(++i);
        } else if (args.at(i) == QLatin1String("--sizes") && i + 1 < args.size()) {
            sizes.clear();
            for (const QString& s : args.at(++i).split(QLatin1Char(','))) {
                bool ok = false;
                const int n = s.toInt(&ok);
                if (!ok || n < 1)
                    usage = true;
                else
                    sizes.push_back(n);
            }
            usage = usage || sizes.empty();
        } else {
            usage = true;
        }
    }
    if (usage) {
        err << "usage: vantrelic_bench [--runs N] [--sizes 1000,100000,1000000] [--keep DIR]\n";
        return 2;
    }

    QTemporaryDir temp;
    const QString root = keep.isEmpty() ? temp.path() : keep;
    QDir().mkpath(root);

    // The program's boxes and its "end now" must not stop the measurement.
    Dialogs::ScriptedService dialogs;
    Dialogs::setService(&dialogs);
    int exitRequests = 0;
    AppExit::setAction([&](int) { ++exitRequests; });

    err << "catalogues in " << root << " (generated unless kept from an earlier run) ...\n";
    err.flush();
    Context ctx;
    ctx.runs = runs;
    ctx.emptyDir = makeAppDir(root, QStringLiteral("empty"), 0);
    std::map<int, QString> dirs;
    for (int n : sizes)
        dirs[n] = makeAppDir(root, QStringLiteral("n%1").arg(n), n);

    std::map<int, std::vector<Row>> results;
    for (int n : sizes) {
        results[n] = measureSize(n, dirs[n], ctx);
        if (results[n].empty())
            return 1;
    }

    if (!dialogs.messages.isEmpty())
        err << "the program showed " << dialogs.messages.size()
            << " box(es), first: " << dialogs.messages.first().text << "\n";
    if (exitRequests)
        err << "the program asked to end " << exitRequests << " time(s)\n";
    out << "\nVantrelic benchmark, " << runs << " runs per figure, medians unless marked\n";
    out << "Cells: value / floor = ratio (ms, or MB for memory); + target met, ! missed\n\n";
    printTable(sizes, results);
    printSummary(sizes, results);
    return 0;
}
