// The current category without any window: loading, the entry view's lookup, adding,
// renaming, deleting, moving and the update merge, each on the exact row of its item, and
// what each tells its listeners.

#include "base/catalogue/CatalogueCheck.h"
#include "base/catalogue/CatalogueStore.h"
#include "base/catalogue/CatalogueStoreDetail.h"
#include "base/catalogue/CategoryListModel.h"
#include "base/catalogue/CurrentCategory.h"
#include "support/BaseTestEnv.h"
#include "support/CatalogueFixture.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>

#include <sqlite3.h>

#include <new>

namespace {

using Status = CategoryResult::Status;

const QString kPrograms = QStringLiteral("Programs");
const QString kGames = QStringLiteral("Games");

// A catalogue holding the rows, and the category loaded on "Programs" with a model tester on
// its list and a spy on each of its signals.
struct Category {
    explicit Category(const Rows& programs, const Rows& games = {}) {
        CreateCatalogue(catalogue());
        fill(kPrograms, programs);
        fill(kGames, games);
        QVERIFY(c.load(kPrograms));
        reloaded.clear();
    }

    // The stored row of the listed item with exactly this name.
    qint64 rowOf(const QString& name) const {
        const QStringList shown = c.list()->names();
        const int listRow = int(shown.indexOf(name));
        return listRow < 0 ? -1 : c.list()->rowId(listRow);
    }
    QStringList shown() const { return c.list()->names(); }

    CurrentCategory c;
    QAbstractItemModelTester tester{c.list(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest};
    QSignalSpy reloaded{&c, &CurrentCategory::reloaded};
    QSignalSpy loadFailed{&c, &CurrentCategory::loadFailed};
    QSignalSpy entryAdded{&c, &CurrentCategory::entryAdded};
    QSignalSpy entriesAdded{&c, &CurrentCategory::entriesAdded};
    QSignalSpy entryRemoved{&c, &CurrentCategory::entryRemoved};

    int changes() const {
        return int(reloaded.size() + entryAdded.size() + entriesAdded.size() + entryRemoved.size());
    }
};

// Two entries whose names differ only in letter case, as edits, moves and other tools make.
Rows casePair() {
    return {{QStringLiteral("Doom"), QStringLiteral("текст Doom")},
            {QStringLiteral("Quake"), QStringLiteral("текст Quake")},
            {QStringLiteral("doom"), QStringLiteral("текст doom")}};
}

// Runs SQL on the catalogue as any SQLite tool would.
void sql(const QByteArray& statements) {
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(catalogue()).constData(), &db), SQLITE_OK);
    char* err = nullptr;
    const int rc = sqlite3_exec(db, statements.constData(), nullptr, nullptr, &err);
    const QString message = QString::fromUtf8(err ? err : "");
    sqlite3_free(err);
    sqlite3_close(db);
    QVERIFY2(rc == SQLITE_OK, qPrintable(message));
}

qint64 sqlNumber(const QByteArray& query) {
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(catalogue()).constData(), &db);
    sqlite3_stmt* st = nullptr;
    qint64 value = -1;
    if (sqlite3_prepare_v2(db, query.constData(), -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        value = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return value;
}

} // namespace

class TestCurrentCategory : public QObject {
    Q_OBJECT

private slots:
    void loadListsNamesWithTheirRows();
    void loadFailure_data();
    void loadFailure();
    void loadTakesAnyRowids_data();
    void loadTakesAnyRowids();
    void damagedFileRefusesWrites_data();
    void damagedFileRefusesWrites();
    void writeDuringTheCheckIsNotKeptWaiting();
    void viewReadsTheRowsOwnText();
    void addAppendsLastAndTellsOnce();
    void addRefuses_data();
    void addRefuses();
    void commandsHitTheRowNotTheName_data();
    void commandsHitTheRowNotTheName();
    void goneOrUnlistedRowsAreNotFound_data();
    void goneOrUnlistedRowsAreNotFound();
    void renameLeavesTheListToTheReload();
    void refusedMoveChangesNothing();
    void appendManySortsInAndTellsOnce();
    void appendManyIsAllOrNothing_data();
    void appendManyIsAllOrNothing();
    void containsIgnoresLetterCaseOnly_data();
    void containsIgnoresLetterCaseOnly();
};

