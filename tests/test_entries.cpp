/*
 * Drives the main window's entry commands against a catalogue on disk and checks their effects in
 * the store, the list, the count label, the text box and the dialogs shown. Each test builds a
 * TestEnv, then a MainWindowFixture holding the given rows for the Programs and optionally Games
 * categories, selects an entry and calls the window's slots or triggers its actions. Answers for
 * questions are queued in env.dialogs before the command that asks, and every message shown is
 * recorded there for comparison. Stored rows are read back through rowsOf, independent of the
 * window's own list.
 */
#include "base/catalogue/CategoryListModel.h"
#include "base/catalogue/CurrentCategory.h"
#include "base/platform/GlobalMain.h"
#include "base/platform/Links.h"
#include "gui/entries/frmEditItem.h"
#include "gui/main/frmMain.h"
#include "gui/toolkit/VistaButton.h"
#include "support/MainWindowFixture.h"
#include "support/TestEnv.h"
#include "support/Windows.h"

#include <QAction>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>

namespace {

// Text the entry box holds before any entry is selected.
const QString kWelcome = QStringLiteral("Приветствуем в программе Vantrelic");

} // namespace

// Qt Test runs each private slot as one test, and a slot ending in _data supplies the rows for the
// slot of the same name.
class TestEntries : public QObject {
    Q_OBJECT

private slots:
    void showsTheSelectedEntry();
    void screenshotCommandsFollowTheFolder();
    void failedLookupKeepsTextAndArmsNothing();
    void specialEntriesTurnTheCountIntoALink();
    void deleteAsksFirst();
    void deleteTheLastEntry();
    void deleteAndMoveNeedASelection();
    void moveLandsInTheTargetCategory();
    void refusedMoveLosesNothing();
    void commandsActOnTheSelectedRow_data();
    void commandsActOnTheSelectedRow();
};

void TestEntries::showsTheSelectedEntry() {
    TestEnv env;
    // Two names that differ only in letter case, a name with an apostrophe and a text spanning two
    // lines.
    MainWindowFixture m({{QStringLiteral("Quake"), QStringLiteral("первая\nвторая строка")},
                         {QStringLiteral("QUAKE"), QStringLiteral("другой текст")},
                         {QStringLiteral("Assassin's Creed"), QStringLiteral("апостроф")}});
    QCOMPARE(m.w.txtText->toPlainText(), kWelcome);

    m.select(QStringLiteral("Assassin's Creed"));
    QCOMPARE(m.w.txtText->toPlainText(), QStringLiteral("апостроф"));
    // The screenshot state takes the selected name, which the screenshot commands below depend on.
    QCOMPARE(m.w.screenshotState().CurrentItemName, QStringLiteral("Assassin's Creed"));
    // Each item shows its own entry, also where another differs only in letter case.
    m.select(QStringLiteral("QUAKE"));
    QCOMPARE(m.w.txtText->toPlainText(), QStringLiteral("другой текст"));
    QCOMPARE(m.w.screenshotState().CurrentItemName, QStringLiteral("QUAKE"));
    // The window's own cursor stands on the selected row, so Quake and QUAKE resolve to different
    // rows.
    QVERIFY(m.w.MainRs.isOpen());
    QCOMPARE(m.w.MainRs.Field(QStringLiteral("Name")), QStringLiteral("QUAKE"));
    m.select(QStringLiteral("Quake"));
    QCOMPARE(m.w.txtText->toPlainText(), QStringLiteral("первая\nвторая строка"));
    QCOMPARE(m.w.MainRs.Field(QStringLiteral("Name")), QStringLiteral("Quake"));
    // An ordinary entry shows the count of all three entries in the label.
    QCOMPARE(m.w.lblCount->text(), QStringLiteral("Количество записей: 3"));
}

