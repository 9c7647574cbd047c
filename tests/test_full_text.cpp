// The full-text index: its tokenizer, its queries over a small catalogue, agreement with a
// plain scan, a damaged or foreign index file, and keeping in step with the program's own
// writes and with edits made by the sqlite3 tool between two starts.

#include "base/catalogue/CatalogueStore.h"
#include "base/catalogue/Categories.h"
#include "base/catalogue/CategoryListModel.h"
#include "base/catalogue/CurrentCategory.h"
#include "base/search/FullTextIndex.h"
#include "base/search/SearchIndexer.h"
#include "base/search/SearchTokenizer.h"
#include "support/BaseTestEnv.h"
#include "support/CatalogueFixture.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest>

#include <sqlite3.h>

#include <set>

namespace {

// A read-only connection on the catalogue, as the indexer has.
struct CatalogueConnection {
    // Opens without SQLITE_OPEN_CREATE, so a missing catalogue is not created. The result code is
    // not checked.
    explicit CatalogueConnection(const QString& path = catalogue()) {
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    }
    // sqlite3_close_v2 on a null handle does nothing, so a failed open still destructs without
    // trouble.
    ~CatalogueConnection() { sqlite3_close_v2(db); }
    sqlite3* db = nullptr;
};

// The index file's path is derived from the catalogue path, so a copied catalogue gets its own
// index beside it.
QString indexPath() {
    return FullTextIndex::pathFor(catalogue());
}

// One connection serves every table in kCategories. QVERIFY returns from this function at the
// first failing table and marks the test failed.
void indexAll(FullTextIndex& index, const QString& path = catalogue()) {
    CatalogueConnection c(path);
    for (const Category& cat : kCategories)
        QVERIFY(index.syncTable(c.db, QString::fromUtf8(cat.table)));
}

// Marks are stripped so that expected names compare as plain text even when the match was in the
// name, e.g. "Konami" wrapped in the mark strings.
QStringList names(const SearchResults& r) {
    QStringList out;
    for (const SearchHit& h : r.hits) {
        QString name = h.name;
        name.remove(FullTextIndex::kMarkOpen).remove(FullTextIndex::kMarkClose);
        out << name;
    }
    return out;
}

// The fixture of the query table: word forms, ё, letter case, both languages.
void fillFixture() {
    CreateCatalogue(catalogue());
    fill(QStringLiteral("Games"),
         {{QStringLiteral("Пасхалка в Doom"),
           QStringLiteral("Секретный уровень с пасхалкой разработчиков.")},
          {QStringLiteral("Contra"),
           QStringLiteral("The Konami code: up, up, down, down. Running it gives 30 lives.")}});
    fill(QStringLiteral("Programs"),
         {{QStringLiteral("Калькулятор"),
           QStringLiteral("Пасхалки в калькуляторе: введите число и нажмите F1.")}});
    fill(QStringLiteral("Other"),
         {{QStringLiteral("Ёлка"), QStringLiteral("Зелёная ёлочка мигает огнями.")}});
    fill(
        QStringLiteral("Movie"),
        {{QStringLiteral("Матрица"),
          QStringLiteral("Пасхалок много. Нео идёт за белым кроликом: «белый кролик» в титрах.")}});
    fill(QStringLiteral("Tech"),
         {{QStringLiteral("Konami"), QStringLiteral("Пульт с секретом.")},
          {QStringLiteral("Chess"), QStringLiteral("Run the chess program to play.")}});
}

// Waits for the indexer to be in step, then searches.
SearchResults searchWhenReady(SearchIndexer& indexer, const QString& query) {
    // The spy collects the indexer's found signals, whose arguments are the request number, the
    // results and a flag.
    QSignalSpy found(&indexer, &SearchIndexer::found);
    // Up to 200 rounds, each waiting at most 10 seconds for a reply. A reply to another request,
    // or with a true flag, is retried after 20 ms.
    for (int attempt = 0; attempt < 200; ++attempt) {
        // Replies from earlier rounds are cleared so constLast reads only the answer to this
        // round's request.
        found.clear();
        const int request = indexer.search(query, 1000);
        if (!found.wait(10000))
            break;
        const QList<QVariant> args = found.constLast();
        if (args.at(0).toInt() == request && !args.at(2).toBool())
            return args.at(1).value<SearchResults>();
        QTest::qWait(20);
    }
    qWarning("the index did not get in step");
    // Empty results make the caller's total comparison fail, with the warning above explaining
    // why.
    return SearchResults();
}

void runSqlite(const QString& sql) {
    QProcess p;
    // Uses the sqlite3 command-line tool found on PATH, with the catalogue file and the SQL as its
    // two arguments.
    p.start(QStringLiteral("sqlite3"), {catalogue(), sql});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 0);
}

