// The current category without any window: loading, the entry view's lookup, adding,
// renaming, deleting, moving and the update merge, each on the exact row of its item, and
// what each tells its listeners.

#include "catalogue/CatalogueStore.h"
#include "catalogue/CategoryListModel.h"
#include "catalogue/CurrentCategory.h"
#include "support/BaseTestEnv.h"
#include "support/CatalogueFixture.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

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

} // namespace

class TestCurrentCategory : public QObject {
    Q_OBJECT

private slots:
    void loadListsNamesWithTheirRows();
    void loadFailure_data();
    void loadFailure();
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
    QTest::newRow("no file") << QByteArray() << kPrograms;
    QTest::newRow("not a catalogue") << QByteArray(3000, 'x') << kPrograms;
    QTest::newRow("no such category") << QByteArray("catalogue") << QStringLiteral("Nowhere");
}

void TestCurrentCategory::loadFailure() {
    QFETCH(QByteArray, file);
    QFETCH(QString, table);
    BaseTestEnv env;
    if (file == "catalogue")
        CreateCatalogue(catalogue());
    else if (!file.isEmpty())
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
