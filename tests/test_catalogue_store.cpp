/*
 * Exercises the catalogue store against real SQLite files: creating the nine category tables,
 * reading them, case-blind lookup, and appending, updating, deleting and moving entries, along
 * with the errors raised for bad files and refused records. The helpers in the anonymous namespace
 * open SQLite connections of their own beside the store's. They check what actually lies in the
 * file, and they change it behind the store's back, so most tests compare the store's answers with
 * what plain SQL yields. Cursors come from ReadCategory, FindEntry, AppendEntry or MoveEntry on a
 * handle from OpenCatalogue, and failures arrive as CatalogueError, which errorOf turns into text.
 * A few tests go below the public calls, into the statement cache, fault injection, NameScan and
 * CategoryListModel.
 */
#include "base/catalogue/CatalogueStore.h"
#include "base/catalogue/CatalogueStoreDetail.h"
#include "base/catalogue/Categories.h"
#include "base/catalogue/CategoryListModel.h"
#include "base/catalogue/NameRule.h"
#include "base/catalogue/NameScan.h"
#include "base/catalogue/PackedNames.h"
#include "support/BaseTestEnv.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>

#include <functional>
#include <memory>

#include <malloc.h>
#include <sqlite3.h>
#include <sys/stat.h>

// The store alone: no windows, so no dialogs either.
using TestEnv = BaseTestEnv;

namespace {

// Rows of a query run on the file through SQLite alone, columns joined by '|'.
QStringList rawQuery(const QString& path, const char* sql) {
    // Opens read-only, so reading the file for a check never writes to it; a file that cannot be
    // opened yields one sentinel row, which makes a comparison fail with a visible message.
    sqlite3* db = nullptr;
    QStringList rows;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
        // sqlite3_open_v2 can hand back a connection object even when opening fails, so it is
        // closed here too; closing a null handle does nothing.
        sqlite3_close(db);
        return {QStringLiteral("<cannot open>")};
    }
    sqlite3_stmt* st = nullptr;
    // A prepare error becomes a single row starting with "<error>" instead of an exception, so a
    // QCOMPARE against the expected rows prints SQLite's message.
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            QStringList cols;
            // A NULL column comes back from sqlite3_column_text as a null pointer, which
            // QString::fromUtf8 turns into an empty text, so a NULL and an empty string look alike
            // in these rows; text is read up to its first zero byte.
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                cols << QString::fromUtf8(
                    reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
            rows << cols.join(QLatin1Char('|'));
        }
    } else {
        rows << QStringLiteral("<error> ") + QString::fromUtf8(sqlite3_errmsg(db));
    }
    // Finalizing a statement that failed to prepare is a no-op, so this line serves both branches.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

// Runs one or more SQL statements on a read-write connection and marks the test failed with
// SQLite's message if one of them fails; sqlite3_exec stops at the first failing statement.
void rawExec(const QString& path, const char* sql) {
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    char* err = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
    // The message is copied into a QString before sqlite3_free releases the buffer SQLite
    // allocated for it.
    const QString message = QString::fromUtf8(err ? err : "");
    sqlite3_free(err);
    sqlite3_close(db);
    QVERIFY2(rc == SQLITE_OK, qPrintable(message));
}

// Name and Ref of every row, in the order a fresh read yields them.
QStringList rows(const QString& path, const QString& table) {
    // Each call opens its own handle and reads the whole table anew, so the result shows what is
    // stored, not what some cursor held by the test still remembers.
    EntryCursor rs = ReadCategory(OpenCatalogue(path), table);
    QStringList out;
    for (; !rs.atEnd(); rs.MoveNext())
        out << rs.Field(QStringLiteral("Name")) + QLatin1Char('|') +
                   rs.Field(QStringLiteral("Ref"));
    return out;
}

// Keeps the part of each rows() line before the first '|', which is the whole name for the names
// these tests store.
QStringList names(const QString& path, const QString& table) {
    QStringList out;
    for (const QString& row : rows(path, table))
        out << row.section(QLatin1Char('|'), 0, 0);
    return out;
}

// Runs the call and returns the description of the CatalogueError it throws, or an empty
// text when it throws nothing.
template <typename F> QString errorOf(F&& call) {
    // Only CatalogueError is caught; any other exception goes on to the caller, so a test that
    // expects the store's error still fails loudly on anything else.
    try {
        call();
    } catch (const CatalogueError& e) {
        return e.description();
    }
    return QString();
}

// Lists every entry in the folder, hidden ones included, sorted by name, so a test can show that a
// failed or finished operation left no journal or stray file beside the catalogue.
QStringList folderListing(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Every test uses this one file name inside the folder its TestEnv provides.
QString catalogue(const TestEnv& env) {
    return env.path(QStringLiteral("Vantrelic.dat"));
}

// A catalogue as any SQLite tool or an older copy makes it: the nine tables with no
// constraint at all.
void createPlainCatalogue(const QString& path) {
    // kCreationOrder holds the tables in the order CreateCatalogue makes them (the first test
    // checks this against sqlite_master), so a plain file has the same tables in the same order;
    // TEXT(50) is only a declared type, and SQLite does not enforce a length from it.
    QByteArray sql;
    for (const char* table : kCreationOrder)
        sql += QByteArray("CREATE TABLE ") + table + " (Name TEXT(50), Ref TEXT);";
    rawExec(path, sql.constData());
}

// Short names for the two columns every table has, used with Field().
const QString N = QStringLiteral("Name");
const QString R = QStringLiteral("Ref");

// "Name|Ref" of every row a lookup yields, in its order.
QStringList found(const CatalogueHandle& db, const QString& table, const QString& name) {
    // Walks the cursor FindEntry returns to its end; an empty list means that no row matched.
    QStringList out;
    for (EntryCursor rs = FindEntry(db, table, name); !rs.atEnd(); rs.MoveNext())
        out << rs.Field(N) + QLatin1Char('|') + rs.Field(R);
    return out;
}

// SQLite collation callback: both sides arrive as UTF-8 bytes with a byte length and no ending
// NUL, so each is decoded with its length before Qt compares them ignoring case; SQLite uses only
// the sign of the result. Under this comparison 'Ё' and 'ё' are equal while 'Е' and 'Ё' stay
// different.
int caseBlindCompare(void*, int lenA, const void* a, int lenB, const void* b) {
    return QString::compare(QString::fromUtf8(static_cast<const char*>(a), lenA),
                            QString::fromUtf8(static_cast<const char*>(b), lenB),
                            Qt::CaseInsensitive);
}

// Another connection on the file, as another copy of the program or a tool would have one:
// it changes the file behind the store's back, and it answers the plain SQL lookup, with a
// case-blind comparison of its own, as the reference for FindEntry.
class RawConnection {
public:
    // The collation is registered under the name the lookup SQL names, so lookup() compares names
    // through caseBlindCompare.
    explicit RawConnection(const QString& path) {
        sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_create_collation(m_db, "VT_NOCASE", SQLITE_UTF8, nullptr, caseBlindCompare);
    }
    ~RawConnection() { sqlite3_close(m_db); }
    // Copying is deleted because the destructor closes the single connection; two copies would
    // close it twice.
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    // Runs the statement with the texts bound in order; returns "Name|Ref" of the rows it
    // yields, or the error.
    QStringList run(const QString& sql, const QStringList& texts = {}) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
            return {QStringLiteral("<error> ") + QString::fromUtf8(sqlite3_errmsg(m_db))};
        for (int i = 0; i < texts.size(); ++i)
            sqlite3_bind_text(st, i + 1, texts[i].toUtf8().constData(), -1, SQLITE_TRANSIENT);
        QStringList out;
        int rc;
        // Stepping stops at the first result that is not a row; SQLITE_DONE is a normal finish,
        // and anything else is added as an error row, so a caller expecting an empty list fails
        // with the message.
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            QStringList cols;
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                cols << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                          sqlite3_column_bytes(st, c));
            out << cols.join(QLatin1Char('|'));
        }
        if (rc != SQLITE_DONE)
            out << QStringLiteral("<error> ") + QString::fromUtf8(sqlite3_errmsg(m_db));
        sqlite3_finalize(st);
        return out;
    }
    // The plain SQL reference for FindEntry: equality under the case-blind collation, in rowid
    // order, which is storage order. The table name is pasted into the SQL, so only the tests' own
    // table names are passed here.
    QStringList lookup(const QString& table, const QString& name) {
        return run(QStringLiteral("SELECT Name, Ref FROM ") + table +
                       QStringLiteral(" WHERE Name = ?1 COLLATE VT_NOCASE ORDER BY rowid"),
                   {name});
    }

private:
    // The connection this object owns, closed in the destructor.
    sqlite3* m_db = nullptr;
};

} // namespace

// Each private slot is one QTest test function; a slot ending in _data fills the table of rows,
// and the slot of the same name without the suffix runs once for each row.
class TestCatalogueStore : public QObject {
    Q_OBJECT

private slots:
    void freshCatalogueHasNineEmptyTables();
    void standardToolReadsTheFile();
    void storageOrderAndCursorMoves();
    void findIgnoresLetterCaseOnly_data();
    void findIgnoresLetterCaseOnly();
    void findYieldsAllMatchesFirstStoredFirst();
    void findAgreesWithSqlLookup();
    void changeByAnotherProcessIsSeen();
    void reopenFollowsTheFileOnDisk_data();
    void reopenFollowsTheFileOnDisk();
    void recordRules_data();
    void recordRules();
    void unknownTableIsAnError();
    void cursorOutlivesItsHandle();
    void changesSeenAcrossHandles();
    void updateAndDelete();
    void appendCursorStandsOnNewRow();
    void moveIsOneStep();
    void failedMoveChangesNothing_data();
    void failedMoveChangesNothing();
    void badFileIsReportedAndUntouched_data();
    void badFileIsReportedAndUntouched();
    void createNeverReplaces();
    void createInUnwritableFolder_data();
    void createInUnwritableFolder();
    void failuresAreDescribedInRussian_data();
    void failuresAreDescribedInRussian();
    void interruptedMoveIsRolledBack();
    void interruptedCreateLeavesNothing();
    void hugeRowidInASmallTable();
    void overlappingUsesOfOneStatement();
    void largeCategoryAgreesWithSql();
    void scanReadsEveryRowInOrder_data();
    void scanReadsEveryRowInOrder();
};