// The index agrees with the catalogue as it is now.
bool inStep() {
    FullTextIndex idx(indexPath());
    const QString mark = CatalogueMark::read(catalogue()).key();
    // An empty catalogue mark counts as out of step even if the index recorded an empty mark too.
    return !mark.isEmpty() && idx.recordedMark() == mark;
}

} // namespace

class TestFullText : public QObject {
    Q_OBJECT

private slots:
    void tokenizer_data();
    void tokenizer();
    void queries_data();
    void queries();
    void snippetMarksTheMatch();
    void agreesWithPlainScan();
    void damagedIndexIsMadeAnew_data();
    void damagedIndexIsMadeAnew();
    void ownWritesKeepInStep();
    void outsideEditsBetweenStarts();
    void killedAtAnyMoment_data();
    void killedAtAnyMoment();
};

// With prefix true the last term is a search prefix: it keeps only the part the stem shares, and a
// word shorter than a stem stays whole.
void TestFullText::tokenizer_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("prefix");
    QTest::addColumn<QStringList>("terms");
    // The same stem for the forms a search must join.
    QTest::newRow("russian forms") << QStringLiteral("Пасхалка пасхалки ПАСХАЛКУ пасхалок") << false
                                   << QStringList{"пасхалк", "пасхалк", "пасхалк", "пасхалк"};
    // The fleeting vowel is dropped, so "кусок" and "куска" both give "куск"; "урок" keeps its
    // "о".
    QTest::newRow("vowel that comes and goes")
        << QStringLiteral("кусок куска кошек кошка уровень уровни конец конца урок") << false
        << QStringList{"куск", "куск", "кошк", "кошк", "уровн", "уровн", "конц", "конц", "урок"};
    QTest::newRow("ё as е") << QStringLiteral("Ёлка ёлка елка") << false
                            << QStringList{"елк", "елк", "елк"};
    QTest::newRow("english forms")
        << QStringLiteral("Running runs RUN") << false << QStringList{"run", "run", "run"};
    // Only letters and digits form terms; commas, the dash, the guillemets and "!" give nothing,
    // and letters are lowered, so "F1" becomes "f1".
    QTest::newRow("digits and punctuation")
        << QStringLiteral("F1, 30 — «x»!") << false << QStringList{"f1", "30", "x"};
    QTest::newRow("prefix keeps what the stem shares")
        << QStringLiteral("пасхалки") << true << QStringList{"пасхалк"};
    QTest::newRow("prefix shorter than a stem")
        << QStringLiteral("калькул") << true << QStringList{"калькул"};
}

void TestFullText::tokenizer() {
    QFETCH(QString, text);
    QFETCH(bool, prefix);
    QFETCH(QStringList, terms);
    sqlite3* db = nullptr;
    // The tokenizer needs only a connection it is registered on, so an in-memory database serves.
    QCOMPARE(sqlite3_open(":memory:", &db), SQLITE_OK);
    QVERIFY(SearchTokenizer::registerOn(db));
    QStringList got;
    for (const std::string& t : SearchTokenizer::tokenize(db, text, prefix))
        got << QString::fromStdString(t);
    sqlite3_close(db);
    QCOMPARE(got, terms);
}