void TestEntries::screenshotCommandsFollowTheFolder() {
    TestEnv env;
    // The only screenshot is for "Doom 3"; the one-letter file content is enough, since only the
    // name is looked at.
    env.writeBytes(QStringLiteral("ScreenShots/Doom 3_menu.jpg"), QByteArray("jpg"));
    MainWindowFixture m(
        named({QStringLiteral("Doom"), QStringLiteral("Doom 3"), QStringLiteral("Quake")}));
    // Nothing selected yet, so the screenshot command starts disabled.
    QVERIFY(!m.w.cmdViewScreen->isEnabled());

    // A file of the longer name counts for the shorter one too.
    m.select(QStringLiteral("Doom"));
    QVERIFY(m.w.cmdViewScreen->isEnabled());
    QVERIFY(m.w.mnuScrShot->isEnabled());
    m.select(QStringLiteral("Quake"));
    QVERIFY(!m.w.cmdViewScreen->isEnabled());
    QVERIFY(!m.w.mnuScrShot->isEnabled());
    m.select(QStringLiteral("Doom 3"));
    QVERIFY(m.w.cmdViewScreen->isEnabled());
}

void TestEntries::failedLookupKeepsTextAndArmsNothing() {
    TestEnv env;
    // Ghost has a screenshot but is deleted from the store after the list was filled, so the list
    // still shows it.
    env.writeBytes(QStringLiteral("ScreenShots/Ghost.png"), QByteArray("png"));
    MainWindowFixture m(named({QStringLiteral("Doom"), QStringLiteral("Ghost")}));
    m.select(QStringLiteral("Doom"));
    removeFromStore(QStringLiteral("Programs"), QStringLiteral("Ghost"));

    m.select(QStringLiteral("Ghost"));
    // The lookup fails, so the box keeps Doom's text, while the screenshot state still follows the
    // listed name.
    QCOMPARE(m.w.txtText->toPlainText(), QStringLiteral("Текст Doom"));
    QVERIFY(m.w.cmdViewScreen->isEnabled());
    QCOMPARE(m.w.screenshotState().CurrentItemName, QStringLiteral("Ghost"));

    // The cursor the previous entry left behind is not used: Doom survives a delete of Ghost.
    env.dialogs.answers = {Dialogs::Answer::Yes};
    m.w.mnuDeleteItem_Click();
    // One message for the question and one reporting that Ghost is not found; the list keeps both
    // items since nothing was removed through it.
    QCOMPARE(env.dialogs.messages.size(), 2);
    QVERIFY(env.dialogs.messages.at(1).text.startsWith(QStringLiteral("Запись Ghost не найдена!")));
    QCOMPARE(rowsOf(QStringLiteral("Programs")), named({QStringLiteral("Doom")}));
    QCOMPARE(m.w.listModel->count(), 2);
}

void TestEntries::specialEntriesTurnTheCountIntoALink() {
    TestEnv env;
    MainWindowFixture m(named({QStringLiteral("Google Earth"), QStringLiteral("Opera"),
                               QStringLiteral("Windows 7"), QStringLiteral("WINDOWS 7")}));
    // The redirect address is built from the project site, and the launcher records every address
    // it is asked to open.
    const QString redirect = Links::ProjectSite + QStringLiteral("/redir/google_earth.php");

    m.select(QStringLiteral("Google Earth"));
    QCOMPARE(m.w.lblCount->text(), QStringLiteral("Секреты Google Earth"));
    m.w.lblCount_Click();
    QCOMPARE(env.launcher.opened, QStringList{redirect});

    // An ordinary entry keeps the caption, but the click now goes nowhere.
    m.select(QStringLiteral("Opera"));
    QCOMPARE(m.w.lblCount->text(), QStringLiteral("Секреты Google Earth"));
    m.w.lblCount_Click();
    QCOMPARE(env.launcher.opened.size(), 1);

    m.select(QStringLiteral("Windows 7"));
    // This entry has its own caption, yet clicking it opens nothing further: the count of opened
    // addresses stays at one.
    QCOMPARE(m.w.lblCount->text(), QStringLiteral("Windows 7 superbar"));
    m.w.lblCount_Click();
    QCOMPARE(env.launcher.opened.size(), 1);
    // The comparison is exact: another letter case is an ordinary entry.
    m.w.LoadDB();
    m.select(QStringLiteral("WINDOWS 7"));
    QCOMPARE(m.w.lblCount->text(), QStringLiteral("Количество записей: 4"));
}