void TestCatalogueStore::freshCatalogueHasNineEmptyTables() {
    TestEnv env;
    const QString path = catalogue(env);
    // CreateCatalogue makes the file from nothing; the listing check at the end shows it leaves
    // nothing but that file.
    CreateCatalogue(path);

    QStringList expected;
    for (const char* t : kCreationOrder)
        expected << QString::fromLatin1(t);
    // sqlite_master in rowid order lists objects in the order they were made, and it must equal
    // kCreationOrder exactly, so no index, view or trigger may sit beside the nine tables.
    QCOMPARE(rawQuery(path, "SELECT name FROM sqlite_master ORDER BY rowid"), expected);
    for (const QString& table : expected) {
        const QByteArray info = "SELECT name FROM pragma_table_info('" + table.toLatin1() + "')";
        QCOMPARE(rawQuery(path, info.constData()), QStringList({N, R}));
        EntryCursor rs = ReadCategory(OpenCatalogue(path), table);
        QVERIFY(rs.atEnd());
        QCOMPARE(rs.RecordCount(), 0);
        // A cursor from ReadCategory is read-only; on an empty table it starts at its end, and
        // MoveFirst, having no row to go to, raises the error with the text compared here.
        QVERIFY(!rs.updatable());
        QCOMPARE(errorOf([&] { rs.MoveFirst(); }), QStringLiteral("No current record."));
    }
    // Nothing of the build is left beside the file.
    QCOMPARE(folderListing(env.dir()), QStringList{QStringLiteral("Vantrelic.dat")});
}

void TestCatalogueStore::standardToolReadsTheFile() {
    TestEnv env;
    // Where the sqlite3 shell is not on the search path, the test is skipped rather than failed.
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (tool.isEmpty())
        QSKIP("the sqlite3 command line tool is not installed");
    const QString path = catalogue(env);
    CreateCatalogue(path);
    // The handle is a temporary released at the end of this statement; the append must already be
    // committed in the file for the separate process to see it.
    AppendEntry(OpenCatalogue(path), QStringLiteral("Games"), QStringLiteral("Ёлка"),
                QStringLiteral("Нажмите F1"));

    QProcess p;
    // -readonly keeps the shell from writing; integrity_check prints "ok" for a sound file, and
    // the shell's default output joins columns with '|', which gives the expected text.
    p.start(tool, {QStringLiteral("-readonly"), path,
                   QStringLiteral("PRAGMA integrity_check; SELECT Name, Ref FROM Games;")});
    // waitForFinished gives up after 30 seconds rather than hanging the suite.
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(QString::fromUtf8(p.readAllStandardError()), QString());
    // The Cyrillic name and text must come back as the same UTF-8, so the store writes plain TEXT
    // values that any SQLite reader decodes.
    QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()), QStringLiteral("ok\nЁлка|Нажмите F1\n"));
}

void TestCatalogueStore::storageOrderAndCursorMoves() {
    TestEnv env;
    const QString path = catalogue(env);
    CreateCatalogue(path);
    // The names are neither sorted nor distinct once case is ignored ('abc' and 'ABC'), so reading
    // them back in exactly this order shows that reads follow storage order and keep both
    // spellings.
    const QStringList order{QStringLiteral("Zork"), QStringLiteral("Арканоид"),
                            QStringLiteral("abc"), QStringLiteral("Ёж"), QStringLiteral("ABC")};
    {
        CatalogueHandle db = OpenCatalogue(path);
        for (const QString& n : order)
            AppendEntry(db, QStringLiteral("OS"), n, QStringLiteral("text of ") + n);
    }
    QStringList expected;
    for (const QString& n : order)
        expected << n + QStringLiteral("|text of ") + n;
    QCOMPARE(rows(path, QStringLiteral("OS")), expected);
    // The other tables stay empty: an append goes only to the table it names.
    QVERIFY(rows(path, QStringLiteral("Games")).isEmpty());

    EntryCursor rs = ReadCategory(OpenCatalogue(path), QStringLiteral("OS"));
    QCOMPARE(rs.RecordCount(), 5);
    QCOMPARE(rs.table(), QStringLiteral("OS"));
    // MoveLast then MoveNext leaves the cursor past the last row, where both Field and another
    // MoveNext raise a CatalogueError.
    rs.MoveLast();
    QCOMPARE(rs.Field(N), QStringLiteral("ABC"));
    rs.MoveNext();
    QVERIFY(rs.atEnd());
    QCOMPARE(errorOf([&] { rs.Field(N); }), QStringLiteral("No current record."));
    QVERIFY(!errorOf([&] { rs.MoveNext(); }).isEmpty());
    rs.MoveFirst();
    // Column names are matched without regard to letter case ('ref' finds Ref), while a column
    // that does not exist is an error.
    QCOMPARE(rs.Field(QStringLiteral("ref")), QStringLiteral("text of Zork"));
    QVERIFY(!errorOf([&] { rs.Field(QStringLiteral("Title")); }).isEmpty());
}

void TestCatalogueStore::findIgnoresLetterCaseOnly_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("found"); // the stored name, or empty when nothing matches

    // Turns UTF-8 literals into the two columns; an empty found column means the query must match
    // no stored name.
    auto row = [](const char* tag, const char* query, const char* found) {
        QTest::newRow(tag) << QString::fromUtf8(query) << QString::fromUtf8(found);
    };
    row("latin exact", "Half-Life", "Half-Life");
    row("latin upper", "HALF-LIFE", "Half-Life");
    row("cyrillic lower", "сапёр", "Сапёр");
    row("cyrillic upper", "САПЁР", "Сапёр");
    row("yo upper vs lower", "ёЖИК", "Ёжик");
    // The lookup folds letter case only, so 'Е' and 'Ё' stay different letters and this query
    // finds nothing.
    row("ye is not yo", "Ежик", "");
    row("apostrophe", "ASSASSIN'S CREED", "Assassin's Creed");
    // A query holding quotes and SQL words must be compared as literal text; it equals no stored
    // name, so it finds nothing.
    row("quote injection", "x' OR '1'='1", "");
    row("double quotes", "say \"hi\"", "Say \"Hi\"");
    row("percent exact", "100%", "100%");
    // '%' and '_' are wildcards for SQL LIKE; these rows show that the lookup is an equality test
    // and not a pattern match.
    row("percent is no wildcard", "100", "");
    row("underscore exact", "a_b", "a_b");
    row("underscore is no wildcard", "axb", "");
    row("brackets", "[windows] xp", "[Windows] XP");
    // Brackets would form a character class in a GLOB pattern; here they are plain characters, so
    // 'w' matches nothing.
    row("bracket class is no pattern", "w", "");
    row("no prefix match", "Half", "");
    // Blanks are part of the name: neither side is trimmed, so a trailing blank makes the query
    // differ.
    row("trailing blank counts", "Half-Life ", "");
}

void TestCatalogueStore::findIgnoresLetterCaseOnly() {
    QFETCH(QString, query);
    QFETCH(QString, found);
    TestEnv env;
    const QString path = catalogue(env);
    CreateCatalogue(path);
    CatalogueHandle db = OpenCatalogue(path);
    // Each stored text is "about " followed by the name, so the Ref of a hit shows which row was
    // found.
    const char* stored[] = {"Half-Life", "Сапёр", "Ёжик", "Assassin's Creed", "Say \"Hi\"",
                            "100%",      "a_b",   "x",    "[Windows] XP"};
    for (const char* n : stored)
        AppendEntry(db, QStringLiteral("Programs"), QString::fromUtf8(n),
                    QStringLiteral("about ") + QString::fromUtf8(n));

    EntryCursor rs = FindEntry(db, QStringLiteral("Programs"), query);
    // A cursor from FindEntry is updatable even when it found nothing.
    QVERIFY(rs.updatable());
    if (found.isEmpty()) {
        QVERIFY(rs.atEnd());
        QCOMPARE(rs.RecordCount(), 0);
        QCOMPARE(errorOf([&] { rs.Field(R); }), QStringLiteral("No current record."));
        return;
    }
    QVERIFY(!rs.atEnd());
    QCOMPARE(rs.Field(N), found);
    QCOMPARE(rs.Field(R), QStringLiteral("about ") + found);
    rs.MoveNext();
    QVERIFY(rs.atEnd());
}

void TestCatalogueStore::findYieldsAllMatchesFirstStoredFirst() {
    TestEnv env;
    const QString path = catalogue(env);
    CreateCatalogue(path);
    CatalogueHandle db = OpenCatalogue(path);
    const QString t = QStringLiteral("Movie");
    AppendEntry(db, t, QStringLiteral("Матрица"), QStringLiteral("first"));
    AppendEntry(db, t, QStringLiteral("Другое"), QStringLiteral("other"));
    // Two names that differ only in case, with another entry between them: the lookup must yield
    // both, skip the one between, and keep storage order.
    AppendEntry(db, t, QStringLiteral("МАТРИЦА"), QStringLiteral("second"));

    EntryCursor rs = FindEntry(db, t, QStringLiteral("матрица"));
    // RecordCount counts the matches, not the rows of the table.
    QCOMPARE(rs.RecordCount(), 2);
    QCOMPARE(rs.Field(R), QStringLiteral("first"));
    rs.MoveNext();
    QCOMPARE(rs.Field(R), QStringLiteral("second"));
    rs.MoveNext();
    QVERIFY(rs.atEnd());
    rs.MoveFirst();
    QCOMPARE(rs.Field(N), QStringLiteral("Матрица"));
}