// Only the "a name beats a text" row checks order; in the others both lists are sorted before
// comparing.
void TestFullText::queries_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("hits"); // in rank order when ordered
    QTest::addColumn<bool>("ordered");
    const QString doom = QStringLiteral("Пасхалка в Doom");
    const QString calc = QStringLiteral("Калькулятор");
    const QString matrix = QStringLiteral("Матрица");
    QTest::newRow("russian word forms")
        << QStringLiteral("пасхалки") << QStringList{doom, calc, matrix} << false;
    QTest::newRow("letter case") << QStringLiteral("ПАСХАЛКА") << QStringList{doom, calc, matrix}
                                 << false;
    QTest::newRow("ё typed as е") << QStringLiteral("зеленая елка")
                                  << QStringList{QStringLiteral("Ёлка")} << false;
    QTest::newRow("е typed as ё") << QStringLiteral("огнями ёлка")
                                  << QStringList{QStringLiteral("Ёлка")} << false;
    QTest::newRow("english forms")
        << QStringLiteral("run") << QStringList{QStringLiteral("Chess"), QStringLiteral("Contra")}
        << false;
    // "калькул*" is a prefix of "калькуляторе", the only word starting so.
    QTest::newRow("prefix") << QStringLiteral("калькул*") << QStringList{calc} << false;
    QTest::newRow("prefix of a longer form")
        << QStringLiteral("калькулятора*") << QStringList{calc} << false;
    QTest::newRow("phrase") << QStringLiteral("\"белый кролик\"") << QStringList{matrix} << false;
    // Both words occur in Матрица but not next to each other in this order, so the phrase finds
    // nothing.
    QTest::newRow("phrase in another order")
        << QStringLiteral("\"титрах белый\"") << QStringList{} << false;
    QTest::newRow("a name beats a text")
        << QStringLiteral("konami")
        << QStringList{QStringLiteral("Konami"), QStringLiteral("Contra")} << true;
    QTest::newRow("two words in different fields")
        << QStringLiteral("doom секретный") << QStringList{doom} << false;
    // "doom" occurs only in Doom's name and "кролик" only in Матрица; no entry holds both.
    QTest::newRow("every word must occur")
        << QStringLiteral("doom кролик") << QStringList{} << false;
    QTest::newRow("empty") << QString() << QStringList{} << false;
    QTest::newRow("blanks") << QStringLiteral("  \t ") << QStringList{} << false;
    QTest::newRow("punctuation only") << QStringLiteral("?!.,; — «»") << QStringList{} << false;
    QTest::newRow("NEAR(") << QStringLiteral("NEAR(") << QStringList{} << false;
    QTest::newRow("lone quote") << QStringLiteral("\"") << QStringList{} << false;
    // AND and NOT are searched as words that every hit must hold, and no entry has them.
    QTest::newRow("syntax words are words")
        << QStringLiteral("konami AND NOT doom") << QStringList{} << false;
    // The colon does not select a column; the query is plain text that matches no entry.
    QTest::newRow("column filter is text")
        << QStringLiteral("name:konami") << QStringList{} << false;
    // The open quote is tolerated: Doom's name and text hold both words, so it is still found.
    QTest::newRow("unclosed phrase")
        << QStringLiteral("doom \"секретный уровень") << QStringList{doom} << false;
    QTest::newRow("10,000 characters")
        << QString(10000, QLatin1Char('a')) << QStringList{} << false;
    // 1100 copies of the 9-character "пасхалка " make 9900 characters, all one term, so the three
    // "пасхалка" entries are found.
    QTest::newRow("10,000 characters of words")
        << QStringLiteral("пасхалка ").repeated(1100) << QStringList{doom, calc, matrix} << false;
}

