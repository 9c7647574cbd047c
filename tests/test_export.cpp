/*
 * Tests the main window's two export commands: saving the selected entry and saving the category
 * list as text files. Each test makes a TestEnv folder and a MainWindowFixture with entries, and
 * queues the dialog's answer in env.dialogs.files. It then calls mnuSaveItem_Click or
 * mnuSaveList_Click and compares the bytes on disk with lines built by crlfLines. It also checks
 * the recorded dialog request and message boxes. writtenFiles and writtenSet let each test prove
 * that no other file, such as a temporary one, was left in the folder.
 */
#include "base/catalogue/CategoryListModel.h"
#include "base/platform/Links.h"
#include "gui/main/frmMain.h"
#include "gui/toolkit/clsCommonDialog.h"
#include "support/MainWindowFixture.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QPlainTextEdit>
#include <QtTest>

namespace {

// Last line of every saved entry, and second and last line of a saved list; the project address is
// appended to the fixed text.
const QString kCredit = QStringLiteral("Сохранено программой Vantrelic - ") + Links::ProjectSite;
// Followed by the entry count, e.g. "Количество записей : 3"; a saved list holds it twice.
const QString kCount = QStringLiteral("Количество записей : ");

// Lines joined and each ended by CR LF, in Windows-1251.
QByteArray crlfLines(const QStringList& lines) {
    // Every line gets CR LF, the last one too, so {"a", ""} gives "a\r\n\r\n" and an empty list
    // gives an empty array.
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    return toAnsi(text);
}

// The files of the application folder other than the catalogue and the settings.
QStringList writtenFiles(const TestEnv& env) {
    // Hidden and System are included so that a hidden temporary file left by a save would still be
    // listed.
    QStringList files = QDir(env.dir()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    // These two are present whatever the export does; removeAll drops each copy, and a name that
    // is absent is ignored.
    files.removeAll(QStringLiteral("Vantrelic.dat"));
    files.removeAll(QStringLiteral("Options.ini"));
    return files;
}

// Set form, for comparing folder contents without regard to listing order.
QSet<QString> writtenSet(const TestEnv& env) {
    const QStringList files = writtenFiles(env);
    return QSet<QString>(files.begin(), files.end());
}

} // namespace

// Each slot runs against a fresh TestEnv and fixture built inside it, so no file or entry carries
// over between slots.
class TestExport : public QObject {
    Q_OBJECT

private slots:
    // Qt runs init before every test function and every data row, so each starts with a fresh
    // shared dialog and no path left by an earlier save.
    void init() { clsCommonDialog::resetInstance(); }
    void cleanupTestCase() { clsCommonDialog::resetInstance(); }

    void saveItem_data();
    void saveItem();
    void saveItemTakesTheTextAsShown();
    void saveList_data();
    void saveList();
    void listIsTheListAsShown();
    void cancelWritesNothing();
    void emptyEntryAsksNothing();
    void unwritablePathIsReported_data();
    void unwritablePathIsReported();
};

// Columns: the entry to select, the text put in its box, the path the dialog answers, the file
// that must appear, and its exact bytes. A saved entry is its name, then each line of the text, an
// empty line, and the credit.
void TestExport::saveItem_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown"); // the text in the entry box
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QByteArray>("bytes");