// Lookups go through an index of names kept in memory; whatever happens to the tables,
// through the store or behind its back, they must yield exactly what the plain SQL lookup
// yields.
void TestCatalogueStore::findAgreesWithSqlLookup() {
    TestEnv env;
    const QString path = catalogue(env);
    CreateCatalogue(path);
    RawConnection raw(path);
    // The pool mixes names that fold together under some case rule with near misses: 'Ё' against
    // 'Е', leading, trailing and doubled blanks, the code points U+212A and U+017F beside plain
    // 'kelvin' and 'Sapper', Greek capitals against small letters with and without final sigma,
    // and blanks alone. Whether such pairs match is left to caseBlindCompare; the test only
    // demands that FindEntry agrees with it.
    const QStringList pool = {"Ёлка",
                              "ёлка",
                              "ЁЛКА",
                              "Елка",
                              "елка",
                              "Сапёр",
                              "САПЁР",
                              "сапер",
                              "Half-Life",
                              "HALF-LIFE",
                              "half-life ",
                              " half-life",
                              "Half  Life",
                              "Assassin's Creed",
                              "ASSASSIN'S CREED",
                              "100%",
                              "a_b",
                              "A_B",
                              "[Windows] XP",
                              "Say \"Hi\"",
                              "\u212Aelvin",
                              "kelvin",
                              "\u017Fapper",
                              "Sapper",
                              "Ы",
                              "ы",
                              " ",
                              "  ",
                              "ΣΟΦΟΣ",
                              "σοφος",
                              "σοφοσ",
                              "Ж-ж",
                              "ж-Ж",
                              "x",
                              "X"};
    const QStringList tables = {QStringLiteral("Games"), QStringLiteral("Movie")};
    QRandomGenerator rng(20240611); // fixed: a failure replays the same way
    // bounded(n) returns 0 to n-1, so every draw is a valid index into the pool, each name equally
    // likely.
    auto anyName = [&] { return pool[int(rng.bounded(quint32(pool.size())))]; };
    // Each step takes a new text "ref N", so rows stored at different steps can be told apart in a
    // failure message.
    int refs = 0;

    CatalogueHandle db = OpenCatalogue(path);
    // 500 random steps, each followed by a full check of both tables, so a disagreement is
    // reported at the first step that causes it.
    for (int step = 0; step < 500; ++step) {
        const QString table = tables[int(rng.bounded(2u))];
        // The table a move goes to is always the one not chosen for this step.
        const QString other = tables[table == tables[0] ? 1 : 0];
        const QString name = anyName();
        const QString ref = QStringLiteral("ref %1").arg(++refs);
        QString action;
        // Ten outcomes: cases 0 and 1 both append, so appends come up twice as often as any other
        // action, and 9 falls to the default, a lookup alone.
        switch (rng.bounded(10u)) {
        case 0:
        case 1:
            action = QStringLiteral("append");
            AppendEntry(db, table, name, ref);
            break;
        case 2: {
            action = QStringLiteral("update");
            // The name to find and the new name are drawn separately, so an update often changes
            // which queries match the row.
            EntryCursor rs = FindEntry(db, table, anyName());
            if (!rs.atEnd())
                UpdateEntry(rs, name, ref);
            break;
        }
        case 3: {
            action = QStringLiteral("update the row just appended");
            // AppendEntry returns a cursor standing on the new row, which UpdateEntry changes at
            // once; the added 'u' marks the updated text.
            EntryCursor rs = AppendEntry(db, table, anyName(), ref);
            UpdateEntry(rs, name, ref + QLatin1Char('u'));
            break;
        }
        case 4: {
            action = QStringLiteral("delete");
            EntryCursor rs = FindEntry(db, table, anyName());
            if (!rs.atEnd())
                DeleteEntry(rs);
            break;
        }
        case 5: {
            EntryCursor rs = FindEntry(db, table, anyName());
            if (rs.atEnd())
                break;
            // A move the store refuses is rolled back and must leave no trace either.
            const bool refused = rng.bounded(3u) == 0;
            action = refused ? QStringLiteral("refused move") : QStringLiteral("move");
            const QString target = refused ? QString(51, QChar(0x0401)) : name;
            const QString error = errorOf([&] { MoveEntry(rs, other, target, ref); });
            // error.isEmpty() != refused holds when an ordinary move succeeded or a refused one
            // raised an error, and fails in the other two cases.
            QVERIFY2(error.isEmpty() != refused, qPrintable(error));
            break;
        }
        case 6: {
            // These writes go through the raw connection, outside the store, so the store's index
            // of names must notice them on its next lookup.
            action = QStringLiteral("outside change");
            QStringList result;
            switch (rng.bounded(4u)) {
            case 0:
                result = raw.run(QStringLiteral("INSERT INTO ") + table + " VALUES (?1, ?2)",
                                 {name, ref});
                break;
            // This update renames every row whose name folds to the drawn one, possibly several at
            // once.
            case 1:
                result = raw.run(QStringLiteral("UPDATE ") + table +
                                     " SET Name = ?1 WHERE Name = ?2 COLLATE VT_NOCASE",
                                 {name, anyName()});
                break;
            case 2:
                result =
                    raw.run(QStringLiteral("DELETE FROM ") + table + " WHERE Name = ?1", {name});
                break;
            case 3: // a name stored as bytes, not text, equals no name
                // SQLite never treats a BLOB as equal to a TEXT value, so the reference lookup
                // skips these rows and FindEntry must skip them as well.
                result = raw.run(QStringLiteral("INSERT INTO ") + table +
                                     " VALUES (CAST(?1 AS BLOB), ?2)",
                                 {name, ref});
                break;
            }
            // A successful INSERT, UPDATE or DELETE yields no rows, so any line here is an error
            // row from run().
            QVERIFY2(result.isEmpty(), qPrintable(result.join(QLatin1Char('\n'))));
            break;
        }
        case 7:
            action = QStringLiteral("read the category");
            // A read whose cursor is dropped at once must leave later lookups as they were.
            ReadCategory(db, table);
            break;
        case 8:
            action = QStringLiteral("reopen");
            // The old handle is released before the new one is opened, so the new handle opens the
            // file anew rather than sharing the old connection.
            db.release();
            db = OpenCatalogue(path);
            break;
        default:
            action = QStringLiteral("look up");
            break;
        }

        // After each step both tables are checked with three queries: the name just used, a random
        // pool name, and a random one in upper case, which gives case variants the pool lacks.
        for (const QString& t : tables) {
            for (const QString& query : {name, anyName(), anyName().toUpper()}) {
                const QStringList expected = raw.lookup(t, query);
                const QStringList actual = found(db, t, query);
                // The message names the step, the action and the query; with the fixed seed a
                // failure replays at the same step.
                QVERIFY2(actual == expected,
                         qPrintable(QStringLiteral("step %1 (%2), %3 \"%4\": [%5], expected [%6]")
                                        .arg(step)
                                        .arg(action, t, query, actual.join(QLatin1String(", ")),
                                             expected.join(QLatin1String(", ")))));
            }
        }
    }
}

void TestCatalogueStore::changeByAnotherProcessIsSeen() {
    TestEnv env;
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (tool.isEmpty())
        QSKIP("the sqlite3 command line tool is not installed");
    const QString path = catalogue(env);
    CreateCatalogue(path);
    const QString t = QStringLiteral("Other");
    CatalogueHandle db = OpenCatalogue(path);
    AppendEntry(db, t, QStringLiteral("Пасьянс"), QStringLiteral("p"));
    AppendEntry(db, t, QStringLiteral("Косынка"), QStringLiteral("k"));
    // This cursor stays alive during the outside write, and that write must still succeed, so a
    // held cursor keeps no lock on the file.
    EntryCursor shown = ReadCategory(db, t);
    // This lookup runs before the outside change, so the lookups after it show whether the store
    // brings what it knows of the table up to date.
    QCOMPARE(found(db, t, QStringLiteral("косынка")), QStringList{QStringLiteral("Косынка|k")});

    QProcess p;
    // The shell's UPDATE compares names exactly, so only 'Косынка' is renamed; the new row
    // 'косынка' then is the only case-blind match for the old name.
    p.start(tool, {path, QStringLiteral("UPDATE Other SET Name = 'Паук' WHERE Name = 'Косынка';"
                                        "INSERT INTO Other VALUES ('косынка', 'new');")});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(QString::fromUtf8(p.readAllStandardError()), QString());

    // Both lookups go through the handle opened before the change: the new lower-case row must be
    // found, and the renamed row must be found under its new name only.
    QCOMPARE(found(db, t, QStringLiteral("КОСЫНКА")), QStringList{QStringLiteral("косынка|new")});
    QCOMPARE(found(db, t, QStringLiteral("паук")), QStringList{QStringLiteral("Паук|k")});
}

void TestCatalogueStore::reopenFollowsTheFileOnDisk_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("error"); // a part of the description; empty when it opens

    // Each row names a change made to the file while a handle on it is still open, and the part of
    // the error expected when a new handle is asked for; an empty error means the open succeeds.
    QTest::newRow("replaced by another catalogue") << "replaced"
                                                   << "";
    QTest::newRow("replaced by a text file") << "text"
                                             << "file is not a database";
    QTest::newRow("overwritten in place") << "overwritten"
                                          << "not a database";
    QTest::newRow("deleted") << "deleted"
                             << "unable to open";
    // Dropping a table makes the file fail the store's check of its tables, and the description,
    // the store's own, names the missing table.
    QTest::newRow("table dropped by another program") << "dropped"
                                                      << "нет таблицы Movie";
    // A path with "/./" in it names the same file; it opens, and the new handle keeps the path as
    // spelled.
    QTest::newRow("same file, path spelled otherwise") << "spelling"
                                                       << "";
}

// Handles on one file share a connection while one is alive; what is at the path when a
// handle is asked for decides what it opens.
void TestCatalogueStore::reopenFollowsTheFileOnDisk() {
    QFETCH(QString, change);
    QFETCH(QString, error);
    TestEnv env;
    QString path = catalogue(env);
    CreateCatalogue(path);
    const QString t = QStringLiteral("Games");
    CatalogueHandle db = OpenCatalogue(path);
    AppendEntry(db, t, QStringLiteral("Old"), QStringLiteral("o"));
    // A read cursor and a lookup keep the first handle busy with state in memory when the file is
    // changed under it.
    EntryCursor shown = ReadCategory(db, t);
    QCOMPARE(found(db, t, QStringLiteral("old")).size(), 1);

    const QString other = env.path(QStringLiteral("other.dat"));
    // The old file is removed and another catalogue is renamed onto its path, so the path now
    // leads to a different file while the first handle keeps its own open.
    if (change == QLatin1String("replaced")) {
        CreateCatalogue(other);
        AppendEntry(OpenCatalogue(other), t, QStringLiteral("New"), QStringLiteral("n"));
        QVERIFY(QFile::remove(path));
        QVERIFY(QFile::rename(other, path));
    } else if (change == QLatin1String("text")) {
        env.writeAnsi(QStringLiteral("other.dat"), QStringLiteral("[Main]\nЯзык=Русский\n"));
        QVERIFY(QFile::remove(path));
        QVERIFY(QFile::rename(other, path));
    } else if (change == QLatin1String("overwritten")) {
        // 8192 'x' bytes are written over the file in place, so the path leads to the same file
        // but its contents are no longer a database.
        env.writeBytes(QStringLiteral("Vantrelic.dat"), QByteArray(8192, 'x'));
    } else if (change == QLatin1String("deleted")) {
        QVERIFY(QFile::remove(path));
    } else if (change == QLatin1String("dropped")) {
        rawExec(path, "DROP TABLE Movie");
    } else if (change == QLatin1String("spelling")) {
        path = env.dir() + QStringLiteral("/./Vantrelic.dat");
    }
    // The bytes at the path are saved now, so a failed open can be shown to have left them as they
    // were.
    const QByteArray bytes = env.readBytes(QStringLiteral("Vantrelic.dat"));

    CatalogueHandle again;
    // The open runs inside errorOf, so a refusal is captured as its description; on success the
    // handle is stored in again.
    const QString reported = errorOf([&] { again = OpenCatalogue(path); });
    if (!error.isEmpty()) {
        QVERIFY2(reported.contains(error), qPrintable(reported));
        // A refused open writes nothing to the file, and where the file was deleted it creates
        // none.
        QCOMPARE(env.readBytes(QStringLiteral("Vantrelic.dat")), bytes);
        QCOMPARE(QFileInfo::exists(catalogue(env)), change != QLatin1String("deleted"));
        return;
    }
    QCOMPARE(reported, QString());
    // The handle reports the path exactly as given, "/./" included.
    QCOMPARE(again.path(), path);
    const bool replaced = change == QLatin1String("replaced");
    // Only when another catalogue was renamed onto the path does the new handle see 'New' and not
    // 'Old'; for the respelled path it is the same file and 'Old' is still there.
    QCOMPARE(found(again, t, QStringLiteral("NEW")).size(), replaced ? 1 : 0);
    QCOMPARE(found(again, t, QStringLiteral("OLD")).size(), replaced ? 0 : 1);
    // A handle stays on the file it opened.
    QCOMPARE(found(db, t, QStringLiteral("OLD")).size(), 1);
}