void TestCurrentCategory::loadListsNamesWithTheirRows() {
    BaseTestEnv env;
    Category k(named({QStringLiteral("b"), QStringLiteral("A"), QStringLiteral("c")}),
               named({QStringLiteral("Doom")}));
    QCOMPARE(k.c.table(), kPrograms);
    QCOMPARE(k.shown(),
             (QStringList{QStringLiteral("A"), QStringLiteral("b"), QStringLiteral("c")}));
    // Each item carries the row its name came from.
    CatalogueHandle db = OpenCatalogue(catalogue());
    for (int i = 0; i < k.c.list()->count(); ++i) {
        EntryCursor at = FindEntryAt(db, kPrograms, k.c.list()->rowId(i));
        QVERIFY(!at.atEnd());
        QCOMPARE(at.Field(QStringLiteral("Name")), k.c.list()->name(i));
    }
    // The read cursor is left past its last row, as walking it would leave it.
    QVERIFY(k.c.MainDb.isOpen());
    QVERIFY(k.c.MainRs.isOpen());
    QVERIFY(k.c.MainRs.atEnd());

    // Each load is one reset of the list and one report.
    QCOMPARE(k.c.load(kGames).status, Status::Ok);
    QCOMPARE(k.reloaded.size(), 1);
    QCOMPARE(k.shown(), QStringList{QStringLiteral("Doom")});
    QCOMPARE(k.c.reload().status, Status::Ok);
    QCOMPARE(k.reloaded.size(), 2);
    QCOMPARE(k.c.table(), kGames);
    QVERIFY(k.loadFailed.isEmpty());
}

void TestCurrentCategory::loadFailure_data() {
    QTest::addColumn<QByteArray>("file"); // what lies where the catalogue should be
    QTest::addColumn<QString>("table");
    QTest::addColumn<QByteArray>("noMemory"); // the step of the load where memory runs out
    QTest::newRow("no file") << QByteArray() << kPrograms << QByteArray();
    QTest::newRow("not a catalogue") << QByteArray(3000, 'x') << kPrograms << QByteArray();
    QTest::newRow("no such category")
        << QByteArray("catalogue") << QStringLiteral("Nowhere") << QByteArray();
    // Reported like a damaged file, never an end of the program.
    QTest::newRow("no memory for the read")
        << QByteArray("catalogue") << kPrograms << QByteArray("read");
    QTest::newRow("no memory for the sort")
        << QByteArray("catalogue") << kPrograms << QByteArray("sort");
}

