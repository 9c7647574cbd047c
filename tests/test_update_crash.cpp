#include "base/catalogue/CatalogueStore.h"
#include "base/platform/Ansi.h"
#include "support/HttpServer.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <QtTest>

#include <random>
#include <sqlite3.h>

namespace {

const QString kTable = QStringLiteral("Programs");
constexpr int kOld = 100;
constexpr int kNew = 10000;

QString oldName(int i) {
    return QStringLiteral("Старая запись %1").arg(i);
}
QString newName(int i) {
    return QStringLiteral("Новая пасхалка № %1").arg(i, 5, 10, QLatin1Char('0'));
}
QString textOf(const QString& name) {
    return QStringLiteral("Как найти: ") + name + QStringLiteral("\r\nШаг 1, шаг 2, шаг 3.");
}

// Rows of the table whose names begin "Новая", and all rows, read with SQLite itself (which
// also rolls back what a killed writer left half done).
QPair<int, int> counts(const QString& dir) {
    sqlite3* db = nullptr;
    QPair<int, int> result{-1, -1};
    const QByteArray path = QFile::encodeName(dir + QStringLiteral("/Vantrelic.dat"));
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT sum(Name LIKE 'Новая%' AND Ref = 'Как найти: ' || Name || "
                           "char(13, 10) || 'Шаг 1, шаг 2, шаг 3.'), count(*) FROM Programs",
                           -1, &st, nullptr);
        if (sqlite3_step(st) == SQLITE_ROW)
            result = {sqlite3_column_int(st, 0), sqlite3_column_int(st, 1)};
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return result;
}

struct Run {
    bool finished = false;
    int exitCode = -1;
    QByteArray output;
};

// Starts the child on the folder; kills it when `killWhen` says so (never when it is empty).
Run runChild(const QString& dir, const QString& server,
             const std::function<bool(const QElapsedTimer&)>& killWhen = {}) {
    QProcess child;
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QStringLiteral(UPDATE_MERGE_CHILD), {dir, server});
    Run run;
    if (!child.waitForStarted(10000))
        return run;
    QElapsedTimer clock;
    clock.start();
    if (killWhen) {
        while (child.state() == QProcess::Running && !killWhen(clock))
            QThread::usleep(500);
        child.kill(); // SIGKILL
    }
    run.finished = child.waitForFinished(240000);
    run.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    run.output = child.readAllStandardOutput();
    return run;
}

} // namespace

class TestUpdateCrash : public QObject {
    Q_OBJECT

private slots:
    void killedMergeLeavesNoneOrAll();
};

void TestUpdateCrash::killedMergeLeavesNoneOrAll() {
    qputenv("no_proxy", "127.0.0.1,localhost");
    TestEnv env;
    TestHttpServer server;
    QStringList listed;
    for (int i = 0; i < kOld; ++i)
        listed << oldName(i);
    for (int i = 0; i < kNew; ++i) {
        listed << newName(i);
        server.file(recordTarget(kTable, newName(i)), Ansi::encode(textOf(newName(i))));
    }
    server.file(listTarget(kTable), Ansi::encode(listed.join(QStringLiteral("\r\n"))));

    const QString original = env.path("original.dat");
    CreateCatalogue(original);
    {
        CatalogueHandle db = OpenCatalogue(original);
        for (int i = 0; i < kOld; ++i)
            AppendEntry(db, kTable, oldName(i), textOf(oldName(i)));
    }
    auto freshFolder = [&](const QString& name) {
        const QString dir = env.path(name);
        QDir().mkpath(dir);
        QFile::copy(original, dir + QStringLiteral("/Vantrelic.dat"));
        return dir;
    };

    // An uninterrupted run shows how long a merge takes, so that the kills fall inside it.
    const QString calibration = freshFolder(QStringLiteral("calibration"));
    QElapsedTimer clock;
    clock.start();
    const Run whole = runChild(calibration, server.root());
    const qint64 wholeMs = clock.elapsed();
    QVERIFY(whole.finished);
    QCOMPARE(whole.exitCode, 0);
    QVERIFY2(whole.output.startsWith("Новых записей 10000, обновить?\nБаза обновлена!\n"),
             whole.output.constData());
    QCOMPARE(counts(calibration), qMakePair(kNew, kOld + kNew));

    const quint32 seed = QRandomGenerator::global()->generate();
    qInfo("seed %u, an uninterrupted merge took %lld ms", seed, wholeMs);
    std::mt19937 rng(seed);
    int insideTransaction = 0;
    for (int round = 0; round < 6; ++round) {
        const QString dir = freshFolder(QStringLiteral("round%1").arg(round));
        const QString journal = dir + QStringLiteral("/Vantrelic.dat-journal");
        // Half of the kills at random moments of the whole run; half while the entries are
        // being written, which is when a merge that is not one transaction breaks.
        const bool atWrite = round % 2 == 1;
        const qint64 delayMs = atWrite ? qint64(rng() % 20) : qint64(rng() % quint32(wholeMs));
        qint64 journalSeenAt = -1;
        const Run killed = runChild(dir, server.root(), [&](const QElapsedTimer& c) {
            if (!atWrite)
                return c.elapsed() >= delayMs;
            if (journalSeenAt < 0 && QFileInfo::exists(journal))
                journalSeenAt = c.elapsed();
            return journalSeenAt >= 0 && c.elapsed() >= journalSeenAt + delayMs;
        });
        QVERIFY(killed.finished);
        // A kill inside the transaction leaves its journal behind (the next open rolls it
        // back); a kill after the commit, or before the first write, leaves none.
        const bool journalLeft = QFileInfo(journal).size() > 0;
        insideTransaction += journalLeft ? 1 : 0;
        if (atWrite)
            QVERIFY2(journalSeenAt >= 0, "the merge's journal was never seen: no kill came");
        const auto [fresh, total] = counts(dir);
        qInfo("round %d: killed %s after %lld ms; %d new entries%s", round,
              atWrite ? "while writing" : "at random", qint64(delayMs), fresh,
              journalLeft ? ", inside the transaction" : "");
        if (journalLeft)
            QCOMPARE(fresh, 0);
        QVERIFY2(fresh == 0 || fresh == kNew, qPrintable(QString::number(fresh)));
        QCOMPARE(total, kOld + fresh);

        // The next check completes the category and leaves no scratch files.
        const Run again = runChild(dir, server.root());
        QVERIFY(again.finished);
        QCOMPARE(again.exitCode, 0);
        QCOMPARE(counts(dir), qMakePair(kNew, kOld + kNew));
        QVERIFY(!QFileInfo::exists(dir + QStringLiteral("/tmp")));
    }
    // Otherwise the rounds could all pass without ever testing a cut-short merge.
    QVERIFY2(insideTransaction > 0, "no kill landed inside the merge's transaction");
}

QTEST_GUILESS_MAIN(TestUpdateCrash)
#include "test_update_crash.moc"