    // "Наберите xyzzy,\nзатем Shift+Enter." splits at the \n into two lines, so the file has five
    // CR LF lines: name, two text lines, blank, credit.
    QTest::newRow("Cyrillic, line breaks kept as CR LF")
        << QStringLiteral("Сапёр") << QStringLiteral("Наберите xyzzy,\nзатем Shift+Enter.")
        << QStringLiteral("notes") << QStringLiteral("notes.txt")
        << crlfLines({QStringLiteral("Сапёр"), QStringLiteral("Наберите xyzzy,"),
                      QStringLiteral("затем Shift+Enter."), QString(), kCredit});
    // "IDDQD\n" splits into "IDDQD" and an empty line; the separator adds a second empty line
    // before the credit.
    QTest::newRow("text ending in a line break gets one more empty line")
        << QStringLiteral("Doom") << QStringLiteral("IDDQD\n") << QStringLiteral("doom")
        << QStringLiteral("doom.txt")
        << crlfLines(
               {QStringLiteral("Doom"), QStringLiteral("IDDQD"), QString(), QString(), kCredit});
    // ".txt" is appended even when the chosen name already ends in it, so the existing notes.txt
    // must stay as it was.
    QTest::newRow("an existing notes.txt chosen writes notes.txt.txt")
        << QStringLiteral("Doom") << QStringLiteral("IDKFA") << QStringLiteral("notes.txt")
        << QStringLiteral("notes.txt.txt")
        << crlfLines({QStringLiteral("Doom"), QStringLiteral("IDKFA"), QString(), kCredit});
    // Each missing character becomes a single ?, the emoji too, though it takes two UTF-16 units;
    // the dash survives because toAnsi encodes it in the expected bytes as well.
    QTest::newRow("characters the code page lacks become ?")
        << QStringLiteral("Smile") << QStringLiteral("Нажмите ★ и 😀 — готово")
        << QStringLiteral("smile") << QStringLiteral("smile.txt")
        << QByteArray("Smile\r\n") + toAnsi(QStringLiteral("Нажмите ? и ? — готово")) +
               QByteArray("\r\n\r\n") + toAnsi(kCredit) + QByteArray("\r\n");
}

void TestExport::saveItem() {
    QFETCH(QString, name);
    QFETCH(QString, shown);
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    QFETCH(QByteArray, bytes);
    TestEnv env;
    // A second entry makes the selection matter: the wrong entry would write a different name.
    MainWindowFixture m(
        {{name, QStringLiteral("Текст")}, {QStringLiteral("Другая"), QStringLiteral("x")}});
    m.select(name);
    // Set after select, which fills the box from the catalogue, so the file must carry the edited
    // text and not "Текст".
    m.w.txtText->setPlainText(shown);
    // Both files exist already: the one chosen and a longer one about to be replaced.
    env.writeBytes(QStringLiteral("notes.txt"), "keep me");
    // A 4096-byte file longer than any expected output: a write that did not truncate would leave
    // trailing Zs. In the first row this replaces the "keep me" content, since written is
    // notes.txt.
    env.writeBytes(written, QByteArray(4096, 'Z'));

    // The fake dialog answers the next file request with this path.
    env.dialogs.files.push_back(env.path(chosen));
    m.w.mnuSaveItem_Click();

    QCOMPARE(env.readBytes(written), bytes);
    // Skipped in the first row, where notes.txt is the output itself.
    if (written != QLatin1String("notes.txt"))
        QCOMPARE(env.readBytes(QStringLiteral("notes.txt")), QByteArray("keep me"));
    QCOMPARE(env.dialogs.fileRequests.size(), 1);
    const Dialogs::FileRequest& asked = env.dialogs.fileRequests.first();
    QVERIFY(asked.save);
    QCOMPARE(asked.title, QStringLiteral("Сохранение пасхалки"));
    QCOMPARE(asked.nameFilters, QStringList{QStringLiteral("Текстовый файл *.txt (*.txt)")});
    // No file name is proposed in the dialog.
    QCOMPARE(asked.fileName, QString());
    // The file written is not the one picked: no question about replacing the one picked.
    QVERIFY(!asked.confirmOverwrite);
    // The dialog is owned by the main window.
    QCOMPARE(env.dialogs.fileOwners.first().data(), &m.w);
    QVERIFY(env.dialogs.messages.isEmpty()); // nothing is said after a save
    // No temporary file is left beside it.
    QStringList expected{written, QStringLiteral("notes.txt")};
    // In the first row both names are notes.txt; without this the list would hold a duplicate the
    // set already merges.
    expected.removeDuplicates();
    QCOMPARE(writtenSet(env), QSet<QString>(expected.begin(), expected.end()));
}

void TestExport::saveItemTakesTheTextAsShown() {
    TestEnv env;
    // The stored text uses CR LF; it still comes out as two plain lines, with no doubled CR.
    MainWindowFixture m({{QStringLiteral("Пасьянс"), QStringLiteral("Строка 1\r\nСтрока 2")}});
    m.select(QStringLiteral("Пасьянс")); // the entry view fills the text box
    // "card" has no extension, so the file written is card.txt.
    env.dialogs.files.push_back(env.path(QStringLiteral("card")));
    m.w.mnuSaveItem_Click();
    QCOMPARE(env.readBytes(QStringLiteral("card.txt")),
             crlfLines({QStringLiteral("Пасьянс"), QStringLiteral("Строка 1"),
                        QStringLiteral("Строка 2"), QString(), kCredit}));
}

