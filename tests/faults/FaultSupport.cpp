/*
 * Support for fault tests that run a helper program as a child process, optionally under a file
 * size limit, and then inspect the SQLite database it left behind. The inspection uses separate
 * sqlite3 connections: an integrity check, a dump of each table's Name and Ref columns in rowid
 * order, and a bulk fill inside one transaction. It also lists folders and reads and writes raw
 * files. Each helper opens its own Db and closes it before returning.
 */
#include "FaultSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <sqlite3.h>

namespace FaultSupport {

namespace {

// A read-only connection of our own; throws nothing, a failure shows in the results.
struct Db {
    sqlite3* db = nullptr;
    explicit Db(const QString& path, bool write = false) {
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                        write ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY, nullptr);
    }
    // sqlite3_close_v2 does nothing on a null handle, so a connection whose open failed is still
    // released without a check.
    ~Db() { sqlite3_close_v2(db); }
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;
};

QString text(sqlite3_stmt* st, int col) {
    // The byte count comes from sqlite3_column_bytes, fetched after the text; a NULL column gives
    // an empty string.
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, col)),
                             sqlite3_column_bytes(st, col));
}

} // namespace

QString helperPath() {
    return QStringLiteral(VANTRELIC_FAULTOP);
}

// A negative limit adds no --fsize; otherwise the limit comes before the caller's own arguments.
Outcome run(const QStringList& arguments, qint64 fileSizeLimit) {
    QStringList args;
    if (fileSizeLimit >= 0)
        args << QStringLiteral("--fsize") << QString::number(fileSizeLimit);
    args << arguments;
    QProcess p;
    // The child's stderr goes straight to the test's stderr, so only stdout is captured into
    // output.
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(helperPath(), args);
    Outcome o;
    // After 120000 ms (two minutes) a child still running is killed and reported as crashed, with
    // exitCode left at its default.
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        o.crashed = true;
        return o;
    }
    o.crashed = p.exitStatus() != QProcess::NormalExit;
    o.exitCode = p.exitCode();
    o.output = QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
    return o;
}

QString quickCheck(const QString& path) {
    // Opened for writing, as the program does, so that a journal left by a killed writer is
    // rolled back first.
    Db d(path, true);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(d.db, "PRAGMA quick_check", -1, &st, nullptr) != SQLITE_OK)
        return QString::fromUtf8(sqlite3_errmsg(d.db));
    QStringList lines;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        lines << text(st, 0);
    if (rc != SQLITE_DONE)
        lines << QString::fromUtf8(sqlite3_errmsg(d.db));
    sqlite3_finalize(st);
    // Every result line is joined with newlines, followed by the error message when a step fails.
    return lines.join(QLatin1Char('\n'));
}

Tables readTables(const QString& path) {
    Db d(path);
    Tables tables;
    QStringList names;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(d.db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name",
                       -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        names << text(st, 0);
    sqlite3_finalize(st);
    for (const QString& name : names) {
        const QByteArray sql = "SELECT Name, Ref FROM \"" + name.toUtf8() + "\" ORDER BY rowid";
        // A table whose query cannot be prepared still gets an entry in tables, with no rows.
        sqlite3_prepare_v2(d.db, sql.constData(), -1, &st, nullptr);
        Rows& rows = tables[name];
        while (sqlite3_step(st) == SQLITE_ROW)
            rows.append({text(st, 0), text(st, 1)});
        sqlite3_finalize(st);
    }
    return tables;
}

void fill(const QString& path, const QString& table, int count, const QString& prefix,
          int textLength) {
    Db d(path, true);
    // On a failed QVERIFY the function returns with the transaction still open, and closing the
    // connection discards it.
    QVERIFY(sqlite3_exec(d.db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    const QByteArray sql = "INSERT INTO \"" + table.toUtf8() + "\" (Name, Ref) VALUES (?1, ?2)";
    QVERIFY(sqlite3_prepare_v2(d.db, sql.constData(), -1, &st, nullptr) == SQLITE_OK);
    const QByteArray filler(textLength, 'x');
    for (int i = 0; i < count; ++i) {
        // Names run from prefix plus 0 to prefix plus count−1: prefix "a" and count 2 give a0 and
        // a1.
        const QByteArray name = (prefix + QString::number(i)).toUtf8();
        const QByteArray ref = "Текст " + QByteArray::number(i) + ' ' + filler;
        // SQLITE_TRANSIENT makes SQLite copy the bytes, since name and ref end with each
        // iteration.
        sqlite3_bind_text(st, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, ref.constData(), int(ref.size()), SQLITE_TRANSIENT);
        QVERIFY(sqlite3_step(st) == SQLITE_DONE);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    QVERIFY(sqlite3_exec(d.db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK);
}

QStringList listing(const QString& folder) {
    // Hidden and system entries are included, sorted by name, without "." and "..".
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QByteArray readBytes(const QString& path) {
    QFile f(path);
    // A file that cannot be opened yields empty bytes, just as an empty file does.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // QCOMPARE checks that every byte was written.
    QCOMPARE(f.write(bytes), bytes.size());
}

} // namespace FaultSupport