void TestCurrentCategory::loadFailure() {
    QFETCH(QByteArray, file);
    QFETCH(QString, table);
    QFETCH(QByteArray, noMemory);
    BaseTestEnv env;
    if (file == "catalogue") {
        CreateCatalogue(catalogue());
        fill(kPrograms, named({QStringLiteral("Doom")}));
    }
    catalogue_detail::FaultInjection inject([&](std::string_view point) {
        if (!noMemory.isEmpty() && point == noMemory.toStdString())
            throw std::bad_alloc();
    });
    if (!file.isEmpty() && file != "catalogue")
        env.writeBytes(QStringLiteral("Vantrelic.dat"), file);
    CurrentCategory c;
    QAbstractItemModelTester tester(c.list(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy reloaded(&c, &CurrentCategory::reloaded);
    QSignalSpy failed(&c, &CurrentCategory::loadFailed);

    const CategoryResult r = c.load(table);
    QCOMPARE(r.status, Status::StoreFailed);
    QVERIFY(!r.description.isEmpty());
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.first().first().toString(), r.description);
    QVERIFY(reloaded.isEmpty());
    QCOMPARE(c.list()->count(), 0);
    // A file that is no catalogue stays as it was.
    if (file.size() == 3000)
        QCOMPARE(env.readBytes(QStringLiteral("Vantrelic.dat")), file);
    if (!noMemory.isEmpty())
        QVERIFY2(r.description.contains(QStringLiteral("повреждён")), qPrintable(r.description));
}

void TestCurrentCategory::loadTakesAnyRowids_data() {
    QTest::addColumn<QByteArray>("rows"); // (rowid, name) as SQL values
    QTest::addColumn<qint64>("removed");  // the row deleted after the load
    QTest::newRow("two rows at both ends of the range")
        << QByteArray("(-9000000000000000000, 'Низ'), (9000000000000000000, 'Верх')")
        << qint64(9000000000000000000LL);
    QByteArray sparse = "(-9223372036854775808, 'Min'), (9223372036854775807, 'Max')";
    for (qint64 i = -300; i < 300; ++i)
        sparse += ", (" + QByteArray::number(i * 30744573456182585LL) + ", 'n" +
                  QByteArray::number(i) + "')";
    QTest::newRow("sparse across the whole range") << sparse << qint64(-9223372036854775807LL - 1);
    // Bytes that are no UTF-8 (an overlong form, a surrogate half): the list shows the name as
    // a lookup of the row reads it, so the entry can still be viewed and deleted.
    QTest::newRow("names that are no UTF-8")
        << QByteArray("(5, CAST(X'41C08541' AS TEXT)), (6, CAST(X'EDA080' AS TEXT)), (7, 'B')")
        << qint64(5);
}

// Any SQLite tool can store rows anywhere in the 64-bit range; the list holds them all.
void TestCurrentCategory::loadTakesAnyRowids() {
    QFETCH(QByteArray, rows);
    QFETCH(qint64, removed);
    BaseTestEnv env;
    CreateCatalogue(catalogue());
    sql("INSERT INTO Programs (rowid, Name, Ref) SELECT column1, column2, 'текст' FROM (VALUES " +
        rows + ")");
    CurrentCategory c;
    QAbstractItemModelTester tester(c.list(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(c.load(kPrograms).status, Status::Ok);
    QCOMPARE(qint64(c.list()->count()), sqlNumber("SELECT count(*) FROM Programs"));
    const int listRow = c.list()->rowOf(removed);
    QVERIFY(listRow >= 0);
    QString text;
    QCOMPARE(c.view(removed, &text).status, Status::Ok);
    QCOMPARE(text, QStringLiteral("текст"));
    QCOMPARE(c.remove(removed).status, Status::Ok);
    QCOMPARE(
        sqlNumber("SELECT count(*) FROM Programs WHERE rowid = " + QByteArray::number(removed)), 0);
    QCOMPARE(qint64(c.list()->count()), sqlNumber("SELECT count(*) FROM Programs"));
}

void TestCurrentCategory::damagedFileRefusesWrites_data() {
    QTest::addColumn<bool>("damaged"); // a page of another category overwritten
    QTest::newRow("sound file") << false;
    QTest::newRow("damaged page outside the loaded category") << true;
}

// The whole file is checked behind the list; a damaged file is told once and written no more.
void TestCurrentCategory::damagedFileRefusesWrites() {
    QFETCH(bool, damaged);
    BaseTestEnv env;
    CreateCatalogue(catalogue());
    fill(kPrograms, named({QStringLiteral("Doom"), QStringLiteral("Quake")}));
    sql("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 2000)"
        " INSERT INTO Games (Name, Ref) SELECT 'Игра ' || i, printf('%.300c', 'x') FROM k");
    if (damaged) {
        const qint64 pageSize = sqlNumber("PRAGMA page_size");
        const qint64 root = sqlNumber("SELECT rootpage FROM sqlite_master WHERE name = 'Games'");
        QFile f(catalogue());
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.seek((root - 1) * pageSize));
        f.write(QByteArray(64, '\xEE'));
        f.close();
    }
    CurrentCategory c;
    QSignalSpy told(&c, &CurrentCategory::fileDamaged);
    QCOMPARE(c.load(kPrograms).status, Status::Ok); // the loaded category reads as it is
    c.checkFileInBackground();
    c.checkFileInBackground(); // once a life
    QVERIFY(c.fileCheck());
    QTRY_VERIFY_WITH_TIMEOUT(c.fileCheck()->finished(), 30000);
    QCoreApplication::processEvents();
    QCOMPARE(told.size(), damaged ? 1 : 0);
    if (damaged)
        QVERIFY(told.first().first().toString().contains(QStringLiteral("копию")));

    const qint64 doom = c.list()->rowId(0);
    const qint64 quake = c.list()->rowId(1);
    QList<CategoryResult> writes{c.add(QStringLiteral("New"), QStringLiteral("t"))};
    writes << c.rename(damaged ? doom : writes.first().row, QStringLiteral("New"),
                       QStringLiteral("t2"))
           << c.appendMany({{QStringLiteral("Batch"), QStringLiteral("t")}})
           << c.move(quake, QStringLiteral("Movie"), QStringLiteral("Quake"), QStringLiteral("t"))
           << c.remove(doom);
    for (const CategoryResult& r : writes) {
        QCOMPARE(r.status, damaged ? Status::StoreFailed : Status::Ok);
        if (damaged)
            QVERIFY(!r.description.isEmpty());
    }
    QCOMPARE(rowsOf(kPrograms).size(), damaged ? 2 : 2); // two added, two gone
    QCOMPARE(rowsOf(QStringLiteral("Movie")).size(), damaged ? 0 : 1);
    QCOMPARE(told.size(), damaged ? 1 : 0);
}

// The check's read lock would keep a write waiting past the store's patience: the check lets
// go of the file for the write and reads it again afterwards.
void TestCurrentCategory::writeDuringTheCheckIsNotKeptWaiting() {
    BaseTestEnv env;
    CreateCatalogue(catalogue());
    sql("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 300000)"
        " INSERT INTO Games (Name, Ref) SELECT 'Игра ' || i, printf('%.200c', 'x') FROM k");
    CurrentCategory c;
    QSignalSpy told(&c, &CurrentCategory::fileDamaged);
    QCOMPARE(c.load(kPrograms).status, Status::Ok);
    c.checkFileInBackground();
    QTRY_VERIFY_WITH_TIMEOUT(c.fileCheck()->runs() >= 1, 10000);
    const bool stillReading = !c.fileCheck()->finished();
    QCOMPARE(c.add(QStringLiteral("New"), QStringLiteral("t")).status, Status::Ok);
    QTRY_VERIFY_WITH_TIMEOUT(c.fileCheck()->finished(), 60000);
    // Let go and read again (when the write came while it read).
    if (stillReading)
        QCOMPARE(c.fileCheck()->runs(), 2);
    QCoreApplication::processEvents();
    QVERIFY(told.isEmpty());
}

void TestCurrentCategory::viewReadsTheRowsOwnText() {
    BaseTestEnv env;
    Category k(casePair());
    for (const QString& name : {QStringLiteral("doom"), QStringLiteral("Doom")}) {
        QString text;
        const CategoryResult r = k.c.view(k.rowOf(name), &text);
        QVERIFY(r);
        QCOMPARE(text, QStringLiteral("текст ") + name);
        // The current cursor stands on that row, for the commands that follow.
        QCOMPARE(k.c.MainRs.Field(QStringLiteral("Name")), name);
    }
    QCOMPARE(k.changes(), 0);
}

void TestCurrentCategory::addAppendsLastAndTellsOnce() {
    BaseTestEnv env;
    Category k(named({QStringLiteral("b"), QStringLiteral("a")}));
    for (const QString& name : {QStringLiteral("Яблоко"), QStringLiteral("Aardvark")}) {
        const CategoryResult r = k.c.add(name, QStringLiteral("как найти"));
        QVERIFY(r);
        // Shown last, as typed, carrying its new row.
        const int last = k.c.list()->count() - 1;
        QCOMPARE(k.c.list()->name(last), name);
        QCOMPARE(k.c.list()->rowId(last), r.row);
        QCOMPARE(k.entryAdded.last().first().toInt(), last);
        QString text;
        QVERIFY(k.c.view(r.row, &text));
        QCOMPARE(text, QStringLiteral("как найти"));
    }
    QCOMPARE(k.entryAdded.size(), 2);
    QCOMPARE(k.changes(), 2);
    QCOMPARE(k.shown(), (QStringList{QStringLiteral("a"), QStringLiteral("b"),
                                     QStringLiteral("Яблоко"), QStringLiteral("Aardvark")}));
    QCOMPARE(rowsOf(kPrograms).size(), 4);
}

void TestCurrentCategory::addRefuses_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Status>("status");
    QTest::addColumn<QString>("description");
    const QString empty = QStringLiteral("Поля не могут оставатся пустыми!");
    const QString duplicate = QStringLiteral("Такая запись уже существует!");
    QTest::newRow("empty name") << QString() << "t" << Status::EmptyField << empty;
    QTest::newRow("empty text") << "New" << QString() << Status::EmptyField << empty;
    QTest::newRow("another letter case") << "DOOM"
                                         << "t" << Status::Duplicate << duplicate;
    QTest::newRow("Cyrillic in another case") << "ЁЖИК"
                                              << "t" << Status::Duplicate << duplicate;
    // The store's own rule, whatever words it uses for it.
    QTest::newRow("name the store refuses")
        << QString(51, QLatin1Char('x')) << "t" << Status::StoreFailed << QString();
    // Pasted or sent bytes that SQLite would cut short, or that hide a name: refused as an
    // empty field is.
    const QString control = QStringLiteral("Имя записи не может содержать управляющие символы!");
    const QString nul = QStringLiteral("Текст записи не может содержать нулевой символ!");
    QTest::newRow("NUL in the name")
        << QStringLiteral("\0New") << "t" << Status::EmptyField << control;
    QTest::newRow("escape in the name")
        << QStringLiteral("Ne\x1bw") << "t" << Status::EmptyField << control;
    QTest::newRow("NUL first in the text")
        << "New" << QStringLiteral("\0text") << Status::EmptyField << nul;
}

void TestCurrentCategory::addRefuses() {
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(Status, status);
    QFETCH(QString, description);
    BaseTestEnv env;
    Category k(named({QStringLiteral("Doom"), QStringLiteral("ёжик")}));
    const QStringList before = k.shown();

    const CategoryResult r = k.c.add(name, text);
    QCOMPARE(r.status, status);
    if (description.isEmpty())
        QVERIFY(!r.description.isEmpty());
    else
        QCOMPARE(r.description, description);
    QCOMPARE(rowsOf(kPrograms), named({QStringLiteral("Doom"), QStringLiteral("ёжик")}));
    QCOMPARE(k.shown(), before);
    QCOMPARE(k.changes(), 0);
}

void TestCurrentCategory::commandsHitTheRowNotTheName_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("target"); // which of the pair the command is given
    for (const char* command : {"remove", "move", "rename"})
        for (const char* target : {"doom", "Doom"})
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(command, target)))
                << QString::fromLatin1(command) << QString::fromLatin1(target);
}