void TestFullText::queries() {
    QFETCH(QString, query);
    QFETCH(QStringList, hits);
    QFETCH(bool, ordered);
    // A fresh environment per row; every row rebuilds the catalogue and its index.
    BaseTestEnv env;
    fillFixture();
    FullTextIndex index(indexPath());
    QVERIFY(index.isOpen());
    indexAll(index);
    // The limit of 100 is above the fixture's size, so total must equal the number of hits
    // returned.
    const SearchResults r = index.search(query, 100);
    QStringList got = names(r);
    QCOMPARE(r.total, int(got.size()));
    if (!ordered) {
        got.sort();
        hits.sort();
    }
    QCOMPARE(got, hits);
}

void TestFullText::snippetMarksTheMatch() {
    BaseTestEnv env;
    fillFixture();
    FullTextIndex index(indexPath());
    indexAll(index);
    const SearchResults r = index.search(QStringLiteral("кролик"));
    QCOMPARE(r.hits.size(), 1);
    const SearchHit& hit = r.hits.first();
    QCOMPARE(hit.table, QStringLiteral("Movie"));
    // Матрица is the one row of Movie, so its row number is 1 whenever rowsOf reads rows from
    // Movie.
    QCOMPARE(hit.row, rowsOf(QStringLiteral("Movie")).isEmpty() ? -1 : 1);
    const QString open = FullTextIndex::kMarkOpen;
    const QString close = FullTextIndex::kMarkClose;
    // Both forms in the text, "кроликом" and "кролик", are marked, since both stem to the query
    // term.
    QVERIFY2(hit.snippet.contains(open + QStringLiteral("кроликом") + close),
             qPrintable(hit.snippet));
    QVERIFY(hit.snippet.contains(open + QStringLiteral("кролик") + close));
    // The name did not match, so it carries no marks.
    QCOMPARE(hit.name, QStringLiteral("Матрица"));
}

void TestFullText::agreesWithPlainScan() {
    BaseTestEnv env;
    CreateCatalogue(catalogue());
    // Words in several forms and letter cases, Cyrillic and Latin, with ё.
    const QStringList vocabulary = {
        "пасхалка", "Пасхалки", "пасхалок", "уровень", "уровни", "секретный", "СЕКРЕТНАЯ",
        "ёлка",     "елки",     "зелёный",  "зеленая", "игра",   "игры",      "играть",
        "кролик",   "кролика",  "run",      "Running", "runner", "code",      "Codes",
        "coding",   "Konami",   "level",    "levels",  "easter", "Eggs",      "egg",
        "windows",  "Windows7", "F1",       "2009"};
    // A fixed seed makes the 300 rows and 200 queries the same on every run.
    QRandomGenerator rng(20261213);
    auto randomText = [&](int words) {
        QStringList w;
        for (int i = 0; i < words; ++i)
            w << vocabulary.at(int(rng.bounded(vocabulary.size())));
        // Words are joined by either a space or ", ", so punctuation between words is covered.
        return w.join(rng.bounded(2) ? QStringLiteral(" ") : QStringLiteral(", "));
    };
    Rows rows;
    for (int i = 0; i < 300; ++i)
        rows << qMakePair(randomText(1 + int(rng.bounded(3))) + QString::number(i),
                          randomText(int(rng.bounded(20))) + QStringLiteral("."));
    fill(QStringLiteral("Games"), rows);
    FullTextIndex index(indexPath());
    indexAll(index);

    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    QVERIFY(SearchTokenizer::registerOn(db));
    // For each row, the set of terms of its name and text, tokenized by the same tokenizer the
    // index uses.
    std::vector<std::set<std::string>> docs;
    for (const auto& [name, text] : rows) {
        std::set<std::string> terms;
        for (const std::string& t : SearchTokenizer::tokenize(db, name))
            terms.insert(t);
        for (const std::string& t : SearchTokenizer::tokenize(db, text))
            terms.insert(t);
        docs.push_back(std::move(terms));
    }
    for (int q = 0; q < 200; ++q) {
        QString word = vocabulary.at(int(rng.bounded(vocabulary.size())));
        if (rng.bounded(2))
            word = word.toUpper();
        const std::vector<std::string> terms = SearchTokenizer::tokenize(db, word);
        // Every vocabulary word, uppercased or not, must be a single term; otherwise the scan
        // below would not be a fair reference.
        QCOMPARE(terms.size(), std::size_t(1));
        std::set<qint64> expected;
        for (std::size_t i = 0; i < docs.size(); ++i)
            if (docs[i].count(terms.front()))
                expected.insert(qint64(i) + 1);
        std::set<qint64> got;
        // A limit of 1000 exceeds the 300 rows, so every hit is returned and the sets can be
        // compared in full.
        const SearchResults r = index.search(word, 1000);
        for (const SearchHit& h : r.hits)
            got.insert(h.row);
        QVERIFY2(got == expected, qPrintable(word));
        QCOMPARE(r.total, int(expected.size()));
    }
    sqlite3_close(db);
}