void TestCatalogueStore::recordRules_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error"); // the description of the refusal; empty when accepted

    const QString ref = QStringLiteral("text");
    // The expected descriptions are the store's exact texts, compared in full by the test.
    const QString tooLong = QStringLiteral("Имя записи длиннее 50 символов");
    // A letter beyond the Basic Multilingual Plane is one character, as the list shows it.
    const QString smile = QStringLiteral("\U0001F600");
    // Length counts characters as the user sees them: 50 emoji take 100 UTF-16 units and are
    // accepted, 51 are refused, just as with 50 and 51 Latin or Cyrillic letters.
    QTest::newRow("50 latin") << QString(50, QLatin1Char('a')) << ref << QString();
    QTest::newRow("50 cyrillic") << QString(50, QChar(0x0416)) << ref << QString();
    QTest::newRow("50 beyond the plane") << smile.repeated(50) << ref << QString();
    QTest::newRow("51 latin") << QString(51, QLatin1Char('a')) << ref << tooLong;
    QTest::newRow("51 cyrillic") << QString(51, QChar(0x0416)) << ref << tooLong;
    QTest::newRow("51 beyond the plane") << smile.repeated(51) << ref << tooLong;
    QTest::newRow("empty name") << QString() << ref
                                << QStringLiteral("Имя записи не может быть пустым");
    QTest::newRow("empty text") << QStringLiteral("Name") << QString()
                                << QStringLiteral("Текст записи не может быть пустым");
    // A blank is not empty: a single space is accepted as both name and text.
    QTest::newRow("blank name and text") << QStringLiteral(" ") << QStringLiteral(" ") << QString();
    // Texts have no length limit; 10,000 letters are accepted.
    QTest::newRow("long text") << QStringLiteral("Long") << QString(10000, QChar(0x044F))
                               << QString();
    // SQLite's length() and every C string stop at a NUL; a control character hides a name.
    const QString control = QStringLiteral("Имя записи не может содержать управляющие символы");
    const QString nul = QStringLiteral("Текст записи не может содержать нулевой символ");
    // QStringLiteral takes its length from the literal and not from the first zero, so the string
    // really holds the NUL.
    QTest::newRow("NUL first in the name") << QStringLiteral("\0Name") << ref << control;
    QTest::newRow("NUL inside the name") << QStringLiteral("Na\0me") << ref << control;
    QTest::newRow("tab in the name") << QStringLiteral("Na\tme") << ref << control;
    QTest::newRow("line break in the name") << QStringLiteral("Na\nme") << ref << control;
    QTest::newRow("escape in the name") << QStringLiteral("Na\x1bme") << ref << control;
    // U+0085 and U+2028 are refused like the ASCII controls: a name may hold no control character
    // of any range.
    QTest::newRow("C1 control in the name") << QStringLiteral("Na\u0085me") << ref << control;
    QTest::newRow("line separator in the name") << QStringLiteral("Na\u2028me") << ref << control;
    QTest::newRow("NUL first in the text")
        << QStringLiteral("Name") << QStringLiteral("\0text") << nul;
    QTest::newRow("NUL last in the text")
        << QStringLiteral("Name") << QStringLiteral("text\0") << nul;
    // Only the name refuses controls; the text may hold tabs and line breaks, and only a NUL is
    // refused there.
    QTest::newRow("tab and line breaks in the text")
        << QStringLiteral("Name") << QStringLiteral("a\tb\r\nc\nd") << QString();
}

// The store holds its rules itself, on its own files and on files without constraints.
void TestCatalogueStore::recordRules() {
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QString, error);
    const bool accepted = error.isEmpty();
    // With plain set, the file comes from createPlainCatalogue, whose tables have no CHECK at all,
    // so any refusal must come from the store and the same descriptions must appear.
    for (const bool plain : {false, true}) {
        TestEnv env;
        const QString path = catalogue(env);
        plain ? createPlainCatalogue(path) : CreateCatalogue(path);
        const QString t = QStringLiteral("Tech");
        CatalogueHandle db = OpenCatalogue(path);

        // A refused append leaves the table empty; an accepted one stores the name and text
        // exactly, blanks and line breaks included.
        QCOMPARE(errorOf([&] { AppendEntry(db, t, name, text); }), error);
        QCOMPARE(rows(path, t),
                 accepted ? QStringList{name + QLatin1Char('|') + text} : QStringList{});

        // Changing a stored entry follows the same rule and leaves the row as it was when
        // refused.
        AppendEntry(db, t, QStringLiteral("Kept"), QStringLiteral("kept text"));
        // FindEntry gives an updatable cursor on the 'Kept' row for UpdateEntry to change.
        EntryCursor rs = FindEntry(db, t, QStringLiteral("kept"));
        QCOMPARE(errorOf([&] { UpdateEntry(rs, name, text); }), error);
        const QString last =
            accepted ? name + QLatin1Char('|') + text : QStringLiteral("Kept|kept text");
        QCOMPARE(rows(path, t).constLast(), last);
        // After a successful update the row no longer answers to 'KEPT'; after a refusal it still
        // does, so the name index follows only changes that were stored.
        QCOMPARE(found(db, t, QStringLiteral("KEPT")).size(), accepted ? 0 : 1);

        // A batch holding it is refused whole.
        const qsizetype before = rows(path, t).size();
        const QList<NewEntry> batch{{QStringLiteral("First"), QStringLiteral("f")}, {name, text}};
        QCOMPARE(errorOf([&] { AppendEntries(db, t, batch); }), error);
        QCOMPARE(rows(path, t).size(), before + (accepted ? 2 : 0));
    }
}

void TestCatalogueStore::unknownTableIsAnError() {
    TestEnv env;
    const QString path = catalogue(env);
    CreateCatalogue(path);
    CatalogueHandle db = OpenCatalogue(path);
    // Names that are none of the nine categories: an unknown one, SQLite's own schema table, a
    // name carrying an SQL statement, and the empty name.
    const QString bad[] = {QStringLiteral("Nowhere"), QStringLiteral("sqlite_master"),
                           QStringLiteral("Games\"; DROP TABLE Games; --"), QString()};
    for (const QString& t : bad) {
        // The read's error names the table asked for; lookups and appends only have to fail.
        QVERIFY(errorOf([&] { ReadCategory(db, t); }).contains(t));
        QVERIFY(!errorOf([&] { FindEntry(db, t, QStringLiteral("x")); }).isEmpty());
        QVERIFY(!errorOf([&] {
                     AppendEntry(db, t, QStringLiteral("x"), QStringLiteral("y"));
                 }).isEmpty());
    }
    // The schema still holds exactly nine entries, so no statement carried in a table name ran.
    QCOMPARE(rawQuery(path, "SELECT count(*) FROM sqlite_master"), QStringList{"9"});
}

void TestCatalogueStore::cursorOutlivesItsHandle() {
    TestEnv env;
    const QString path = catalogue(env);
    CreateCatalogue(path);
    EntryCursor read, found;
    {
        CatalogueHandle db = OpenCatalogue(path);
        AppendEntry(db, QStringLiteral("Other"), QStringLiteral("One"), QStringLiteral("1"));
        AppendEntry(db, QStringLiteral("Other"), QStringLiteral("Two"), QStringLiteral("2"));
        read = ReadCategory(db, QStringLiteral("Other"));
        found = FindEntry(db, QStringLiteral("Other"), QStringLiteral("two"));
        // The handle is released while both cursors live, so each cursor must be able to read and
        // write without it.
        db.release();
        QVERIFY(!db.isOpen());
    }
    // The read cursor still moves through the rows it read, and the found cursor can still write
    // its change to the file.
    read.MoveNext();
    QCOMPARE(read.Field(R), QStringLiteral("2"));
    UpdateEntry(found, QStringLiteral("Two"), QStringLiteral("changed"));
    QCOMPARE(rows(path, QStringLiteral("Other")),
             QStringList({QStringLiteral("One|1"), QStringLiteral("Two|changed")}));
}

void TestCatalogueStore::changesSeenAcrossHandles() {
    TestEnv env;
    const QString path = catalogue(env);
    CreateCatalogue(path);
    const QString t = QStringLiteral("WebSites");
    CatalogueHandle a = OpenCatalogue(path);
    // Two handles on the same path, both alive at once.
    CatalogueHandle b = OpenCatalogue(path);
    AppendEntry(a, t, QStringLiteral("Google"), QStringLiteral("g"));
    EntryCursor before = ReadCategory(a, t); // held open while the other handle writes

    AppendEntry(b, t, QStringLiteral("Яндекс"), QStringLiteral("y"));
    EntryCursor seen = ReadCategory(b, t);
    // A read through b sees both rows, the one appended through a and its own.
    QCOMPARE(seen.RecordCount(), 2);
    EntryCursor gone = FindEntry(b, t, QStringLiteral("GOOGLE"));
    DeleteEntry(gone);

    // The delete made through b is seen by a on its next read and on its next lookup.
    EntryCursor after = ReadCategory(a, t);
    QCOMPARE(after.RecordCount(), 1);
    QCOMPARE(after.Field(N), QStringLiteral("Яндекс"));
    QCOMPARE(FindEntry(a, t, QStringLiteral("яндекс")).RecordCount(), 1);
    // A snapshot taken before keeps the names it read.
    QCOMPARE(before.Field(N), QStringLiteral("Google"));
}

