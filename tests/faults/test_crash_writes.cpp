// Catalogue writes killed with SIGKILL at random moments: a child process adds, edits,
// deletes or moves an entry of a 100,000-entry catalogue, or merges 10,000 new ones into it,
// and is killed part-way. After each
// kill the file passes quick_check and the operation happened completely or not at all.
//
// Seeded: VANTRELIC_CRASH_SEED replays a run (the seed is printed). VANTRELIC_SOAK_MINUTES
// turns the few rounds of the suite into a soak of that many minutes (tools/dev.sh soak).

#include "FaultSupport.h"

#include "base/catalogue/CatalogueStore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <sqlite3.h>

#include <functional>
#include <optional>

using namespace FaultSupport;

namespace {

constexpr int kEntries = 100000;
constexpr int kMerged = 10000;
const QString kSource = QStringLiteral("Programs");
const QString kTarget = QStringLiteral("Games");

QString entryName(int i) {
    return QStringLiteral("Запись ") + QString::number(i);
}

// Counts and single-value queries on a file, straight through SQLite.
class Peek {
public:
    explicit Peek(const QString& path) {
        sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READONLY, nullptr);
    }
    ~Peek() { sqlite3_close_v2(m_db); }
    Peek(const Peek&) = delete;
    Peek& operator=(const Peek&) = delete;

    qint64 rows(const QString& table) {
        return number("SELECT count(*) FROM \"" + table.toUtf8() + '"', {});
    }
    // Rows of the table with exactly this name (and this text, when given).
    qint64 rows(const QString& table, const QString& name, const QString& text = QString()) {
        QByteArray sql = "SELECT count(*) FROM \"" + table.toUtf8() + "\" WHERE Name = ?1";
        if (!text.isNull())
            sql += " AND Ref = ?2";
        return number(sql, {name, text});
    }
    // Rows of the table whose name begins with the prefix.
    qint64 withPrefix(const QString& table, const QString& prefix) {
        return number("SELECT count(*) FROM \"" + table.toUtf8() +
                          "\" WHERE substr(Name, 1, length(?1)) = ?1",
                      {prefix});
    }

private:
    qint64 number(const QByteArray& sql, const QStringList& params) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.constData(), -1, &st, nullptr) != SQLITE_OK)
            return -1;
        for (int i = 0; i < params.size(); ++i) {
            const QByteArray utf8 = params[i].toUtf8();
            sqlite3_bind_text(st, i + 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        }
        const qint64 n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
        sqlite3_finalize(st);
        return n;
    }
    sqlite3* m_db = nullptr;
};

// One operation of a round: what the child is told to do, and how to tell from the file
// whether it happened (true), did not happen (false), or left something in between.
struct Operation {
    QString name;
    QStringList arguments; // after the file
    std::function<std::optional<bool>(Peek&)> happened;
};

} // namespace

class TestCrashWrites : public QObject {
    Q_OBJECT

public:
    TestCrashWrites();

private slots:
    void initTestCase();
    void killedWriters();

private:
    Operation operation(int kind, QRandomGenerator& random, int round) const;

    QTemporaryDir m_dir;
    QString m_template;
    qint64 m_sourceRows = 0, m_targetRows = 0;
};

// A kill ends the process, not the machine: what the process wrote stays in the page cache
// either way, so a folder in memory tests the same and spares the disk's syncs.
static QString scratchBase() {
    const QString memory = QStringLiteral("/dev/shm");
    return QFileInfo(memory).isWritable() ? memory : QDir::tempPath();
}

TestCrashWrites::TestCrashWrites()
    : m_dir(scratchBase() + QStringLiteral("/vantrelic-crash-XXXXXX")) {}

void TestCrashWrites::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_template = m_dir.filePath(QStringLiteral("template.dat"));
    CreateCatalogue(m_template);
    fill(m_template, kSource, kEntries, QStringLiteral("Запись "));
    fill(m_template, kTarget, 500, QStringLiteral("Игра "));
    Peek peek(m_template);
    m_sourceRows = peek.rows(kSource);
    m_targetRows = peek.rows(kTarget);
    QCOMPARE(m_sourceRows, qint64(kEntries));
}