void TestCurrentCategory::commandsHitTheRowNotTheName() {
    QFETCH(QString, command);
    QFETCH(QString, target);
    BaseTestEnv env;
    Category k(casePair(), named({QStringLiteral("Tetris")}));
    const QString other =
        target == QLatin1String("doom") ? QStringLiteral("Doom") : QStringLiteral("doom");
    const qint64 row = k.rowOf(target);
    const int listRow = int(k.shown().indexOf(target));
    const QString changed = QStringLiteral("новый текст");

    CategoryResult r;
    if (command == QLatin1String("remove"))
        r = k.c.remove(row);
    else if (command == QLatin1String("move"))
        r = k.c.move(row, kGames, target, changed);
    else
        r = k.c.rename(row, target + QStringLiteral(" II"), changed);
    QVERIFY2(r, qPrintable(r.description));

    // The other entry of that name is untouched, in the file and in the list.
    const Rows stored = rowsOf(kPrograms);
    QVERIFY(stored.contains(qMakePair(other, QStringLiteral("текст ") + other)));
    QVERIFY(stored.contains(qMakePair(QStringLiteral("Quake"), QStringLiteral("текст Quake"))));
    QVERIFY(k.shown().contains(other));
    if (command == QLatin1String("rename")) {
        QCOMPARE(stored.size(), 3);
        QVERIFY(stored.contains(qMakePair(target + QStringLiteral(" II"), changed)));
        // The list waits for the reload its caller asks for.
        QCOMPARE(k.changes(), 0);
        k.c.reload();
        QVERIFY(k.shown().contains(target + QStringLiteral(" II")));
        QVERIFY(!k.shown().contains(target));
        return;
    }
    QCOMPARE(stored.size(), 2);
    QVERIFY(!k.shown().contains(target));
    QCOMPARE(k.entryRemoved.size(), 1);
    QCOMPARE(k.entryRemoved.first().first().toInt(), listRow);
    QCOMPARE(k.changes(), 1);
    if (command == QLatin1String("move")) {
        QCOMPARE(rowsOf(kGames),
                 (Rows{qMakePair(QStringLiteral("Tetris"), QStringLiteral("Текст Tetris")),
                       qMakePair(target, changed)}));
        // The current cursor stands on the moved row, in its new category.
        QCOMPARE(k.c.MainRs.table(), kGames);
        QCOMPARE(k.c.MainRs.RowId(), r.row);
        QCOMPARE(k.c.MainRs.Field(QStringLiteral("Ref")), changed);
    } else {
        QVERIFY(!k.c.MainRs.atEnd()); // deleted through it: it stands on no row
        QVERIFY_THROWS_EXCEPTION(CatalogueError, k.c.MainRs.Field(QStringLiteral("Name")));
    }
}