void TestCatalogueStore::updateAndDelete() {
    TestEnv env;
    const QString path = catalogue(env);
    CreateCatalogue(path);
    const QString t = QStringLiteral("MobilePhones");
    CatalogueHandle db = OpenCatalogue(path);
    for (const char* n : {"Nokia", "Siemens", "Nokia 3310", "Motorola"})
        AppendEntry(db, t, QString::fromUtf8(n), QStringLiteral("t"));

    // An update keeps the row in its place.
    EntryCursor rs = FindEntry(db, t, QStringLiteral("siemens"));
    UpdateEntry(rs, QStringLiteral("Сименс"), QStringLiteral("новый текст"));
    // The cursor shows the new values at once, without a new read.
    QCOMPARE(rs.Field(N), QStringLiteral("Сименс"));
    QCOMPARE(names(path, t),
             QStringList({QStringLiteral("Nokia"), QStringLiteral("Сименс"),
                          QStringLiteral("Nokia 3310"), QStringLiteral("Motorola")}));

    // The lookup yields only the name equal to the query, not the longer name that begins with it.
    rs = FindEntry(db, t, QStringLiteral("Nokia"));
    // After a delete the cursor stays at the removed row's place: it is not at its end, but the
    // row has no fields and cannot be deleted again; MoveNext then goes past it.
    DeleteEntry(rs);
    QVERIFY(!rs.atEnd());
    QCOMPARE(errorOf([&] { rs.Field(N); }), QStringLiteral("No current record."));
    QVERIFY(!errorOf([&] { DeleteEntry(rs); }).isEmpty());
    rs.MoveNext();
    QVERIFY(rs.atEnd());
    QCOMPARE(names(path, t), QStringList({QStringLiteral("Сименс"), QStringLiteral("Nokia 3310"),
                                          QStringLiteral("Motorola")}));

    // A read-only cursor changes nothing.
    EntryCursor ro = ReadCategory(db, t);
    QVERIFY(!errorOf([&] { DeleteEntry(ro); }).isEmpty());
    QVERIFY(!errorOf([&] { UpdateEntry(ro, QStringLiteral("x"), QStringLiteral("y")); }).isEmpty());
    // Both refusals leave the table at three rows.
    QCOMPARE(names(path, t).size(), 3);
}

void TestCatalogueStore::appendCursorStandsOnNewRow() {
    TestEnv env;
    const QString path = catalogue(env);
    CreateCatalogue(path);
    const QString t = QStringLiteral("MobileGames");
    CatalogueHandle db = OpenCatalogue(path);
    AppendEntry(db, t, QStringLiteral("Snake"), QStringLiteral("s"));
    AppendEntry(db, t, QStringLiteral("Tetris"), QStringLiteral("t"));
    // The cursor AppendEntry returns covers the whole table, three rows, and stands on the new
    // last row, so it can move back to the earlier ones.
    EntryCursor rs = AppendEntry(db, t, QStringLiteral("Bounce"), QStringLiteral("b"));
    QVERIFY(rs.updatable());
    QCOMPARE(rs.table(), t);
    QCOMPARE(rs.RecordCount(), 3);
    QCOMPARE(rs.Field(N), QStringLiteral("Bounce"));
    rs.MoveNext();
    QVERIFY(rs.atEnd());
    rs.MoveFirst();
    QCOMPARE(rs.Field(N), QStringLiteral("Snake"));
    rs.MoveNext();
    QCOMPARE(rs.Field(N), QStringLiteral("Tetris"));
    // Deleting the middle row and moving on lands on the row after it, the appended one.
    DeleteEntry(rs);
    rs.MoveNext();
    QCOMPARE(rs.Field(R), QStringLiteral("b"));
    // The update through the same cursor renames the last row; the final table shows the delete
    // and the update both applied, the update in place.
    rs.MoveLast();
    UpdateEntry(rs, QStringLiteral("Bounce Tales"), QStringLiteral("bt"));
    QCOMPARE(rows(path, t),
             QStringList({QStringLiteral("Snake|s"), QStringLiteral("Bounce Tales|bt")}));
}

void TestCatalogueStore::moveIsOneStep() {
    TestEnv env;
    const QString path = catalogue(env);
    CreateCatalogue(path);
    CatalogueHandle db = OpenCatalogue(path);
    for (const char* n : {"A", "B", "C"})
        AppendEntry(db, QStringLiteral("Games"), QString::fromUtf8(n), QStringLiteral("t"));
    AppendEntry(db, QStringLiteral("Movie"), QStringLiteral("Old"), QStringLiteral("o"));

    EntryCursor source = FindEntry(db, QStringLiteral("Games"), QStringLiteral("b"));
    // MoveEntry removes the source row and appends the given name and text to the target,
    // returning an updatable cursor on the new row; the text given replaces the old one, so
    // 'typed' takes the place of 't'.
    EntryCursor target =
        MoveEntry(source, QStringLiteral("Movie"), QStringLiteral("B"), QStringLiteral("typed"));
    QCOMPARE(target.table(), QStringLiteral("Movie"));
    QVERIFY(target.updatable());
    QCOMPARE(target.Field(N), QStringLiteral("B"));
    QCOMPARE(target.Field(R), QStringLiteral("typed"));
    // The source cursor has lost its row, as a cursor does after DeleteEntry.
    QCOMPARE(errorOf([&] { source.Field(N); }), QStringLiteral("No current record."));
    QCOMPARE(names(path, QStringLiteral("Games")), QStringList({"A", "C"}));
    // The moved entry goes after the target's existing rows.
    QCOMPARE(rows(path, QStringLiteral("Movie")),
             QStringList({QStringLiteral("Old|o"), QStringLiteral("B|typed")}));
}

void TestCatalogueStore::failedMoveChangesNothing_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("readOnlySource");
    QTest::addColumn<bool>("plainFile"); // made by another tool, without constraints

    const QString b = QStringLiteral("B");
    const QString movie = QStringLiteral("Movie");
    // 51 characters, one over the name limit.
    const QString longName(51, QLatin1Char('n'));
    QTest::newRow("unknown target") << QStringLiteral("Nowhere") << b << b << false << false;
    QTest::newRow("name too long") << movie << longName << b << false << false;
    QTest::newRow("empty text") << movie << b << QString() << false << false;
    // A cursor from ReadCategory is not updatable, so a move from it is refused.
    QTest::newRow("read-only source") << movie << b << b << true << false;
    // On plain files the tables would take any value, so these rows show the store checks name and
    // text itself before the move writes anything.
    QTest::newRow("name too long, plain file") << movie << longName << b << false << true;
    QTest::newRow("NUL in the text, plain file")
        << movie << b << QStringLiteral("\0b") << false << true;
    QTest::newRow("control character in the name, plain file")
        << movie << QStringLiteral("\u0001B") << b << false << true;
    QTest::newRow("empty name, plain file") << movie << QString() << b << false << true;
    QTest::newRow("empty text, plain file") << movie << b << QString() << false << true;
}

void TestCatalogueStore::failedMoveChangesNothing() {
    QFETCH(QString, target);
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(bool, readOnlySource);
    QFETCH(bool, plainFile);
    TestEnv env;
    const QString path = catalogue(env);
    plainFile ? createPlainCatalogue(path) : CreateCatalogue(path);
    CatalogueHandle db = OpenCatalogue(path);
    for (const char* n : {"A", "B", "C"})
        AppendEntry(db, QStringLiteral("Games"), QString::fromUtf8(n), QStringLiteral("t"));
    AppendEntry(db, QStringLiteral("Movie"), QStringLiteral("Old"), QStringLiteral("o"));
    const QStringList games = rows(path, QStringLiteral("Games"));
    const QStringList movies = rows(path, QStringLiteral("Movie"));

    // Both tables have been looked up before, so a refused move meets their name indexes.
    QCOMPARE(found(db, QStringLiteral("Movie"), name).size(), 0);
    EntryCursor source;
    if (readOnlySource) {
        // The read-only cursor is moved to the second row, 'B', so both kinds of source stand on
        // the same row.
        source = ReadCategory(db, QStringLiteral("Games"));
        source.MoveNext();
    } else {
        source = FindEntry(db, QStringLiteral("Games"), QStringLiteral("B"));
    }
    // Whatever the refusal, both tables keep exactly the rows they had, compared line by line.
    QVERIFY(!errorOf([&] { MoveEntry(source, target, name, text); }).isEmpty());
    QCOMPARE(rows(path, QStringLiteral("Games")), games);
    QCOMPARE(rows(path, QStringLiteral("Movie")), movies);
    // The source still stands on its row, and the connection is usable again.
    QCOMPARE(source.Field(N), QStringLiteral("B"));
    // Lookups after the refusal still find 'B' in Games and nothing new in Movie, so a half-done
    // move left no trace in what the store knows of the names.
    QCOMPARE(found(db, QStringLiteral("Games"), QStringLiteral("b")), QStringList{"B|t"});
    QCOMPARE(found(db, QStringLiteral("Movie"), name).size(), 0);
    // A new append succeeds, showing that no transaction was left open on the connection.
    AppendEntry(db, QStringLiteral("Movie"), QStringLiteral("New"), QStringLiteral("n"));
    QCOMPARE(rows(path, QStringLiteral("Movie")).size(), 2);
}

void TestCatalogueStore::badFileIsReportedAndUntouched_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("expected"); // a part of the description

    QTest::newRow("random bytes") << "random"
                                  << "file is not a database";
    QTest::newRow("truncated catalogue") << "truncated"
                                         << "malformed";
    QTest::newRow("text file") << "text"
                               << "file is not a database";
    // An empty file opens as an empty SQLite database, so the failure is the store's own check of
    // the tables, and the first one it reports missing is Games.
    QTest::newRow("empty file") << "empty"
                                << "нет таблицы Games";
    QTest::newRow("missing table") << "missing"
                                   << "нет таблицы Movie";
    // A table without Ref is reported by naming the table.
    QTest::newRow("table without Ref") << "column"
                                       << "Other";
    // A folder at the path cannot be opened as a catalogue.
    QTest::newRow("folder") << "folder"
                            << "unable to open";
}