Operation TestCrashWrites::operation(int kind, QRandomGenerator& random, int round) const {
    const QString old = entryName(random.bounded(kEntries));
    const QString fresh = QStringLiteral("Новая запись ") + QString::number(round);
    const QString text = QStringLiteral("Текст новой записи ") + QString::number(round);
    const qint64 source = m_sourceRows, target = m_targetRows;
    // Either state must be whole: every count agrees with it.
    const auto either = [](bool before, bool after) -> std::optional<bool> {
        if (before == after)
            return std::nullopt;
        return after;
    };
    switch (kind) {
    case 0:
        return {QStringLiteral("add"), {QStringLiteral("add"), kSource, fresh, text}, [=](Peek& p) {
                    const qint64 n = p.rows(kSource);
                    return either(n == source && p.rows(kSource, fresh) == 0,
                                  n == source + 1 && p.rows(kSource, fresh, text) == 1);
                }};
    case 1:
        return {QStringLiteral("edit"),
                {QStringLiteral("edit"), kSource, old, fresh, text},
                [=](Peek& p) {
                    if (p.rows(kSource) != source)
                        return std::optional<bool>();
                    return either(p.rows(kSource, old) == 1 && p.rows(kSource, fresh) == 0,
                                  p.rows(kSource, old) == 0 && p.rows(kSource, fresh, text) == 1);
                }};
    case 2:
        return {QStringLiteral("delete"), {QStringLiteral("delete"), kSource, old}, [=](Peek& p) {
                    const qint64 n = p.rows(kSource), here = p.rows(kSource, old);
                    return either(n == source && here == 1, n == source - 1 && here == 0);
                }};
    case 3:
        return {
            QStringLiteral("move"), {QStringLiteral("move"), kSource, old, kTarget}, [=](Peek& p) {
                const qint64 s = p.rows(kSource), t = p.rows(kTarget);
                const qint64 inSource = p.rows(kSource, old), inTarget = p.rows(kTarget, old);
                return either(s == source && t == target && inSource == 1 && inTarget == 0,
                              s == source - 1 && t == target + 1 && inSource == 0 && inTarget == 1);
            }};
    default: {
        const QString prefix = QStringLiteral("Слияние %1 № ").arg(round);
        const QString last = prefix + QString::number(kMerged - 1);
        return {QStringLiteral("merge"),
                {QStringLiteral("merge"), kSource, QString::number(kMerged), prefix},
                [=](Peek& p) {
                    const qint64 n = p.rows(kSource), merged = p.withPrefix(kSource, prefix);
                    return either(n == source && merged == 0,
                                  n == source + kMerged && merged == kMerged &&
                                      p.rows(kSource, prefix + u'0', mergedText(0)) == 1 &&
                                      p.rows(kSource, last, mergedText(kMerged - 1)) == 1);
                }};
    }
    }
}

void TestCrashWrites::killedWriters() {
    const QByteArray seedText = qgetenv("VANTRELIC_CRASH_SEED");
    const quint32 seed = seedText.isEmpty() ? 20261213u : seedText.toUInt();
    const double soakMinutes = qEnvironmentVariable("VANTRELIC_SOAK_MINUTES").toDouble();
    qInfo("seed %u (VANTRELIC_CRASH_SEED=%u replays this run)", seed, seed);
    QRandomGenerator random(seed);

    constexpr int kKinds = 5;
    constexpr int kRoundsEach = 8; // killed rounds per operation in the suite
    // How long each operation takes once the child is ready (microseconds), from a first run
    // not killed; the kills come at random moments within it.
    qint64 window[kKinds] = {};
    int killedBefore = 0, killedAfter = 0;

    QElapsedTimer clock;
    clock.start();
    const QString file = m_dir.filePath(QStringLiteral("Vantrelic.dat"));
    for (int round = 0;; ++round) {
        const int kind = round % kKinds;
        const bool calibrating = round < kKinds;
        if (soakMinutes > 0 ? clock.elapsed() > soakMinutes * 60000
                            : round >= kKinds * (kRoundsEach + 1))
            break;
        const Operation op = operation(kind, random, round);
        const QString what = QStringLiteral("round %1, %2").arg(round).arg(op.name);

        QFile::remove(file);
        QFile::remove(file + QStringLiteral("-journal"));
        QVERIFY(QFile::copy(m_template, file));
        QProcess child;
        child.start(helperPath(),
                    QStringList{QStringLiteral("--ready"), op.arguments.first(), file} +
                        op.arguments.mid(1));
        QVERIFY2(child.waitForStarted(), qPrintable(what));
        while (!child.canReadLine())
            QVERIFY2(child.waitForReadyRead(60000), qPrintable(what + ": never ready"));
        QCOMPARE(child.readLine().trimmed(), QByteArray("ready"));
        QElapsedTimer opClock;
        opClock.start();

        if (calibrating) {
            // The operation's time runs until it reports, not until the process has ended.
            while (!child.canReadLine() && child.state() == QProcess::Running)
                child.waitForReadyRead(60000);
            window[kind] = qMax<qint64>(1000, opClock.nsecsElapsed() / 1000);
            QVERIFY(child.waitForFinished(60000));
        } else {
            QThread::usleep(random.bounded(quint64(window[kind])));
            child.kill();
            QVERIFY(child.waitForFinished(60000));
        }
        const bool reported = child.readAllStandardOutput().trimmed() == "ok";
        QVERIFY2(calibrating ? reported : true, qPrintable(what + ": failed without a kill"));
        (reported ? killedAfter : killedBefore) += calibrating ? 0 : 1;

        QCOMPARE(quickCheck(file), QStringLiteral("ok"));
        Peek peek(file);
        const std::optional<bool> happened = op.happened(peek);
        QVERIFY2(happened.has_value(), qPrintable(what + ": the operation is half done"));
        if (reported)
            QVERIFY2(*happened, qPrintable(what + ": reported done but not stored"));
    }
    qInfo("%d kills during the operation, %d after it had finished", killedBefore, killedAfter);
    QVERIFY2(killedBefore > 0, "no kill came during an operation");
}

QTEST_GUILESS_MAIN(TestCrashWrites)
#include "test_crash_writes.moc"