void TestCurrentCategory::goneOrUnlistedRowsAreNotFound_data() {
    QTest::addColumn<QString>("command");
    for (const char* command : {"view", "remove", "move", "rename"})
        QTest::newRow(command) << QString::fromLatin1(command);
}

void TestCurrentCategory::goneOrUnlistedRowsAreNotFound() {
    QFETCH(QString, command);
    BaseTestEnv env;
    Category k(casePair(), named({QStringLiteral("Tetris")}));
    auto run = [&](qint64 row) {
        QString text;
        if (command == QLatin1String("view"))
            return k.c.view(row, &text);
        if (command == QLatin1String("remove"))
            return k.c.remove(row);
        if (command == QLatin1String("move"))
            return k.c.move(row, kGames, QStringLiteral("x"), QStringLiteral("x"));
        return k.c.rename(row, QStringLiteral("x"), QStringLiteral("x"));
    };

    // Deleted behind the category's back: reported by the listed name, nothing else changes.
    const qint64 row = k.rowOf(QStringLiteral("doom"));
    {
        CatalogueHandle db = OpenCatalogue(catalogue());
        EntryCursor gone = FindEntryAt(db, kPrograms, row);
        DeleteEntry(gone);
    }
    const Rows programs = rowsOf(kPrograms);
    CategoryResult r = run(row);
    QCOMPARE(r.status, Status::NotFound);
    QCOMPARE(r.description, QStringLiteral("Запись doom не найдена! Возможно, она уже удалена."));
    QCOMPARE(rowsOf(kPrograms), programs);
    QCOMPARE(rowsOf(kGames), named({QStringLiteral("Tetris")}));
    QCOMPARE(k.shown().size(), 3);
    QCOMPARE(k.changes(), 0);

    // Entries stored since by another program: SQLite hands the first one the freed row
    // number again, and it is not taken for the listed entry; a row the list does not carry
    // is not touched either.
    fill(kPrograms, named({QStringLiteral("Unseen"), QStringLiteral("Later")}));
    CatalogueHandle db = OpenCatalogue(catalogue());
    const QList<qint64> stored = ReadCategory(db, kPrograms).Rows();
    QVERIFY(stored.contains(row));
    const Rows after = rowsOf(kPrograms);
    for (const qint64 other : {row, stored.constLast()}) {
        r = run(other);
        QCOMPARE(r.status, Status::NotFound);
    }
    QCOMPARE(rowsOf(kPrograms), after);
    QCOMPARE(rowsOf(kGames), named({QStringLiteral("Tetris")}));
    QCOMPARE(k.changes(), 0);
}