void TestEntries::deleteAsksFirst() {
    TestEnv env;
    MainWindowFixture m(named({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    m.select(QStringLiteral("b"));

    // Answering No must leave the store, the selection and the shown text as they were.
    env.dialogs.answers = {Dialogs::Answer::No};
    m.w.mnuDeleteItem_Click();
    QCOMPARE(env.dialogs.messages.size(), 1);
    const Dialogs::MessageBox& ask = env.dialogs.messages.at(0);
    QCOMPARE(ask.text, QStringLiteral("Вы действительно хотите удалить запись b ?"));
    QCOMPARE(ask.title, QStringLiteral("Vantrelic"));
    QCOMPARE(ask.icon, Dialogs::Icon::Question);
    QCOMPARE(ask.buttons, Dialogs::Buttons::YesNo);
    QCOMPARE(rowsOf(QStringLiteral("Programs")).size(), 3);
    QCOMPARE(m.w.selectedName(), QStringLiteral("b"));
    QCOMPARE(m.w.txtText->toPlainText(), QStringLiteral("Текст b"));

    // The Delete key asks the same question; Yes removes the entry everywhere.
    env.dialogs.answers = {Dialogs::Answer::Yes};
    m.w.List1_KeyDown(46, 0);
    QCOMPARE(env.dialogs.messages.size(), 2);
    QCOMPARE(rowsOf(QStringLiteral("Programs")), named({QStringLiteral("a"), QStringLiteral("c")}));
    QCOMPARE(m.w.listModel->names(), (QStringList{QStringLiteral("a"), QStringLiteral("c")}));
    QCOMPARE(m.w.lblCount->text(), QStringLiteral("Количество записей: 2"));
    // After the delete the text box is emptied and no row is selected.
    QVERIFY(m.w.txtText->toPlainText().isEmpty());
    QCOMPARE(m.w.selectedRow(), -1);
}

void TestEntries::deleteTheLastEntry() {
    TestEnv env;
    MainWindowFixture m(named({QStringLiteral("Doom"), QStringLiteral("Quake")}));
    // With text in the search box, emptying it selects the first remaining entry.
    m.w.txtSearch->setText(QStringLiteral("qu"));
    QCOMPARE(m.w.selectedName(), QStringLiteral("Quake"));
    // Answers are used in order: the first serves this delete, the second the delete of Doom
    // below.
    env.dialogs.answers = {Dialogs::Answer::Yes, Dialogs::Answer::Yes};
    m.w.mnuDeleteItem_Click();
    QVERIFY(m.w.txtSearch->text().isEmpty());
    QCOMPARE(m.w.selectedName(), QStringLiteral("Doom"));
    QVERIFY(m.w.txtText->toPlainText().isEmpty());

    // Doom is selected after the search was emptied, so this removes the last entry and the count
    // drops to 0.
    m.w.mnuDeleteItem_Click();
    QVERIFY(rowsOf(QStringLiteral("Programs")).isEmpty());
    QCOMPARE(m.w.listModel->count(), 0);
    QCOMPARE(m.w.lblCount->text(), QStringLiteral("Количество записей: 0"));
}

void TestEntries::deleteAndMoveNeedASelection() {
    TestEnv env;
    MainWindowFixture m(named({QStringLiteral("a"), QStringLiteral("b")}));
    // Moving "a" to Games leaves no row selected.
    m.select(QStringLiteral("a"));
    m.w.mnuGames_Click();
    QCOMPARE(rowsOf(QStringLiteral("Games")), named({QStringLiteral("a")}));
    QCOMPARE(m.w.selectedRow(), -1);

    // Nothing is selected now and the cursor stands on the moved row in another category:
    // neither command may act on it.
    env.dialogs.answers = {Dialogs::Answer::Yes};
    // The queued Yes is never used: no question is asked and no row changes in any of the three
    // categories.
    m.w.List1_KeyDown(46, 0);
    m.w.mnuDeleteItem_Click();
    m.w.MoveItem(QStringLiteral("x"), QString(), QStringLiteral("Movie"));
    QVERIFY(env.dialogs.messages.isEmpty());
    QCOMPARE(rowsOf(QStringLiteral("Games")), named({QStringLiteral("a")}));
    QCOMPARE(rowsOf(QStringLiteral("Programs")), named({QStringLiteral("b")}));
    QVERIFY(rowsOf(QStringLiteral("Movie")).isEmpty());
}

void TestEntries::moveLandsInTheTargetCategory() {
    TestEnv env;
    // Two screenshot files for the same name, to show both stay in place after the move.
    env.writeBytes(QStringLiteral("ScreenShots/Doom.jpg"), QByteArray("jpg"));
    env.writeBytes(QStringLiteral("ScreenShots/Doom_2.jpg"), QByteArray("jpg"));
    MainWindowFixture m(named({QStringLiteral("Doom"), QStringLiteral("Quake")}),
                        named({QStringLiteral("Tetris")}));
    QVERIFY(!m.w.mnuSoft->isVisible());
    m.select(QStringLiteral("Doom"));
    // The text moves as the window shows it, the user's own change included.
    m.w.txtText->setPlainText(QStringLiteral("правка\nперед переносом"));
    // Triggering the action runs the same move as the menu click.
    m.w.mnuGames->trigger();

    QCOMPARE(rowsOf(QStringLiteral("Programs")), named({QStringLiteral("Quake")}));
    QCOMPARE(rowsOf(QStringLiteral("Games")),
             (Rows{qMakePair(QStringLiteral("Tetris"), QStringLiteral("Текст Tetris")),
                   qMakePair(QStringLiteral("Doom"), QStringLiteral("правка\nперед переносом"))}));
    QCOMPARE(m.w.listModel->names(), QStringList{QStringLiteral("Quake")});
    QCOMPARE(m.w.lblCount->text(), QStringLiteral("Количество записей: 1"));
    QVERIFY(m.w.txtText->toPlainText().isEmpty());
    // The window stays on Programs after the move.
    QCOMPARE(m.w.category().table(), QStringLiteral("Programs"));
    QVERIFY(env.dialogs.messages.isEmpty());

    // The screenshots keep their names and are found in the new category.
    QVERIFY(QFile::exists(env.path(QStringLiteral("ScreenShots/Doom.jpg"))));
    QVERIFY(QFile::exists(env.path(QStringLiteral("ScreenShots/Doom_2.jpg"))));
    // Switching by the category's displayed caption loads Games, where Doom's screenshots enable
    // the command again.
    chooseCategory(m.w, QStringLiteral("Игры"));
    m.select(QStringLiteral("Doom"));
    QVERIFY(m.w.cmdViewScreen->isEnabled());
    QCOMPARE(m.w.txtText->toPlainText(), QStringLiteral("правка\nперед переносом"));
}

void TestEntries::refusedMoveLosesNothing() {
    TestEnv env;
    MainWindowFixture m(named({QStringLiteral("Doom"), QStringLiteral("Quake")}));
    m.select(QStringLiteral("Doom"));
    // An entry text the store will not take: the entry must stay where it was.
    m.w.txtText->clear();
    m.w.mnuMovie_Click();

    QCOMPARE(env.dialogs.messages.size(), 1);
    const Dialogs::MessageBox& msg = env.dialogs.messages.at(0);
    // The header "Не удалось перенести запись!\n" is 29 characters, so more than 30 means the
    // store's own reason follows it.
    QVERIFY2(msg.text.startsWith(QStringLiteral("Не удалось перенести запись!\n")) &&
                 msg.text.size() > 30,
             qPrintable(msg.text));
    QCOMPARE(msg.title, QStringLiteral("Ошибка"));
    QCOMPARE(msg.icon, Dialogs::Icon::Exclamation);
    QCOMPARE(rowsOf(QStringLiteral("Programs")),
             named({QStringLiteral("Doom"), QStringLiteral("Quake")}));
    QVERIFY(rowsOf(QStringLiteral("Movie")).isEmpty());
    QCOMPARE(m.w.listModel->count(), 2);
    // The refused move keeps the selection and the count, 2.
    QCOMPARE(m.w.selectedName(), QStringLiteral("Doom"));
    QCOMPARE(m.w.lblCount->text(), QStringLiteral("Количество записей: 2"));
}

void TestEntries::commandsActOnTheSelectedRow_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("selected");
    // Four commands times two selections give eight rows, named like "delete doom".
    for (const char* command : {"delete", "edit", "move", "export"})
        for (const char* selected : {"doom", "Doom"})
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(command, selected)))
                << QString::fromLatin1(command) << QString::fromLatin1(selected);
}