void TestCatalogueStore::badFileIsReportedAndUntouched() {
    QFETCH(QString, kind);
    QFETCH(QString, expected);
    TestEnv env;
    const QString path = catalogue(env);

    if (kind == QLatin1String("random")) {
        // 8192 random bytes stand for a file of some other format.
        QByteArray bytes(8192, Qt::Uninitialized);
        for (char& c : bytes)
            c = char(QRandomGenerator::global()->bounded(256));
        env.writeBytes(QStringLiteral("Vantrelic.dat"), bytes);
    } else if (kind == QLatin1String("truncated")) {
        CreateCatalogue(path);
        CatalogueHandle db = OpenCatalogue(path);
        // 300 rows of 200-letter texts fill many pages, so cutting the file to half its size
        // leaves it pointing to pages that are gone.
        for (int i = 0; i < 300; ++i)
            AppendEntry(db, QStringLiteral("Other"), QStringLiteral("Entry %1").arg(i),
                        QString(200, QLatin1Char('x')));
        // The handle is released so the connection is closed before the file is cut.
        db.release();
        QFile f(path);
        QVERIFY(f.resize(f.size() / 2));
    } else if (kind == QLatin1String("text")) {
        env.writeAnsi(QStringLiteral("Vantrelic.dat"),
                      QStringLiteral("[Main]\nSplashScreen=1\nЯзык=Русский\n"));
    } else if (kind == QLatin1String("empty")) {
        env.writeBytes(QStringLiteral("Vantrelic.dat"), QByteArray());
    } else if (kind == QLatin1String("missing")) {
        CreateCatalogue(path);
        rawExec(path, "DROP TABLE Movie");
    } else if (kind == QLatin1String("column")) {
        CreateCatalogue(path);
        rawExec(path, "DROP TABLE Other; CREATE TABLE Other (Name TEXT)");
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(path));
    }

    QFileInfo info(path);
    // The modification time is set three days back, so an open that touched the file, even without
    // changing its bytes, would leave a newer time.
    if (info.isFile()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(QDateTime::currentDateTimeUtc().addDays(-3),
                              QFileDevice::FileModificationTime));
    }
    const QByteArray bytes = env.readBytes(QStringLiteral("Vantrelic.dat"));
    const QDateTime mtime = QFileInfo(path).lastModified();
    // Bytes, time and folder listing are taken just before the open, so the checks below show the
    // failed open changed nothing, created nothing beside the file and did not touch its time.
    const QStringList listing = folderListing(env.dir());

    const QString error = errorOf([&] { OpenCatalogue(path); });
    // The expected part is matched without regard to letter case.
    QVERIFY2(error.contains(expected, Qt::CaseInsensitive), qPrintable(error));

    QCOMPARE(env.readBytes(QStringLiteral("Vantrelic.dat")), bytes);
    QCOMPARE(QFileInfo(path).lastModified(), mtime);
    QCOMPARE(folderListing(env.dir()), listing);
}

void TestCatalogueStore::createNeverReplaces() {
    TestEnv env;
    const QString path = catalogue(env);

    // A missing file is an error for opening, never a new empty catalogue.
    QVERIFY(!errorOf([&] { OpenCatalogue(path); }).isEmpty());
    QVERIFY(!QFileInfo::exists(path));

    CreateCatalogue(path);
    AppendEntry(OpenCatalogue(path), QStringLiteral("Games"), QStringLiteral("Kept"),
                QStringLiteral("k"));
    // CreateCatalogue on an existing catalogue fails and leaves its row where it was.
    QVERIFY(!errorOf([&] { CreateCatalogue(path); }).isEmpty());
    QCOMPARE(rows(path, QStringLiteral("Games")), QStringList{QStringLiteral("Kept|k")});

    const QString other = env.path(QStringLiteral("other.dat"));
    // A file that is not a catalogue is not replaced either; its bytes and the folder listing stay
    // as they were.
    env.writeBytes(QStringLiteral("other.dat"), "not mine");
    QVERIFY(!errorOf([&] { CreateCatalogue(other); }).isEmpty());
    QCOMPARE(env.readBytes(QStringLiteral("other.dat")), QByteArray("not mine"));
    QCOMPARE(folderListing(env.dir()),
             QStringList({QStringLiteral("Vantrelic.dat"), QStringLiteral("other.dat")}));
}

void TestCatalogueStore::createInUnwritableFolder_data() {
    QTest::addColumn<QString>("relative");
    QTest::newRow("missing folder") << "missing/Vantrelic.dat";
    // The test makes 'app' a file, so this path has a file where a folder must be.
    QTest::newRow("parent is a file") << "app/Vantrelic.dat";
}

void TestCatalogueStore::createInUnwritableFolder() {
    QFETCH(QString, relative);
    TestEnv env;
    env.writeBytes(QStringLiteral("app"), "a file, not a folder");
    const QStringList listing = folderListing(env.dir());

    // Both failures must begin with the store's description of a failed creation and leave the
    // folder and the 'app' file as they were.
    const QString error = errorOf([&] { CreateCatalogue(env.path(relative)); });
    QVERIFY2(error.startsWith(QStringLiteral("Не удалось создать файл")), qPrintable(error));
    QCOMPARE(folderListing(env.dir()), listing);
    QCOMPARE(env.readBytes(QStringLiteral("app")), QByteArray("a file, not a folder"));
}

void TestCatalogueStore::failuresAreDescribedInRussian_data() {
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("words");  // the beginning of the description
    QTest::addColumn<QString>("sqlite"); // SQLite's own text after them
    // The CatalogueError::Kind each failure must carry, stored and compared as int.
    QTest::addColumn<int>("kind");

    using Kind = CatalogueError::Kind;
    // Each row holds how to make the failure, the beginning of the description, a part of SQLite's
    // own wording that must follow, and the kind.
    QTest::newRow("file held by another program") << "locked"
                                                  << "Файл каталога занят другой программой"
                                                  << "(database is locked)" << int(Kind::Busy);
    // A file of 'x' bytes is refused as not a catalogue; the row checks the start of the
    // description and the store's own words after it.
    QTest::newRow("not a database") << "garbage"
                                    << "Файл "
                                    << "не является базой Vantrelic" << int(Kind::NotCatalogue);
    QTest::newRow("missing file") << "missing"
                                  << "Не удалось открыть файл каталога"
                                  << "(unable to open database file)" << int(Kind::NoAccess);
    // A CHECK constraint put on the table by another tool refuses the row, and the store reports
    // this as Kind::Other.
    QTest::newRow("another tool's constraint") << "constraint"
                                               << "Файл каталога"
                                               << "не принял запись" << int(Kind::Other);
}

// What the user reads first is what happened and what to do, in Russian; SQLite's words only
// follow.
void TestCatalogueStore::failuresAreDescribedInRussian() {
    QFETCH(QString, setup);
    QFETCH(QString, words);
    QFETCH(QString, sqlite);
    QFETCH(int, kind);
    TestEnv env;
    const QString path = catalogue(env);
    const QString t = QStringLiteral("Games");
    // fail holds the call that must throw; each setup prepares the file first.
    std::function<void()> fail;
    // The other connection lives in a unique_ptr so it stays open, holding its lock, until after
    // fail() has run.
    std::unique_ptr<RawConnection> other;
    CatalogueHandle db;
    if (setup == QLatin1String("locked")) {
        CreateCatalogue(path);
        db = OpenCatalogue(path);
        other = std::make_unique<RawConnection>(path);
        // BEGIN EXCLUSIVE on another connection takes the file's exclusive lock, so the store
        // cannot write and must report the file as busy.
        QCOMPARE(other->run(QStringLiteral("BEGIN EXCLUSIVE")), QStringList());
        fail = [&] { AppendEntry(db, t, QStringLiteral("Doom"), QStringLiteral("d")); };
    } else if (setup == QLatin1String("garbage")) {
        env.writeBytes(QStringLiteral("Vantrelic.dat"), QByteArray(4096, 'x'));
        fail = [&] { OpenCatalogue(path); };
    } else if (setup == QLatin1String("missing")) {
        fail = [&] { OpenCatalogue(path); };
    } else {
        createPlainCatalogue(path);
        // The CHECK refuses any name containing '!', a rule the store knows nothing of, so the
        // name with '!' reaches SQLite and is refused there.
        rawExec(path, "DROP TABLE Games;"
                      "CREATE TABLE Games (Name TEXT CHECK (Name NOT LIKE '%!%'), Ref TEXT)");
        db = OpenCatalogue(path);
        fail = [&] { AppendEntry(db, t, QStringLiteral("Doom!"), QStringLiteral("d")); };
    }

    // QFAIL runs only if fail() returns normally; an exception other than CatalogueError escapes
    // and fails the test.
    try {
        fail();
        QFAIL("no error");
    } catch (const CatalogueError& e) {
        QVERIFY2(e.description().startsWith(words), qPrintable(e.description()));
        QVERIFY2(e.description().contains(sqlite), qPrintable(e.description()));
        QCOMPARE(int(e.kind()), kind);
    }
}

// Whatever is thrown in the middle of a move, the move is undone and the shared connection
// is left with no transaction open: the next write is a write of its own, seen at once by
// everyone else.
void TestCatalogueStore::interruptedMoveIsRolledBack() {
    struct Interrupted {}; // no kind of std::exception, let alone the store's own
    TestEnv env;
    const QString path = catalogue(env);
    CreateCatalogue(path);
    CatalogueHandle db = OpenCatalogue(path);
    AppendEntry(db, QStringLiteral("Games"), QStringLiteral("Doom"), QStringLiteral("d"));
    EntryCursor source = FindEntry(db, QStringLiteral("Games"), QStringLiteral("doom"));
    {
        // Inside this scope the store calls the lambda at its named points; throwing at "move"
        // breaks off MoveEntry in the middle.
        catalogue_detail::FaultInjection inject([](std::string_view point) {
            if (point == "move")
                throw Interrupted{};
        });
        // The exception must reach the test as thrown, not wrapped in a CatalogueError.
        QVERIFY_THROWS_EXCEPTION(Interrupted,
                                 MoveEntry(source, QStringLiteral("Movie"), QStringLiteral("Doom"),
                                           QStringLiteral("d")));
    }
    // This append after the interruption must be committed on its own, which the reads below check
    // from separate connections.
    AppendEntry(db, QStringLiteral("Other"), QStringLiteral("Later"), QStringLiteral("l"));

    // Seen from outside, the source row is still in Games, nothing reached Movie, and the later
    // append is stored.
    QCOMPARE(rawQuery(path, "SELECT Name FROM Games"), QStringList{"Doom"});
    QCOMPARE(rawQuery(path, "SELECT Name FROM Movie"), QStringList());
    QCOMPARE(rawQuery(path, "SELECT Name FROM Other"), QStringList{"Later"});
    RawConnection other(path);
    // BEGIN IMMEDIATE takes a write lock; it succeeds only if the store's connection holds no
    // write transaction left over from the move.
    QCOMPARE(other.run(QStringLiteral("BEGIN IMMEDIATE")), QStringList());
    QCOMPARE(other.run(QStringLiteral("ROLLBACK")), QStringList());
    // The source still stands on its row, and the move goes through when nothing interrupts.
    QCOMPARE(source.Field(N), QStringLiteral("Doom"));
    MoveEntry(source, QStringLiteral("Movie"), QStringLiteral("Doom"), QStringLiteral("d"));
    QCOMPARE(found(db, QStringLiteral("Movie"), QStringLiteral("DOOM")), QStringList{"Doom|d"});
    QCOMPARE(found(db, QStringLiteral("Games"), QStringLiteral("DOOM")), QStringList());
}