void TestCurrentCategory::renameLeavesTheListToTheReload() {
    BaseTestEnv env;
    Category k(named({QStringLiteral("Doom"), QStringLiteral("Quake")}));
    // Another entry's name is allowed, and only letter case may change.
    QVERIFY(
        k.c.rename(k.rowOf(QStringLiteral("Quake")), QStringLiteral("Doom"), QStringLiteral("t")));
    QVERIFY(
        k.c.rename(k.rowOf(QStringLiteral("Doom")), QStringLiteral("DOOM"), QStringLiteral("u")));
    QCOMPARE(rowsOf(kPrograms), (Rows{qMakePair(QStringLiteral("DOOM"), QStringLiteral("u")),
                                      qMakePair(QStringLiteral("Doom"), QStringLiteral("t"))}));
    QCOMPARE(k.changes(), 0);
    // Until the reload the list shows the old names, and a row renamed since is not taken
    // for the entry it showed.
    QCOMPARE(k.c.rename(k.rowOf(QStringLiteral("Doom")), QStringLiteral("x"), QStringLiteral("t"))
                 .status,
             Status::NotFound);

    QVERIFY(k.c.reload());
    const qint64 row = k.rowOf(QStringLiteral("DOOM"));
    QCOMPARE(k.c.rename(row, QString(), QStringLiteral("t")).status, Status::EmptyField);
    QCOMPARE(k.c.rename(row, QString(51, QLatin1Char('x')), QStringLiteral("t")).status,
             Status::StoreFailed);
    QCOMPARE(rowsOf(kPrograms).first(), qMakePair(QStringLiteral("DOOM"), QStringLiteral("u")));
}