void TestExport::saveList_data() {
    // Storage order differs from list order to prove the list is written as sorted, e.g. b, A, c
    // is written A, b, c.
    QTest::addColumn<QStringList>("stored"); // storage order
    QTest::addColumn<QStringList>("listed"); // the order of the list

    QTest::newRow("empty category") << QStringList() << QStringList();
    QTest::newRow("three entries, in list order")
        << QStringList{QStringLiteral("b"), QStringLiteral("A"), QStringLiteral("c")}
        << QStringList{QStringLiteral("A"), QStringLiteral("b"), QStringLiteral("c")};
    QTest::newRow("Cyrillic and Latin")
        << QStringList{QStringLiteral("Ёжик"), QStringLiteral("Winamp"), QStringLiteral("Аська")}
        << QStringList{QStringLiteral("Winamp"), QStringLiteral("Аська"), QStringLiteral("Ёжик")};
}

// Expected file: count, credit, two blanks, the names in list order, two blanks, count, credit.
void TestExport::saveList() {
    QFETCH(QStringList, stored);
    QFETCH(QStringList, listed);
    TestEnv env;
    Rows rows;
    for (const QString& n : stored)
        rows << qMakePair(n, QStringLiteral("Текст"));
    MainWindowFixture m(rows);

    env.dialogs.files.push_back(env.path(QStringLiteral("список")));
    m.w.mnuSaveList_Click();

    // The empty row gives "Количество записей : 0" and a file of only the eight fixed lines.
    const QString count = kCount + QString::number(listed.size());
    const QStringList lines = QStringList{count, kCredit, QString(), QString()} + listed +
                              QStringList{QString(), QString(), count, kCredit};
    const QByteArray bytes = env.readBytes(QStringLiteral("список.txt"));
    QCOMPARE(bytes, crlfLines(lines));
    QCOMPARE(bytes.count("\r\n"), 8 + listed.size()); // three entries: eleven lines
    QCOMPARE(env.dialogs.fileRequests.size(), 1);
    QCOMPARE(env.dialogs.fileRequests.first().title, QStringLiteral("Сохранение списка"));
    QCOMPARE(env.dialogs.fileRequests.first().nameFilters,
             QStringList{QStringLiteral("Текстовый файл *.txt (*.txt)")});
    QVERIFY(env.dialogs.messages.isEmpty());
}

void TestExport::listIsTheListAsShown() {
    TestEnv env;
    MainWindowFixture m(
        {{QStringLiteral("b"), QStringLiteral("x")}, {QStringLiteral("a"), QStringLiteral("x")}});
    // A name the add window appended stays last; one stored since is not read.
    m.w.listModel->appendUnsorted(QStringLiteral("Ааа"));
    fill(QStringLiteral("Programs"), {{QStringLiteral("Unseen"), QStringLiteral("x")}});

    env.dialogs.files.push_back(env.path(QStringLiteral("list")));
    m.w.mnuSaveList_Click();
    // Three: the two stored names and the appended one; "Unseen" is neither listed nor counted.
    const QString count = kCount + QStringLiteral("3");
    QCOMPARE(
        env.readBytes(QStringLiteral("list.txt")),
        crlfLines({count, kCredit, QString(), QString(), QStringLiteral("a"), QStringLiteral("b"),
                   QStringLiteral("Ааа"), QString(), QString(), count, kCredit}));
}