void TestCatalogueStore::interruptedCreateLeavesNothing() {
    struct Interrupted {};
    TestEnv env;
    const QString path = catalogue(env);
    {
        // Throwing at "create" stops CreateCatalogue partway; the folder must then be empty, and a
        // later create at the same path must succeed.
        catalogue_detail::FaultInjection inject([](std::string_view point) {
            if (point == "create")
                throw Interrupted{};
        });
        QVERIFY_THROWS_EXCEPTION(Interrupted, CreateCatalogue(path));
    }
    QCOMPARE(folderListing(env.dir()), QStringList());
    CreateCatalogue(path);
    // The later create builds all nine tables.
    QCOMPARE(rawQuery(path, "SELECT count(*) FROM sqlite_master"), QStringList{"9"});
}

// Any tool may store a row under a rowid far above the row count; reading such a table costs
// what its rows cost.
void TestCatalogueStore::hugeRowidInASmallTable() {
    TestEnv env;
    const QString path = catalogue(env);
    CreateCatalogue(path);
    // 9,000,000,000,000,000,000 lies near the top of the 64-bit rowid range, so a read that sized
    // anything by rowid would need far more memory than one row.
    rawExec(path, "INSERT INTO Games (rowid, Name, Ref) VALUES (9000000000000000000, 'Big', 'b')");
    CatalogueHandle db = OpenCatalogue(path);

    // mallinfo2 is the glibc allocator's statistic: uordblks counts bytes in use on the heap and
    // hblkhd bytes in mmap'd blocks, so the change of their sum is what the read allocated.
    const struct mallinfo2 before = mallinfo2();
    EntryCursor rs = ReadCategory(db, QStringLiteral("Games"));
    const struct mallinfo2 after = mallinfo2();
    const qint64 grown =
        qint64(after.uordblks + after.hblkhd) - qint64(before.uordblks + before.hblkhd);
    // Under 4 MiB for a one-row table: the cost follows the rows, not the rowid.
    QVERIFY2(grown < 4 * 1024 * 1024, qPrintable(QString::number(grown)));

    QCOMPARE(rs.RecordCount(), 1);
    QCOMPARE(rs.Field(N), QStringLiteral("Big"));
    QCOMPARE(found(db, QStringLiteral("Games"), QStringLiteral("BIG")), QStringList{"Big|b"});
    // An append after the huge rowid still stores the new row after it in storage order.
    AppendEntry(db, QStringLiteral("Games"), QStringLiteral("Small"), QStringLiteral("s"));
    QCOMPARE(rows(path, QStringLiteral("Games")), QStringList({"Big|b", "Small|s"}));
}

// Two uses of the same SQL at once each get a statement of their own: neither resets,
// rebinds or steps the other's.
void TestCatalogueStore::overlappingUsesOfOneStatement() {
    sqlite3* db = nullptr;
    // An in-memory database is enough: the test is about the statement cache, not the catalogue
    // file.
    QCOMPARE(sqlite3_open(":memory:", &db), SQLITE_OK);
    auto closeDb = qScopeGuard([&] { sqlite3_close(db); });
    QCOMPARE(sqlite3_exec(db, "CREATE TABLE t (x); INSERT INTO t VALUES (1), (2), (3), (4)",
                          nullptr, nullptr, nullptr),
             SQLITE_OK);
    const QByteArray sql = "SELECT x FROM t WHERE x >= ?1 ORDER BY x";
    using catalogue_detail::Statement;
    // The cache hands out Statement objects for an SQL text; a second borrow of the same text
    // while the first is still out must get a statement of its own.
    catalogue_detail::StatementCache cache;
    {
        // outer binds 2 and stands on its first row, 2.
        Statement outer = cache.borrow(db, sql);
        outer.bind(1, sqlite3_int64(2));
        QVERIFY(outer.step());
        QCOMPARE(outer.int64(0), 2);
        {
            // inner binds 1 and steps twice, to 1 and 2; had it shared outer's statement, it would
            // have reset it and changed its binding.
            Statement inner = cache.borrow(db, sql);
            inner.bind(1, sqlite3_int64(1));
            QVERIFY(inner.step());
            QCOMPARE(inner.int64(0), 1);
            QVERIFY(inner.step());
            QCOMPARE(inner.int64(0), 2);
        }
        // outer goes on from where it stopped, to 3, so inner neither reset nor stepped it.
        QVERIFY(outer.step());
        QCOMPARE(outer.int64(0), 3);
    }
    // Given back, the statement serves the next use afresh.
    Statement again = cache.borrow(db, sql);
    // The new borrow is bound anew to 4 and yields 4 and then the end, so no earlier binding or
    // position carries over.
    again.bind(1, sqlite3_int64(4));
    QVERIFY(again.step());
    QCOMPARE(again.int64(0), 4);
    QVERIFY(!again.step());
}

// QTEST_MAIN provides main() for this test class and the moc include supplies the Q_OBJECT code;
// the two functions defined below are declared in the class, so their place in the file does not
// matter.
QTEST_MAIN(TestCatalogueStore)
#include "test_catalogue_store.moc"

// A category as large as the environment asks (VANTRELIC_AGREEMENT_ROWS=1000000 runs it on a
// million rows, outside the suite; 50,000 by default, enough for the read's two halves and the
// sort's two-letter buckets): the rows read, the list's order, and every lookup agree with
// SQLite ordering and matching by the name rule itself.
void TestCatalogueStore::largeCategoryAgreesWithSql() {
    // A positive value of the environment variable sets the row count; zero, a negative value, a
    // non-number or no variable gives the default 50,000.
    const int count = qEnvironmentVariableIntValue("VANTRELIC_AGREEMENT_ROWS") > 0
                          ? qEnvironmentVariableIntValue("VANTRELIC_AGREEMENT_ROWS")
                          : 50000;
    TestEnv env;
    const QString path = catalogue(env);
    CreateCatalogue(path);
    // A raw connection of the test's own writes the rows and computes the reference answers.
    sqlite3* raw = nullptr;
    QCOMPARE(
        sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, SQLITE_OPEN_READWRITE, nullptr),
        SQLITE_OK);
    auto closeRaw = qScopeGuard([&] { sqlite3_close(raw); });
    // The collation here calls NameRule::compareUtf8, so SQLite sorts and matches by the same rule
    // the list and lookups are meant to follow.
    sqlite3_create_collation(raw, "VT_NOCASE", SQLITE_UTF8, nullptr,
                             [](void*, int la, const void* a, int lb, const void* b) {
                                 return NameRule::compareUtf8(static_cast<const char*>(a), la,
                                                              static_cast<const char*>(b), lb);
                             });
    auto exec = [&](const char* sql) {
        char* message = nullptr;
        const int rc = sqlite3_exec(raw, sql, nullptr, nullptr, &message);
        const QString text = QString::fromUtf8(message ? message : "");
        sqlite3_free(message);
        QVERIFY2(rc == SQLITE_OK, qPrintable(text));
    };

    // Series that share long beginnings, letters that fold, and some plain noise.
    const QStringList stems = {"Need for Speed ", "NEED FOR SPEED ",
                               "Ёжик в тумане ",  "ежик в тумане ",
                               "\u212Aelvin ",    "Kelvin ",
                               "ΣΟΦΟΣ ",          "σοφος ",
                               "\U00010400 ",     "\U00010428 ",
                               "Сапёр ",          "Сапер ",
                               "Half-Life",       ""};
    // Added letters mix Latin and Cyrillic of both cases with digits, blanks, ß and σ, so endings
    // too may fold or not.
    const QString letters = QStringLiteral("abzABZ09 -аяёЁЕжЖßσ");
    QRandomGenerator rng(9001);
    // All inserts go into one transaction, so tens of thousands of rows are written in one commit.
    exec("BEGIN");
    {
        sqlite3_stmt* st = nullptr;
        QCOMPARE(sqlite3_prepare_v2(raw, "INSERT INTO Games (Name, Ref) VALUES (?1, 'r')", -1, &st,
                                    nullptr),
                 SQLITE_OK);
        for (int i = 0; i < count; ++i) {
            // Each name is a random stem, then zero to three random letters, then, half the time,
            // a random number below count.
            QString name = stems.at(int(rng.bounded(int(stems.size()))));
            for (int k = int(rng.bounded(4)); k > 0; --k)
                name += letters.at(int(rng.bounded(int(letters.size()))));
            if (rng.bounded(2))
                name += QString::number(rng.bounded(count));
            // An empty stem with nothing added would give an empty name, which the store refuses,
            // so it becomes 'x'.
            if (name.isEmpty())
                name = QStringLiteral("x");
            const QByteArray utf8 = name.toUtf8();
            sqlite3_bind_text(st, 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
            QCOMPARE(sqlite3_step(st), SQLITE_DONE);
            // The statement is reset for the next row, and the next bind replaces the text.
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
    }
    // Deleting every 97th rowid leaves gaps, so a rowid and a position differ, and the rowids
    // known to be missing are tested at the end.
    exec("DELETE FROM Games WHERE rowid % 97 = 0");
    exec("COMMIT");
    // The reference for lookups: SQLite's own index under the name rule, outside the file.
    exec("CREATE TEMP TABLE ref AS SELECT rowid AS r, Name FROM Games");
    // The index on (Name under the rule, r) gives SQLite's sort with equal names in rowid order.
    exec("CREATE INDEX temp.ref_name ON ref (Name COLLATE VT_NOCASE, r)");
    // Runs a query with an optional bound text and returns pairs of its first column as int64 and
    // its second as text; a prepare error gives an empty list.
    auto column = [&](const QByteArray& sql, const QString& bound = QString()) {
        QList<QPair<qint64, QString>> out;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(raw, sql.constData(), -1, &st, nullptr) != SQLITE_OK)
            return out;
        const QByteArray utf8 = bound.toUtf8();
        // A null QString means no parameter, while an empty one is still bound.
        if (!bound.isNull())
            sqlite3_bind_text(st, 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        while (sqlite3_step(st) == SQLITE_ROW)
            out.append({sqlite3_column_int64(st, 0),
                        QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)),
                                          sqlite3_column_bytes(st, 1))});
        sqlite3_finalize(st);
        return out;
    };

    // The read: every row, in rowid order.
    CatalogueHandle db = OpenCatalogue(path);
    // PackedRows gives the cursor's rows as a shared, read-only list of rowid and name pairs.
    const std::shared_ptr<const PackedNames> read = ReadCategory(db, "Games").PackedRows();
    const auto stored = column("SELECT rowid, Name FROM Games ORDER BY rowid");
    // The row count first, then each row's rowid and name, stopping at the first mismatch with a
    // message naming the stored rowid.
    QCOMPARE(read->size(), std::size_t(stored.size()));
    for (qsizetype i = 0; i < stored.size(); ++i) {
        if (read->row(std::size_t(i)) != stored[i].first ||
            read->name(std::size_t(i)) != stored[i].second)
            QFAIL(qPrintable(QStringLiteral("row %1 read as %2 %3")
                                 .arg(stored[i].first)
                                 .arg(read->row(std::size_t(i)))
                                 .arg(read->name(std::size_t(i)))));
    }

    // The list's order: SQLite's sort by the name rule, equal names in storage order.
    CategoryListModel list;
    // setNames builds the list from the shared read; its order is compared with SQLite's sort of
    // the reference table row by row.
    list.setNames(read);
    const auto sorted = column("SELECT r, Name FROM ref ORDER BY Name COLLATE VT_NOCASE, r");
    QCOMPARE(list.count(), int(sorted.size()));
    for (int row = 0; row < list.count(); ++row) {
        if (list.rowId(row) != sorted[row].first)
            QFAIL(qPrintable(QStringLiteral("list row %1 holds %2, SQLite sorts %3 there")
                                 .arg(row)
                                 .arg(list.name(row), sorted[row].second)));
    }

    // Lookups of names that are there, in other letter case, and that are not.
    const QStringList shown = list.names();
    // 200 rounds, each checking a lookup, a prefix search and the way from a rowid back to its
    // name.
    for (int q = 0; q < 200; ++q) {
        const QString& some = shown.at(int(rng.bounded(int(shown.size()))));
        // One query in three is a shown name in upper case, one the name as shown, and one the
        // name with 'ъ' added.
        QString name = q % 3 == 0 ? some.toUpper() : q % 3 == 1 ? some : some + QStringLiteral("ъ");
        const auto matches =
            column("SELECT r, Name FROM ref WHERE Name = ?1 COLLATE VT_NOCASE ORDER BY r", name);
        // contains must agree with whether SQLite finds any match.
        QCOMPARE(list.contains(name), !matches.isEmpty());
        QList<qint64> expected, found;
        for (const auto& m : matches)
            expected << m.first;
        // FindEntry's rowids must equal SQLite's matches, in rowid order.
        for (EntryCursor rs = FindEntry(db, "Games", name); !rs.atEnd(); rs.MoveNext())
            found << rs.RowId();
        QCOMPARE(found, expected);
        // The search: the first name in list order that begins with the text.
        const QString text = some.left(1 + int(rng.bounded(int(some.size()))));
        int first = -1;
        // The expected answer walks the shown names in list order and takes the first that
        // NameRule::startsWith accepts, or -1 when none does.
        for (int row = 0; row < shown.size() && first < 0; ++row)
            if (NameRule::startsWith(shown.at(row), text))
                first = row;
        QCOMPARE(list.findFirstWithPrefix(text), first);
        // The entry view's way back from a row to its name.
        const qint64 row = sorted.at(int(rng.bounded(int(sorted.size())))).first;
        QString listed;
        QVERIFY(list.nameOfRow(row, &listed));
        QCOMPARE(listed, read->name(std::size_t(read->indexOfRow(row))));
        QCOMPARE(list.rowId(list.rowOf(row)), row);
        // 97 times a positive number is a rowid deleted above or one past the rows written, so
        // nameOfRow must report it absent.
        QVERIFY(!list.nameOfRow(97 * (1 + qint64(rng.bounded(count / 97 + 1))), nullptr));
    }
}