void TestCurrentCategory::refusedMoveChangesNothing() {
    BaseTestEnv env;
    Category k(named({QStringLiteral("Doom"), QStringLiteral("Quake")}));
    const CategoryResult r = k.c.move(k.rowOf(QStringLiteral("Doom")), QStringLiteral("Movie"),
                                      QStringLiteral("Doom"), QString());
    QCOMPARE(r.status, Status::StoreFailed);
    QVERIFY(!r.description.isEmpty());
    QCOMPARE(rowsOf(kPrograms), named({QStringLiteral("Doom"), QStringLiteral("Quake")}));
    QVERIFY(rowsOf(QStringLiteral("Movie")).isEmpty());
    QCOMPARE(k.shown(), (QStringList{QStringLiteral("Doom"), QStringLiteral("Quake")}));
    QCOMPARE(k.changes(), 0);
}

void TestCurrentCategory::appendManySortsInAndTellsOnce() {
    BaseTestEnv env;
    Category k(named({QStringLiteral("b"), QStringLiteral("d")}));
    const QList<NewEntry> batch{{QStringLiteral("e"), QStringLiteral("текст e")},
                                {QStringLiteral("A"), QStringLiteral("текст A")},
                                {QStringLiteral("c"), QStringLiteral("текст c")}};
    const CategoryResult r = k.c.appendMany(batch);
    QVERIFY2(r, qPrintable(r.description));
    // Stored in the batch's order; each name takes its sorted place in the list.
    Rows stored = named({QStringLiteral("b"), QStringLiteral("d")});
    for (const NewEntry& e : batch)
        stored << qMakePair(e.name, e.text);
    QCOMPARE(rowsOf(kPrograms), stored);
    QCOMPARE(k.shown(), (QStringList{"A", "b", "c", "d", "e"}));
    QCOMPARE(k.entriesAdded.size(), 1);
    QCOMPARE(k.entriesAdded.first().first().toInt(), 3);
    QCOMPARE(k.changes(), 1);
    for (const NewEntry& e : batch) {
        QString text;
        QVERIFY(k.c.view(k.rowOf(e.name), &text));
        QCOMPARE(text, e.text);
    }

    // Nothing new still tells the listeners, so the count is written as always.
    QVERIFY(k.c.appendMany({}));
    QCOMPARE(k.entriesAdded.size(), 2);
    QCOMPARE(k.entriesAdded.last().first().toInt(), 0);
}