// A first real save gives a file whose bytes the two cancelled commands must leave unchanged.
void TestExport::cancelWritesNothing() {
    TestEnv env;
    MainWindowFixture m({{QStringLiteral("Doom"), QStringLiteral("IDDQD")}});
    m.select(QStringLiteral("Doom"));
    env.dialogs.files.push_back(env.path(QStringLiteral("first")));
    m.w.mnuSaveItem_Click();
    const QByteArray first = env.readBytes(QStringLiteral("first.txt"));
    QVERIFY(!first.isEmpty());

    // The shared dialog still holds the last path after a cancel; neither command may
    // take that for a new choice.
    m.w.txtText->setPlainText(QStringLiteral("другой текст"));
    // An empty answer is a cancelled dialog.
    env.dialogs.files.push_back(std::nullopt);
    m.w.mnuSaveItem_Click();
    env.dialogs.files.push_back(std::nullopt);
    m.w.mnuSaveList_Click();

    // Three requests: the first save and both cancelled ones, so each command still asks.
    QCOMPARE(env.dialogs.fileRequests.size(), 3);
    QCOMPARE(env.readBytes(QStringLiteral("first.txt")), first);
    QCOMPARE(writtenFiles(env), QStringList{QStringLiteral("first.txt")});
    QVERIFY(env.dialogs.messages.isEmpty());
}

// No row selected and an empty box: the command returns before asking for a path, and the queued
// path stays unused.
void TestExport::emptyEntryAsksNothing() {
    TestEnv env;
    MainWindowFixture m({{QStringLiteral("Doom"), QStringLiteral("IDDQD")}});
    m.w.selectRow(-1);
    m.w.txtText->clear();
    env.dialogs.files.push_back(env.path(QStringLiteral("nothing")));
    m.w.mnuSaveItem_Click();
    QVERIFY(env.dialogs.fileRequests.isEmpty());
    QVERIFY(writtenFiles(env).isEmpty());
}

// Each row must fail for a different reason: a missing parent folder, a parent that is a regular
// file, and a target name taken by a folder. ".txt" is still appended to the chosen name.
void TestExport::unwritablePathIsReported_data() {
    QTest::addColumn<bool>("list");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");

    QTest::newRow("entry into a missing folder")
        << false << QStringLiteral("missing/notes") << QStringLiteral("missing/notes.txt");
    QTest::newRow("list under a regular file")
        << true << QStringLiteral("plain/notes") << QStringLiteral("plain/notes.txt");
    QTest::newRow("entry over a folder of that name")
        << false << QStringLiteral("folder") << QStringLiteral("folder.txt");
}

void TestExport::unwritablePathIsReported() {
    QFETCH(bool, list);
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    TestEnv env;
    MainWindowFixture m({{QStringLiteral("Doom"), QStringLiteral("IDDQD")}});
    m.select(QStringLiteral("Doom"));
    // Created in every row so that each failing row has the same folder to leave unchanged.
    env.writeBytes(QStringLiteral("plain"), "a file, not a folder");
    // A folder named exactly as the output of the third row, with a file in it that must survive.
    QVERIFY(QDir(env.dir()).mkdir(QStringLiteral("folder.txt")));
    env.writeBytes(QStringLiteral("folder.txt/inside"), "kept");

    env.dialogs.files.push_back(env.path(chosen));
    if (list)
        m.w.mnuSaveList_Click();
    else
        m.w.mnuSaveItem_Click();

    // Exactly one box: the error, and no other message.
    QCOMPARE(env.dialogs.messages.size(), 1);
    const Dialogs::MessageBox& box = env.dialogs.messages.first();
    QVERIFY2(box.text.startsWith(QStringLiteral("Не удалось сохранить файл!")),
             qPrintable(box.text));
    // The message names the full path with ".txt" added, not the path picked.
    QVERIFY2(box.text.contains(env.path(written)), qPrintable(box.text));
    QCOMPARE(box.icon, Dialogs::Icon::Exclamation);
    QCOMPARE(box.title, QStringLiteral("Ошибка"));
    // Nothing was made or changed, and no temporary file was left behind.
    QVERIFY(QFileInfo(env.path(QStringLiteral("plain"))).isFile());
    QCOMPARE(env.readBytes(QStringLiteral("plain")), QByteArray("a file, not a folder"));
    QCOMPARE(QDir(env.path(QStringLiteral("folder.txt"))).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("inside")});
    // Only "plain" is a file at the top level; folder.txt is a folder and is not listed.
    QCOMPARE(writtenSet(env), QSet<QString>{QStringLiteral("plain")});
}

// Creates the QApplication the widgets need and runs every private slot in order.
QTEST_MAIN(TestExport)
#include "test_export.moc"