void TestFullText::damagedIndexIsMadeAnew_data() {
    QTest::addColumn<QByteArray>("contents");
    // Four kinds of bad index file, each written before the indexer first opens the index.
    QTest::newRow("not a database") << QByteArray(5000, 'x');
    QTest::newRow("empty file") << QByteArray();
    // A valid 16-byte database header followed by 200 zero bytes, too short to be a database.
    QTest::newRow("truncated database")
        << QByteArray("SQLite format 3\0", 16) + QByteArray(200, '\0');
    // Not written as bytes: the branch below turns this row into a real database with a meta table
    // of another format.
    QTest::newRow("another program's database") << QByteArray("foreign");
}

void TestFullText::damagedIndexIsMadeAnew() {
    QFETCH(QByteArray, contents);
    BaseTestEnv env;
    fillFixture();
    if (contents == "foreign") {
        sqlite3* db = nullptr;
        sqlite3_open(QFile::encodeName(indexPath()).constData(), &db);
        sqlite3_exec(db, "CREATE TABLE meta(key, value); INSERT INTO meta VALUES('format', 'x');",
                     nullptr, nullptr, nullptr);
        sqlite3_close(db);
    } else {
        // The QFile closes at the end of the branch, before the indexer opens the same path.
        QFile f(indexPath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(contents);
    }
    SearchIndexer indexer(catalogue());
    indexer.checkCatalogue();
    // The single Матрица hit is found only once the index has been rebuilt from the catalogue.
    QCOMPARE(searchWhenReady(indexer, QStringLiteral("кролик")).total, 1);
    // Retried, since the mark is recorded after the search can already answer.
    QTRY_VERIFY(inStep());
}

void TestFullText::ownWritesKeepInStep() {
    BaseTestEnv env;
    fillFixture();
    SearchIndexer indexer(catalogue());
    indexer.checkCatalogue();
    // Three initial hits: Doom, the calculator and Матрица.
    QCOMPARE(searchWhenReady(indexer, QStringLiteral("пасхалка")).total, 3);
    CurrentCategory c;
    // Writes made through this CurrentCategory reach the index, so each check below right after a
    // write is plain QVERIFY, not retried.
    indexer.watch(&c);
    QVERIFY(c.load(QStringLiteral("Games")));
    auto count = [&](const QString& q) { return searchWhenReady(indexer, q).total; };

    const CategoryResult added = c.add(QStringLiteral("Zork"), QStringLiteral("Лабиринт гномов"));
    QVERIFY(added);
    QCOMPARE(count(QStringLiteral("гном")), 1);
    QVERIFY(inStep());

    QVERIFY(c.rename(added.row, QStringLiteral("Zork II"), QStringLiteral("Волшебник Фробоццо")));
    QCOMPARE(count(QStringLiteral("гном")), 0);
    // "волшебника" finds "Волшебник" through the shared stem, while the old text's "гном" is gone.
    QCOMPARE(count(QStringLiteral("волшебника")), 1);
    QVERIFY(inStep());
    QVERIFY(c.reload()); // as the edit window does once it is confirmed

    const CategoryResult moved =
        c.move(added.row, QStringLiteral("Other"), QStringLiteral("Zork II"),
               QStringLiteral("Волшебник Фробоццо"));
    QVERIFY(moved);
    SearchResults r = searchWhenReady(indexer, QStringLiteral("волшебник"));
    QCOMPARE(r.total, 1);
    // The hit follows the entry to its new table and the row number that move returned.
    QCOMPARE(r.hits.first().table, QStringLiteral("Other"));
    QCOMPARE(r.hits.first().row, moved.row);
    QVERIFY(inStep());

    QVERIFY(c.appendMany({{QStringLiteral("A1"), QStringLiteral("Первый тайник")},
                          {QStringLiteral("A2"), QStringLiteral("Второй тайник")}}));
    // "тайники" matches "тайник" in both new rows.
    QCOMPARE(count(QStringLiteral("тайники")), 2);
    QVERIFY(inStep());

    // The row id is found through the list model, by the position of the name in its names.
    const qint64 doom =
        c.list()->rowId(int(c.list()->names().indexOf(QStringLiteral("Пасхалка в Doom"))));
    QVERIFY(c.remove(doom));
    // Three hits before the removal, so two remain.
    QCOMPARE(count(QStringLiteral("пасхалка")), 2);
    QVERIFY(inStep());
}

void TestFullText::outsideEditsBetweenStarts() {
    BaseTestEnv env;
    fillFixture();
    {
        SearchIndexer indexer(catalogue());
        indexer.checkCatalogue();
        QCOMPARE(searchWhenReady(indexer, QStringLiteral("пасхалка")).total, 3);
    }
    // An insert, an update, a full delete, and a table dropped and made anew, each of which the
    // next start must detect.
    runSqlite(
        QStringLiteral("INSERT INTO Games(Name, Ref) VALUES('Quake', 'Тайная комната с пасхалкой');"
                       "UPDATE Programs SET Ref = 'Без сюрпризов' WHERE Name = 'Калькулятор';"
                       "DELETE FROM Movie;"
                       "DROP TABLE Tech; CREATE TABLE Tech(Name TEXT, Ref TEXT);"
                       "INSERT INTO Tech(Name, Ref) VALUES('Пылесос', 'Konami в пылесосе');"));
    QVERIFY(!inStep());
    SearchIndexer indexer(catalogue());
    indexer.checkCatalogue();
    QStringList got = names(searchWhenReady(indexer, QStringLiteral("пасхалка")));
    got.sort();
    // Quake is new, and the calculator lost its word; Матрица was deleted with all of Movie.
    QCOMPARE(got, (QStringList{QStringLiteral("Quake"), QStringLiteral("Пасхалка в Doom")}));
    got = names(searchWhenReady(indexer, QStringLiteral("konami")));
    got.sort();
    // The old Tech entry "Konami" went with its dropped table; the new Tech row is found by its
    // text.
    QCOMPARE(got, (QStringList{QStringLiteral("Contra"), QStringLiteral("Пылесос")}));
    QCOMPARE(searchWhenReady(indexer, QStringLiteral("кролик")).total, 0);
    QTRY_VERIFY(inStep());

    // A start with nothing changed compares two headers and reads no table.
    runSqlite(QStringLiteral("SELECT 1;"));
    QVERIFY(inStep());
}

void TestFullText::killedAtAnyMoment_data() {
    QTest::addColumn<QString>("mode");
    QTest::newRow("while indexing") << QStringLiteral("index");
    QTest::newRow("while writing") << QStringLiteral("write");
}

void TestFullText::killedAtAnyMoment() {
    QFETCH(QString, mode);
    BaseTestEnv env;
    CreateCatalogue(catalogue());
    const QStringList words = {"пасхалка", "секрет", "уровень", "Konami", "running", "ёлка",
                               "игра",     "код",    "кролик",  "level",  "egg",     "окно"};
    // The seed comes from VANTRELIC_CRASH_SEED when set, otherwise at random; it is printed so a
    // failing run can be repeated.
    const quint32 seed = qEnvironmentVariableIsSet("VANTRELIC_CRASH_SEED")
                             ? quint32(qEnvironmentVariableIntValue("VANTRELIC_CRASH_SEED"))
                             : QRandomGenerator::global()->generate();
    qInfo("seed %u", seed);
    QRandomGenerator rng(seed);
    // 2 tables of 2500 rows with 30 random words each, enough work that a kill lands mid-indexing.
    for (const char* table : {"Games", "Programs"}) {
        QList<NewEntry> rows;
        for (int i = 0; i < 2500; ++i) {
            QStringList text;
            for (int w = 0; w < 30; ++w)
                text << words.at(int(rng.bounded(words.size())));
            rows.append({QStringLiteral("Запись %1").arg(i), text.join(QLatin1Char(' '))});
        }
        // One transaction: a commit per row would take minutes on a busy disk.
        AppendEntries(OpenCatalogue(catalogue()), QString::fromLatin1(table), rows);
    }
    // In "write" mode the index is first built in full here, so the children start from an index
    // in step.
    if (mode == QLatin1String("write")) {
        SearchIndexer indexer(catalogue());
        indexer.checkCatalogue();
        QVERIFY(searchWhenReady(indexer, QStringLiteral("пасхалка")).total > 0);
    }

    for (int round = 0; round < 6; ++round) {
        QProcess child;
        // FULL_TEXT_CHILD is given the mode and the test folder.
        child.start(QStringLiteral(FULL_TEXT_CHILD), {mode, env.dir()});
        QVERIFY(child.waitForStarted());
        // Waits until the child prints something, then kills it after a random 0 to 399 ms.
        QVERIFY(child.waitForReadyRead(30000));
        QTest::qWait(int(rng.bounded(400)));
        // It may have finished already: a kill after its end is no round of its own.
        if (child.state() != QProcess::NotRunning) {
            child.kill();
            QVERIFY(child.waitForFinished(30000));
        }
    }

    // What the next start answers, against an index made afresh of a copy (of the file as
    // it is once a journal the kill left is rolled back).
    runSqlite(QStringLiteral("SELECT count(*) FROM Games;"));
    // The reference index is built synchronously from a copy, so the indexer under test cannot
    // touch it.
    QTemporaryDir fresh;
    const QString copy = fresh.filePath(QStringLiteral("Vantrelic.dat"));
    QVERIFY(QFile::copy(catalogue(), copy));
    FullTextIndex reference(FullTextIndex::pathFor(copy));
    indexAll(reference, copy);
    SearchIndexer indexer(catalogue());
    indexer.checkCatalogue();
    // Words in the vocabulary, words that are not, a prefix, a phrase and two words together.
    for (const QString query : {"пасхалка", "секрет", "свежая", "правленый", "konami", "run*",
                                "\"пасхалка номер\"", "игра кролик"}) {
        const SearchResults got = searchWhenReady(indexer, query);
        // A limit of 10000 covers every row of the two tables.
        const SearchResults expected = reference.search(query, 10000);
        std::set<std::pair<QString, qint64>> a, b;
        for (const SearchHit& h : got.hits)
            a.insert({h.table, h.row});
        for (const SearchHit& h : expected.hits)
            b.insert({h.table, h.row});
        QCOMPARE(got.total, expected.total);
        // searchWhenReady asks for at most 1000 hits, so at or above that only totals are
        // compared; for example, a total of 3000 compares totals alone.
        QVERIFY2(got.total < 1000 ? a == b : true, qPrintable(query));
    }
    // The repair records its mark once its last batch is in; under the sanitizers that can
    // take a while.
    QTRY_VERIFY_WITH_TIMEOUT(inStep(), 60000);
}

// No widgets are needed, only an event loop for the indexer's signals and the spy's waits.
QTEST_GUILESS_MAIN(TestFullText)
#include "test_full_text.moc"