void TestCurrentCategory::appendManyIsAllOrNothing_data() {
    QTest::addColumn<QString>("refused"); // the second entry of the batch
    QTest::addColumn<QString>("text");
    QTest::addColumn<Status>("status");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("more"); // entries after the third: a large batch is tested apart
    QTest::newRow("listed in another case") << "DOOM"
                                            << "t" << Status::Duplicate << 1 << 0;
    QTest::newRow("twice in the batch") << "NEW"
                                        << "t" << Status::Duplicate << 1 << 0;
    QTest::newRow("large batch, listed in another case") << "dOOm"
                                                         << "t" << Status::Duplicate << 1 << 30;
    QTest::newRow("large batch, twice in it") << "nEw"
                                              << "t" << Status::Duplicate << 1 << 30;
    QTest::newRow("empty text") << "Other"
                                << "" << Status::EmptyField << 1 << 0;
    QTest::newRow("NUL first in the text")
        << "Other" << QStringLiteral("\0t") << Status::EmptyField << 1 << 0;
    QTest::newRow("control character in the name")
        << QStringLiteral("Oth\u007Fer") << "t" << Status::EmptyField << 1 << 0;
    QTest::newRow("refused by the store")
        << QString(51, QLatin1Char('x')) << "t" << Status::StoreFailed << -1 << 0;
}

void TestCurrentCategory::appendManyIsAllOrNothing() {
    QFETCH(QString, refused);
    QFETCH(QString, text);
    QFETCH(Status, status);
    QFETCH(int, index);
    QFETCH(int, more);
    BaseTestEnv env;
    Category k(named({QStringLiteral("Doom")}));
    QList<NewEntry> batch{
        {QStringLiteral("New"), QStringLiteral("t")}, {refused, text}, {"Last", "t"}};
    for (int i = 0; i < more; ++i)
        batch.append({QStringLiteral("More ") + QString::number(i), QStringLiteral("t")});
    const CategoryResult r = k.c.appendMany(batch);
    QCOMPARE(r.status, status);
    QCOMPARE(r.index, index);
    QVERIFY(!r.description.isEmpty());
    QCOMPARE(rowsOf(kPrograms), named({QStringLiteral("Doom")}));
    QCOMPARE(k.shown(), QStringList{QStringLiteral("Doom")});
    QCOMPARE(k.changes(), 0);
    // The connection is left fit for the next write: the failed batch's transaction is gone.
    QVERIFY(k.c.add(QStringLiteral("After"), QStringLiteral("t")));
    QCOMPARE(rowsOf(kPrograms).size(), 2);
}

void TestCurrentCategory::containsIgnoresLetterCaseOnly_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("contained");
    QTest::newRow("same") << "Doom" << true;
    QTest::newRow("upper case") << "DOOM" << true;
    QTest::newRow("Cyrillic, ё in upper case") << "ЁЖИК" << true;
    QTest::newRow("a trailing blank") << "Doom " << false;
    QTest::newRow("ё is not е") << "ежик" << false;
    QTest::newRow("a prefix") << "Doo" << false;
}

void TestCurrentCategory::containsIgnoresLetterCaseOnly() {
    QFETCH(QString, name);
    QFETCH(bool, contained);
    BaseTestEnv env;
    Category k(named({QStringLiteral("Doom"), QStringLiteral("ёжик")}));
    QCOMPARE(k.c.contains(name), contained);
}

QTEST_GUILESS_MAIN(TestCurrentCategory)
#include "test_current_category.moc"