void TestCatalogueStore::scanReadsEveryRowInOrder_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QByteArray>("rows"); // the rowids and names, as SQL values
    QTest::addColumn<bool>("halved");     // read in two halves
    QTest::addColumn<bool>("helped");     // the upper half as the helper read it
    // The rows hold a NULL name, an integer name, two equal names, a negative rowid and wide gaps,
    // so the read must keep each as stored and order them by rowid.
    const QByteArray some = "(3, 'Doom'), (4, NULL), (5, 7), (60000, 'Ёжик'), (60001, 'Ёжик'),"
                            " (90000, 'z'), (-2, 'Минус')";
    // Each row holds how the source is set up, the rows to store, whether the read must be split
    // in halves and whether a helper reads the upper half.
    QTest::newRow("in two halves") << "halves" << some << true << true;
    // With the device number zeroed, the source does not match the file, and the read runs in one
    // piece, alone.
    QTest::newRow("the file not known: alone") << "unknown" << some << false << false;
    // With the source's path pointing at another file, the read is still halved, but the helper
    // does not take the upper half.
    QTest::newRow("another file at the path: the rest alone")
        << "replaced" << some << true << false;
    // A file in WAL mode is read in one piece, alone.
    QTest::newRow("WAL mode: alone") << "wal" << some << false << false;
    // Any SQLite tool can store these; the distance between them is past the signed range.
    QTest::newRow("rowids at both ends of the range")
        << "halves" << QByteArray("(-9000000000000000000, 'Низ'), (9000000000000000000, 'Верх')")
        << true << true;
    QTest::newRow("the very ends, alone")
        << "unknown"
        << QByteArray("(-9223372036854775808, 'Min'), (9223372036854775807, 'Max'), (0, 'Zero')")
        << false << false;
    // 1000 rows at steps of 18446744073709551, about 2^64 / 1000, plus both extreme rowids, so the
    // rows spread over the whole signed range; 500 steps reach 9,223,372,036,854,775,500, still
    // below the largest qint64.
    QByteArray sparse = "(-9223372036854775808, 'Min'), (9223372036854775807, 'Max')";
    for (qint64 i = -500; i < 500; ++i)
        sparse += ", (" + QByteArray::number(i * 18446744073709551LL) + ", 'n" +
                  QByteArray::number(i) + "')";
    QTest::newRow("sparse across the whole range") << "halves" << sparse << true << true;
}

// The names a list starts from: every row, in rowid order, with its rowid, whether the read
// is shared with a helper or not. The rows lie far apart, so the table is read in halves
// (unless it may not be), and no commit can come between the halves.
void TestCatalogueStore::scanReadsEveryRowInOrder() {
    QFETCH(QString, how);
    QFETCH(QByteArray, rows);
    QFETCH(bool, halved);
    QFETCH(bool, helped);
    TestEnv env;
    const QString path = catalogue(env);
    // A plain file lets the test store chosen rowids and NULL or integer names directly.
    createPlainCatalogue(path);
    rawExec(path, ("INSERT INTO Games (rowid, Name) VALUES " + rows).constData());
    // WAL is switched on through a connection of its own before the scan's connection opens.
    if (how == QLatin1String("wal"))
        rawExec(path, "PRAGMA journal_mode = WAL");
    const QString other = env.path(QStringLiteral("Other.dat"));
    // A second catalogue with a row of its own; a read of the wrong file would show it as an extra
    // row.
    createPlainCatalogue(other);
    rawExec(other, "INSERT INTO Games (rowid, Name, Ref) VALUES (70000, 'Чужой', 'x')");

    sqlite3* db = nullptr;
    QCOMPARE(
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr),
        SQLITE_OK);
    auto closeDb = qScopeGuard([&] { sqlite3_close(db); });
    // stat gives the file's device and inode numbers, which go into the Source beside the path.
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
    // The table name is passed already quoted as an SQL identifier.
    NameScan::Source source{db, path, st.st_dev, st.st_ino, QByteArray("\"Games\""), 1};
    if (how == QLatin1String("unknown"))
        source.device = 0;
    if (how == QLatin1String("replaced"))
        source.path = other;

    // Between the halves another program tries to commit a row: the read lock keeps it out.
    int commitTried = SQLITE_OK;
    int between = 0;
    // The scan calls this hook between its two halves; here it counts the call, opens a new
    // connection and tries to insert a row with rowid 1.
    NameScan::g_betweenHalves = [&] {
        ++between;
        sqlite3* writer = nullptr;
        sqlite3_open_v2(QFile::encodeName(path).constData(), &writer, SQLITE_OPEN_READWRITE,
                        nullptr);
        // The new connection has no busy timeout, so sqlite3_exec returns at once; while the
        // scan's read is open, its commit must fail.
        commitTried =
            sqlite3_exec(writer, "INSERT INTO Games (rowid, Name) VALUES (1, 'Вклинился')", nullptr,
                         nullptr, nullptr);
        sqlite3_close(writer);
    };
    // The hook is cleared when the test leaves, whatever the outcome, so later tests run without
    // it.
    auto noHook = qScopeGuard([] { NameScan::g_betweenHalves = nullptr; });
    // The counters are global and grow over the run, so only their change during this read is
    // checked.
    const int halvesBefore = NameScan::g_halvedReads;
    const int helpedBefore = NameScan::g_helperHalves;

    // The expected rows are read before the scan through SQLite alone, in rowid order, as
    // "rowid|name".
    const QStringList expected = rawQuery(path, "SELECT rowid, Name FROM Games ORDER BY rowid");
    const PackedNames read = NameScan::read(source);
    QStringList got;
    for (std::size_t i = 0; i < read.size(); ++i)
        got << QString::number(read.row(i)) + QLatin1Char('|') + read.name(i);
    QCOMPARE(got, expected);
    // The read leaves no transaction open.
    QVERIFY(sqlite3_get_autocommit(db));

    // One halved read and one helper half when the row says so, none otherwise, and the hook runs
    // once for each halved read.
    QCOMPARE(NameScan::g_halvedReads - halvesBefore, halved ? 1 : 0);
    QCOMPARE(NameScan::g_helperHalves - helpedBefore, helped ? 1 : 0);
    QCOMPARE(between, halved ? 1 : 0);
    if (halved) {
        // Extended result codes keep the primary code in the low 8 bits, so masking with 0xFF
        // matches SQLITE_BUSY and any of its extended forms.
        QCOMPARE(commitTried & 0xFF, SQLITE_BUSY);
        // No row with rowid 1 reached the file: the refused commit left nothing.
        QCOMPARE(rawQuery(path, "SELECT count(*) FROM Games WHERE rowid = 1"), QStringList{"0"});
    }
}
