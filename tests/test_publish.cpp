/*
 * Runs the command-line publisher as a separate process against catalogues built in temporary
 * folders, then inspects the folder tree it writes and what it prints. Rows go into the catalogue
 * straight through SQLite, so names the program itself would refuse can be fed in. The checks
 * cover the written layout and encoding, rows left out, replacing a table's folder on a later run,
 * and failing runs that must leave existing files alone. A final round trip has the program's
 * update dialog download a published folder from a local web server into an empty catalogue.
 */
#include "base/catalogue/CatalogueStore.h"
#include "base/catalogue/CurrentCategory.h"
#include "gui/toolkit/VistaButton.h"
#include "gui/update/frmUpdate.h"
#include "net/UrlDownloader.h"
#include "support/HttpServer.h"
#include "support/MainWindowFixture.h"
#include "support/TestEnv.h"

#include <QComboBox>
#include <QDirIterator>
#include <QPointer>
#include <QProcess>
#include <QtTest>

#include <algorithm>

#include <sqlite3.h>

namespace {

// Outcome of one publisher run; exitCode stays -1 when the process timed out or did not exit
// normally, and on a timeout both texts stay empty.
struct Published {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the publisher as users do.
Published publish(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(VANTRELIC_PUBLISH), args);
    Published result;
    // Waits up to 120000 ms, two minutes; on timeout the default result goes back, so a hung run
    // fails the exit-code check instead of blocking the test.
    if (!p.waitForFinished(120000))
        return result;
    // A crash reports -1 instead of whatever exitCode() holds, so a crashed run can never pass as
    // exit code 0.
    result.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    result.out = QString::fromUtf8(p.readAllStandardOutput());
    result.err = QString::fromUtf8(p.readAllStandardError());
    return result;
}

// Written as any other tool would write them: rows the program itself refuses to store (a
// control character in a name) can come from such files too.
void fillFile(const QString& path, const QString& table, const Rows& rows) {
    // Opens a catalogue already made by CreateCatalogue and appends rows to the named table in the
    // order given; that order is the storage order the published lists follow. A failed QCOMPARE
    // returns from this helper and marks the test failed.
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    // The table name comes only from the tests' own literals; row values are bound as parameters,
    // so any characters, control characters included, reach the file unchanged.
    const QByteArray sql = "INSERT INTO " + table.toLatin1() + " (Name, Ref) VALUES (?1, ?2)";
    sqlite3_stmt* st = nullptr;
    QCOMPARE(sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr), SQLITE_OK);
    for (const auto& [name, text] : rows) {
        const QByteArray n = name.toUtf8(), t = text.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, since n and t are destroyed at the end of
        // each pass; the length is given in bytes, so nothing depends on a terminator.
        sqlite3_bind_text(st, 1, n.constData(), int(n.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        QCOMPARE(sqlite3_step(st), SQLITE_DONE);
        // Reset lets the one prepared statement run again for the next row.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
}

// Hidden and System are included so leftover dot-folders and symbolic links, broken ones too, show
// up; NoDotAndDotDot drops the two directory entries. Names come sorted, so comparisons do not
// depend on the file system's order.
QStringList entriesOf(const QString& folder) {
    QStringList names = QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    return names;
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    // A missing file yields a marker instead of an empty array, so an absent list cannot pass for
    // an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Order-free comparison of rows, for catalogues whose reading order may differ from insertion
// order.
Rows sorted(Rows rows) {
    std::sort(rows.begin(), rows.end());
    return rows;
}

} // namespace

class TestPublish : public QObject {
    Q_OBJECT

private slots:
    // Keeps loopback addresses out of any proxy named in the environment, so the end-to-end test
    // reaches the local server directly.
    void init() { qputenv("no_proxy", "127.0.0.1,localhost"); }
    void writesTheServerFolder();
    void leavesOutWhatClientsCannotTake();
    void republishingSwapsTheFolderWhole();
    void failures_data();
    void failures();
    void endToEndThroughAnOrdinaryWebServer();
};

void TestPublish::writesTheServerFolder() {
    TestEnv env;
    const QString cat = env.path("source.dat");
    CreateCatalogue(cat);
    fillFile(cat, "Programs",
             {{"Пасхалка в Word 97", "Строка 1\r\nСтрока 2"}, {"ёлка", "текст"}, {"Zed", "z"}});
    fillFile(cat, "Games", {{"Doom", "IDDQD"}});

    // With only the catalogue and the folder given, every category is published.
    const Published p = publish({cat, env.path("site")});
    QCOMPARE(p.exitCode, 0);
    QVERIFY2(p.err.isEmpty(), qPrintable(p.err));
    QVERIFY(p.out.contains("Programs: опубликовано записей: 3"));

    // Every category has its folder, an empty one an empty list; nothing else is left.
    const QString root = env.path("site/vt_upd");
    // Nine category folders: two with rows and seven empty ones, all written by a run that names
    // no table.
    QCOMPARE(entriesOf(root), (QStringList{"Games", "MobileGames", "MobilePhones", "Movie", "OS",
                                           "Other", "Programs", "Tech", "WebSites"}));
    // Names in storage order, Windows-1251, CR LF between them and none after the last.
    QCOMPARE(readAll(root + "/Programs/spisok.txt"),
             toAnsi(QStringLiteral("Пасхалка в Word 97\r\nёлка\r\nZed")));
    QCOMPARE(readAll(root + "/Games/spisok.txt"), QByteArray("Doom"));
    // An empty QByteArray, not the missing marker, proves the list file exists with zero bytes.
    QCOMPARE(readAll(root + "/Tech/spisok.txt"), QByteArray());
    // The file names are the row names as listed by name: the Latin name sorts before the two
    // Cyrillic ones.
    QCOMPARE(entriesOf(root + "/Programs/base"),
             (QStringList{"Zed", "Пасхалка в Word 97", "ёлка"}));
    QCOMPARE(readAll(root + "/Programs/base/Пасхалка в Word 97"),
             toAnsi(QStringLiteral("Строка 1\r\nСтрока 2")));
    QCOMPARE(entriesOf(root + "/Tech/base"), QStringList{});
}

void TestPublish::leavesOutWhatClientsCannotTake() {
    TestEnv env;
    const QString cat = env.path("source.dat");
    CreateCatalogue(cat);
    fillFile(cat, "Programs",
             {{"a/b", "t"},
              {"..", "t"},
              {".", "t"},
              {"tab\there", "t"},
              {"日本のゲーム", "t"},
              {"Dup", "first"},
              {"DUP", "second"},
              {"Emoji", "смайлик 😀"},
              {"Good", "хорошо"}});

    // Only Programs is named, so only its folder may appear.
    const Published p = publish({cat, env.path("site"), "Programs"});
    QCOMPARE(p.exitCode, 0);
    // Seven of the nine rows are skipped, one message each: the slash, '.', '..', the tab, the
    // Japanese name, which has no Windows-1251 form, the second of two names that differ only in
    // letter case, and the row whose text holds an emoji.
    QCOMPARE(p.err.count("Пропущено Programs/"), 7);
    // Each name is followed by a colon in the message, and the tab is expected as a written-out
    // escape; the single dot is counted above but not listed here.
    for (const char* name : {"a/b:", "..:", "tab\\x09here:", "日本のゲーム:", "DUP:", "Emoji:"})
        QVERIFY2(p.err.contains(QString::fromUtf8(name)), name);
    // Nine rows minus seven skipped leaves two, and they keep storage order in the list.
    QVERIFY(p.out.contains("Programs: опубликовано записей: 2"));
    const QString root = env.path("site/vt_upd");
    QCOMPARE(entriesOf(root), QStringList{"Programs"});
    QCOMPARE(readAll(root + "/Programs/spisok.txt"), QByteArray("Dup\r\nGood"));
    QCOMPARE(entriesOf(root + "/Programs/base"), (QStringList{"Dup", "Good"}));
    // Of the two case-duplicates, the first stored row wins and keeps its own text.
    QCOMPARE(readAll(root + "/Programs/base/Dup"), QByteArray("first"));
    // Nothing was written beside the folder either.
    QCOMPARE(entriesOf(env.path("site")), QStringList{"vt_upd"});
}

void TestPublish::republishingSwapsTheFolderWhole() {
    TestEnv env;
    const QString cat = env.path("source.dat");
    CreateCatalogue(cat);
    fillFile(cat, "Programs", {{"Old", "old"}, {"Kept", "kept"}});
    fillFile(cat, "Games", {{"Doom", "IDDQD"}});
    // The first run writes both tables; the marker written next stands for a file the publisher
    // did not make.
    QCOMPARE(publish({cat, env.path("site"), "Programs", "Games"}).exitCode, 0);
    const QString root = env.path("site/vt_upd");
    env.writeBytes("site/vt_upd/Games/marker", "not ours");

    {
        // The handle lives only in this block, so it is gone before the publisher opens the same
        // file.
        CatalogueHandle db = OpenCatalogue(cat);
        EntryCursor old = FindEntry(db, "Programs", "Old");
        // One row removed and one added, so the second run must drop a file as well as add one.
        DeleteEntry(old);
        AppendEntry(db, "Programs", "New", "new");
    }
    // What a killed run left behind goes; a link of that name is no folder of ours.
    env.writeBytes("site/vt_upd/.Programs.new-k1ll3d/base/Old", "old");
    env.writeBytes("site/vt_upd/.Games.new-0ld/spisok.txt", "x");
    env.writeBytes("elsewhere/.keep.new-1/file", "not ours");
    // A link named like a leftover, but pointing outside the site folder.
    QVERIFY(QFile::link(env.path("elsewhere/.keep.new-1"), root + "/.Other.new-link"));
    // Only Programs is named this time; the other table's folder must come through untouched.
    const Published p = publish({cat, env.path("site"), "Programs"});
    QCOMPARE(p.exitCode, 0);
    // The link's target keeps its file, so clearing leftovers did not follow the link.
    QCOMPARE(readAll(env.path("elsewhere/.keep.new-1/file")), QByteArray("not ours"));
    // The removal succeeding shows the link itself was left in place; with it gone, the listing
    // below can be exact.
    QVERIFY(QFile::remove(root + "/.Other.new-link"));
    QCOMPARE(entriesOf(root + "/Programs/base"), (QStringList{"Kept", "New"}));
    QCOMPARE(readAll(root + "/Programs/spisok.txt"), QByteArray("Kept\r\nNew"));
    // A table not named is left as it was, and no half-made folder remains.
    QCOMPARE(entriesOf(root + "/Games"), (QStringList{"base", "marker", "spisok.txt"}));
    // Both dot-folders of killed runs are gone, and no new temporary folder remains.
    QCOMPARE(entriesOf(root), (QStringList{"Games", "Programs"}));
}

void TestPublish::failures_data() {
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");

    // Usage errors exit with 2, failures while working with 1; the message column is a piece of
    // standard error to look for.
    QTest::newRow("no folder given") << "" << QStringList{"cat.dat"} << 2 << "Использование";
    QTest::newRow("unknown table")
        << "catalogue" << QStringList{"cat.dat", "site", "Programs", "Nope"} << 2
        << "Нет такого раздела: Nope";
    QTest::newRow("missing catalogue")
        << "" << QStringList{"cat.dat", "site"} << 1 << "Не удалось открыть каталог";
    QTest::newRow("not a catalogue")
        << "text file" << QStringList{"cat.dat", "site"} << 1 << "Не удалось открыть каталог";
    // The setup string is read by prefix and suffix in failures(): a leading 'catalogue' builds a
    // valid catalogue, and the tail places a file where a folder must go.
    QTest::newRow("table folder is a file")
        << "catalogue, file in the way" << QStringList{"cat.dat", "site", "Programs"} << 1
        << "не является папкой";
    QTest::newRow("output is a file")
        << "catalogue, output is a file" << QStringList{"cat.dat", "site"} << 1
        << "Не удалось создать папку";
}

void TestPublish::failures() {
    QFETCH(QString, setup);
    QFETCH(QStringList, args);
    TestEnv env;
    // Both catalogue setups get one row in Programs, enough for a run that would otherwise
    // succeed.
    if (setup.startsWith("catalogue")) {
        CreateCatalogue(env.path("cat.dat"));
        fillFile(env.path("cat.dat"), "Programs", {{"a", "b"}});
    }
    if (setup == "text file")
        env.writeBytes("cat.dat", "[Main]\r\nnot a catalogue\r\n");
    if (setup.endsWith("file in the way"))
        env.writeBytes("site/vt_upd/Programs", "keep me");
    if (setup.endsWith("output is a file"))
        env.writeBytes("site", "keep me");
    // Only the text-file case records the original bytes, to show that the failed attempt to open
    // it did not rewrite it.
    const QByteArray before = setup == "text file" ? env.readBytes("cat.dat") : QByteArray();

    // Only the two placeholder arguments become paths in the temporary folder; table names pass
    // through as typed.
    for (QString& a : args)
        if (a == "cat.dat" || a == "site")
            a = env.path(a);
    const Published p = publish(args);
    QTEST(p.exitCode, "exitCode");
    QFETCH(QString, message);
    QVERIFY2(p.err.contains(message), qPrintable(p.err));

    // What was there is left as it was, and nothing half-made remains.
    if (setup.endsWith("file in the way")) {
        QCOMPARE(env.readBytes("site/vt_upd/Programs"), QByteArray("keep me"));
        // No folder was created beside the blocking file.
        QCOMPARE(entriesOf(env.path("site/vt_upd")), QStringList{"Programs"});
    } else if (setup.endsWith("output is a file")) {
        QCOMPARE(env.readBytes("site"), QByteArray("keep me"));
    } else {
        // In the four remaining rows the run fails before anything is written, so not even the
        // site folder appears.
        QVERIFY(!QFileInfo::exists(env.path("site")));
    }
    if (setup == "text file")
        QCOMPARE(env.readBytes("cat.dat"), before);
}

void TestPublish::endToEndThroughAnOrdinaryWebServer() {
    TestEnv env;
    // The source catalogue lies elsewhere; the program's own starts with an empty category.
    const QString source = env.path("server/source.dat");
    QDir().mkpath(env.path("server"));
    CreateCatalogue(source);
    Rows rows;
    // Twenty-seven names with characters that URLs and file names treat specially: percent signs,
    // a literal percent escape, '?', '#', ';', '+', '&', quotes, brackets, leading and trailing
    // spaces, leading dots, and punctuation that Windows-1251 can hold.
    const QStringList tricky{"Пасхалка в Word 97",
                             "C++ секрет #1",
                             "100% скрыто",
                             "%41 не буква A",
                             "a?b",
                             "semi;colon",
                             "[скобки]",
                             "{фигурные}",
                             "ёлка",
                             "Ёлка 2",
                             " пробел в начале",
                             "пробел в конце ",
                             "точка.",
                             ".скрытое имя",
                             "a+b=c",
                             "амп&ерсанд",
                             "кавычки \" и '",
                             "~тильда",
                             "@ собака",
                             "$доллар",
                             "`обратная`",
                             "^крышка",
                             "|черта",
                             "<угол>",
                             "№ 5 «ёлочки» — тире",
                             "цена 5 €",
                             "..три точки"};
    for (const QString& name : tricky)
        rows << qMakePair(name, QStringLiteral("Текст «%1»\r\nвторая строка\nтретья").arg(name));
    // Three hundred more rows whose texts end in a Cyrillic letter repeated i * 7 times, 0 up to
    // 2093 characters; with the 27 above that gives the 327 rows the first question must count.
    for (int i = 0; i < 300; ++i)
        rows << qMakePair(QStringLiteral("Запись %1").arg(i),
                          QStringLiteral("Как найти %1: ").arg(i) + QString(i * 7, QChar(0x0436)));
    fillFile(source, "Programs", rows);
    // A row in another category that the client, loading only Programs, must not fetch.
    fillFile(source, "Games", {{"not", "this category"}});

    const Published p = publish({source, env.path("server/site")});
    QCOMPARE(p.exitCode, 0);
    PythonHttpServer web;
    QVERIFY(web.start(env.path("server/site")));

    // The program's own catalogue starts empty, so every published row counts as new.
    CreateCatalogue(catalogue());
    CurrentCategory category;
    QVERIFY(category.load("Programs"));
    QWidget owner;
    UrlDownloader downloader;
    // The QPointer turns null once the dialog deletes itself, which the wait and the check below
    // rely on.
    QPointer<frmUpdate> w = new frmUpdate(&owner, category, &downloader);
    w->show();
    // Typed as the preset addresses are, with the slash at the end.
    w->cmbServer->setEditText(web.root() + "/");
    emit w->Command1->Click();
    // Waits up to two minutes for the check to finish or the window to go.
    QTRY_VERIFY_WITH_TIMEOUT(!w || !w->checking(), 120000);
    // Runs deferred deletes, so a window closed with deleteLater is really gone before the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QVERIFY(!w);
    // Three messages: the question about 327 new rows, the success notice, and a third not checked
    // by text.
    QCOMPARE(env.dialogs.messages.size(), 3);
    QCOMPARE(env.dialogs.messages.at(0).text,
             QStringLiteral("Новых записей %1, обновить?").arg(rows.size()));
    QCOMPARE(env.dialogs.messages.at(1).text, QStringLiteral("База обновлена!"));
    // Every row, name and text alike, arrived unchanged, compared without regard to order.
    QCOMPARE(sorted(rowsOf("Programs")), sorted(rows));
    QCOMPARE(rowsOf("Games"), Rows{});
    // No temporary download folder is left in the test folder.
    QVERIFY(!QFileInfo::exists(env.path("tmp")));
}

QTEST_MAIN(TestPublish)
#include "test_publish.moc"