void TestEntries::commandsActOnTheSelectedRow() {
    QFETCH(QString, command);
    QFETCH(QString, selected);
    TestEnv env;
    // Two entries whose names differ only in letter case, as edits, moves and other tools
    // make them.
    const Rows pair{{QStringLiteral("Doom"), QStringLiteral("текст Doom")},
                    {QStringLiteral("Quake"), QStringLiteral("текст Quake")},
                    {QStringLiteral("doom"), QStringLiteral("текст doom")}};
    // Doom and doom sit apart in the list with Quake between them once sorted.
    MainWindowFixture m(pair);
    const QString other =
        selected == QLatin1String("doom") ? QStringLiteral("Doom") : QStringLiteral("doom");
    const auto otherRow = qMakePair(other, QStringLiteral("текст ") + other);
    m.select(selected);
    // The shown text proves the selected row, not just its name, was read.
    QCOMPARE(m.w.txtText->toPlainText(), QStringLiteral("текст ") + selected);

    if (command == QLatin1String("delete")) {
        env.dialogs.answers = {Dialogs::Answer::Yes};
        m.w.mnuDeleteItem->trigger();
        QCOMPARE(env.dialogs.messages.at(0).text,
                 QStringLiteral("Вы действительно хотите удалить запись ") + selected +
                     QStringLiteral(" ?"));
    } else if (command == QLatin1String("edit")) {
        m.w.mnuEditItem->trigger();
        // The edit dialog is taken from the modals the environment recorded; setting the name and
        // clicking its button saves the rename with the text unchanged.
        auto* edit = lastModal<frmEditItem>(env);
        QVERIFY(edit);
        edit->txtName->setText(selected + QStringLiteral(" II"));
        emit edit->VistaButton1->Click();
    } else if (command == QLatin1String("move")) {
        m.w.mnuGames->trigger();
        // The move carries the selected entry's text, not the other one's.
        QCOMPARE(rowsOf(QStringLiteral("Games")),
                 (Rows{qMakePair(selected, QStringLiteral("текст ") + selected)}));
    } else {
        // The save dialog is answered with this path; the export lands in entry.txt and starts
        // with the name and text lines.
        env.dialogs.files.push_back(env.path(QStringLiteral("entry")));
        m.w.mnuSaveItem->trigger();
        QVERIFY(env.readAnsi(QStringLiteral("entry.txt"))
                    .startsWith(selected + QStringLiteral("\nтекст ") + selected + '\n'));
        // Export writes nothing to the store, so the test ends here.
        QCOMPARE(rowsOf(QStringLiteral("Programs")), pair);
        return;
    }

    // The other entry of that name is untouched, in the file and in the list.
    const Rows stored = rowsOf(QStringLiteral("Programs"));
    QVERIFY(stored.contains(otherRow));
    QVERIFY(m.w.listModel->names().contains(other));
    // An edit keeps three rows with the selected one renamed; delete and move leave two and drop
    // the selected name from the list.
    if (command == QLatin1String("edit")) {
        QVERIFY(stored.contains(
            qMakePair(selected + QStringLiteral(" II"), QStringLiteral("текст ") + selected)));
        QCOMPARE(stored.size(), 3);
    } else {
        QVERIFY(!m.w.listModel->names().contains(selected));
        QCOMPARE(stored.size(), 2);
    }
}

QTEST_MAIN(TestEntries)
#include "test_entries.moc"
