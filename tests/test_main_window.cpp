// The main window: its controls and menu, choosing a category, loading it into the list,
// the list's mouse and key shortcuts, and the promotional links.

#include "base/catalogue/CatalogueStore.h"
#include "base/catalogue/Categories.h"
#include "base/catalogue/CategoryListModel.h"
#include "base/catalogue/CurrentCategory.h"
#include "base/platform/GlobalMain.h"
#include "base/platform/Links.h"
#include "gui/main/frmMain.h"
#include "gui/toolkit/VistaButton.h"
#include "support/MainWindowFixture.h"
#include "support/TestEnv.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>

namespace {

// What txtText shows while no entry is selected: after the first load, after a reload, and in an
// empty category.
const QString kWelcome = QStringLiteral("Приветствуем в программе Vantrelic");

// A catalogue holding the given entries, in this storage order.
void makeCatalogue(const TestEnv& env, const QList<std::pair<QString, QStringList>>& tables = {}) {
    // The file name the window opens; the same path is reused by tests that reopen the catalogue
    // to check it.
    const QString path = env.path(QStringLiteral("Vantrelic.dat"));
    // Tables are named as stored ("Games", "Programs", "OS"), not by the selector's titles; each
    // entry's text is "Текст: " plus its name, which tests then expect in txtText.
    CreateCatalogue(path);
    CatalogueHandle db = OpenCatalogue(path);
    for (const auto& [table, names] : tables)
        for (const QString& name : names)
            AppendEntry(db, table, name, QStringLiteral("Текст: ") + name);
}

// Names in the list model's order, that is, as the list shows them.
QStringList listed(const frmMain& w) {
    return w.listModel->names();
}

// Object names of the hidden move-menu actions; tests expect only the current category's own item
// to be hidden.
QStringList hiddenMoveItems(const frmMain& w) {
    QStringList hidden;
    for (QAction* a : w.mnu_move->actions())
        if (!a->isVisible())
            hidden << a->objectName();
    return hidden;
}

// The user chooses a selector item with the keyboard.
void choose(frmMain& w, const QString& title) {
    chooseCategory(w, title);
}

// A key pressed in the list, where the user works, and what it sets off.
void keyInList(frmMain& w, Qt::Key key) {
    // Focus goes to the list first so the key takes the user's path through it before anything
    // else sees it.
    w.List1->setFocus();
    QTest::keyClick(w.List1, key);
    // Commands set off by a key run after its delivery ends, so events are processed before the
    // caller looks at dialogs or the list.
    QCoreApplication::processEvents();
}

// One key press delivered to a widget, as the keyboard delivers it.
void deliverKey(QWidget* target, Qt::Key key, Qt::KeyboardModifiers mods = {}) {
    // The event lives in this frame, so calls made one after another from the same place can put
    // their events at one address; keyPreviewTakesEachKeyOnce relies on that.
    QKeyEvent e(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(target, &e);
}

QPoint rowCentre(const frmMain& w, int row) {
    // Viewport coordinates, which is where the mouse clicks of these tests are sent.
    return w.List1->visualRect(w.listModel->index(row)).center();
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    void layoutAndMenu();
    void emptyCategory();
    void listSortsIgnoringCase();
    void categorySwitchHidesItsMoveItem();
    void choosingTheSameCategoryReloads();
    void loadingWithTextInSearchBox();
    void catalogueGoneWhileRunning();
    void doubleClickFillsSearch();
    void rightClickMenu();
    void listKeys();
    void moveItemsPassTheirTable_data();
    void moveItemsPassTheirTable();
    void windows7Label();
    void bannerClick();
    void eachChoiceLoadsOnce();
    void mergedEntriesTakeTheirPlaces();
    void keyPreviewTakesEachKeyOnce();
    void previewCommandsRunAfterTheKeyArrives();
    void listKeysActOnTheChosenEntry_data();
    void listKeysActOnTheChosenEntry();
};

void TestMainWindow::layoutAndMenu() {
    TestEnv env;
    makeCatalogue(env);
    frmMain w;
    watchList(w);
    w.show();

    // Minimum equal to maximum, checked next, keeps the window at this fixed size.
    QCOMPARE(w.size(), QSize(720, 549));
    QCOMPARE(w.minimumSize(), w.maximumSize());
    QVERIFY(w.windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(w.palette().color(QPalette::Window), QColor(240, 238, 224));
    QCOMPARE(w.List1->palette().color(QPalette::Base), QColor(240, 238, 224));
    QCOMPARE(w.txtText->palette().color(QPalette::Base), QColor(240, 238, 224));
    QVERIFY(!w.txtText->isReadOnly());
    QVERIFY(!w.windowIcon().isNull());

    // Expected geometry of each control, in pixels relative to the window.
    const QList<std::pair<QWidget*, QRect>> places{
        {w.txtSearch, {8, 8, 257, 19}},    {w.List1, {8, 32, 257, 485}},
        {w.Combo1, {272, 8, 177, 21}},     {w.txtText, {272, 32, 441, 485}},
        {w.Picture1, {328, 80, 322, 94}},  {w.Label2, {456, 11, 89, 17}},
        {w.Label1, {552, 8, 161, 17}},     {w.lblCount, {576, 527, 137, 17}},
        {w.cmdAddItem, {8, 520, 113, 25}}, {w.cmdViewScreen, {128, 520, 129, 25}},
        {w.cmdConfig, {264, 520, 97, 25}}, {w.cmdUpdate, {368, 520, 97, 25}},
        {w.cmdAbout, {472, 520, 97, 25}},
    };
    for (const auto& [widget, rect] : places) {
        // Also proves each control carries a unique object name that finds it among the window's
        // children.
        QCOMPARE(w.findChild<QWidget*>(widget->objectName()), widget);
        QCOMPARE(widget->geometry(), rect);
    }
    QVERIFY(!w.File1->isVisible());
    QCOMPARE(w.Picture1->pixmap().size(), QSize(318, 90));
    QCOMPARE(w.Label2->text(), QStringLiteral("Windows 7 здесь!"));
    QCOMPARE(w.cmdAddItem->Caption(), QStringLiteral("Добавить запись"));
    QCOMPARE(w.cmdViewScreen->Caption(), QStringLiteral("Просмотр скриншота"));
    QCOMPARE(w.cmdConfig->Caption(), QStringLiteral("Конфигурация"));
    QCOMPARE(w.cmdUpdate->Caption(), QStringLiteral("Обновить базу"));
    QCOMPARE(w.cmdAbout->Caption(), QStringLiteral("О программе..."));
    // Nothing is selected after the load, so there is no screenshot to view.
    QVERIFY(!w.cmdViewScreen->Enabled());
    QVERIFY(!w.mnuScrShot->isEnabled());

    QStringList titles;
    for (int i = 0; i < w.Combo1->count(); ++i)
        titles << w.Combo1->itemText(i);
    QStringList expected;
    // The selector and the move menu (compared below) both follow kCategories in its order.
    for (const Category& c : kCategories)
        expected << QString::fromUtf8(c.title);
    QCOMPARE(titles, expected);

    QStringList menu;
    for (QAction* a : w.lstMenu->actions())
        menu << (a->isSeparator() ? QStringLiteral("-") : a->text());
    QCOMPARE(menu, (QStringList{"Просмотр скриншота", "Редактировать запись...", "Удалить запись",
                                "-", "Сохранить запись...", "Сохранить список...",
                                "Добавить скриншот...", "Перенести в раздел:"}));
    QStringList moves;
    for (QAction* a : w.mnu_move->actions())
        moves << a->text();
    QCOMPARE(moves, expected);
    QCOMPARE(w.lstMenu->title(), QStringLiteral("ListMenu"));
}

void TestMainWindow::emptyCategory() {
    TestEnv env;
    makeCatalogue(env, {{"Games", {"Doom"}}});
    frmMain w;
    watchList(w);
    w.show();
    // The window opens on Programs, which holds nothing here; the one entry is under Games.
    QCOMPARE(w.category().table(), QStringLiteral("Programs"));
    QVERIFY(listed(w).isEmpty());
    QCOMPARE(w.txtText->toPlainText(), kWelcome);
    QCOMPARE(w.lblCount->text(), QStringLiteral("Количество записей: 0"));
}

void TestMainWindow::listSortsIgnoringCase() {
    TestEnv env;
    makeCatalogue(env, {{"Programs", {"b", "A", "c"}}});
    frmMain w;
    watchList(w);
    w.show();
    // Stored as b, A, c and shown in alphabetical order regardless of case; loading selects
    // nothing.
    QCOMPARE(listed(w), (QStringList{"A", "b", "c"}));
    QCOMPARE(w.selectedRow(), -1);
    QCOMPARE(w.selectedName(), QString());
    QCOMPARE(w.txtText->toPlainText(), kWelcome);
    QCOMPARE(w.lblCount->text(), QStringLiteral("Количество записей: 3"));
    // Both handles stay open after the load.
    QVERIFY(w.MainRs.isOpen());
    QVERIFY(w.MainDb.isOpen());
}

void TestMainWindow::categorySwitchHidesItsMoveItem() {
    TestEnv env;
    makeCatalogue(env, {{"Games", {"Quake", "Doom"}}, {"Programs", {"Word"}}});
    frmMain w;
    watchList(w);
    w.show();
    // The current category's own move item is hidden: mnuSoft while Programs is current, mnuGames
    // while Games is.
    QCOMPARE(hiddenMoveItems(w), QStringList{"mnuSoft"});

    choose(w, QStringLiteral("Игры"));
    QCOMPARE(w.category().table(), QStringLiteral("Games"));
    QCOMPARE(hiddenMoveItems(w), QStringList{"mnuGames"});
    QCOMPARE(listed(w), (QStringList{"Doom", "Quake"}));
    QCOMPARE(w.lblCount->text(), QStringLiteral("Количество записей: 2"));

    choose(w, QStringLiteral("Программы"));
    QCOMPARE(w.category().table(), QStringLiteral("Programs"));
    QCOMPARE(hiddenMoveItems(w), QStringList{"mnuSoft"});
    QCOMPARE(listed(w), QStringList{"Word"});
}

void TestMainWindow::choosingTheSameCategoryReloads() {
    TestEnv env;
    makeCatalogue(env, {{"Programs", {"Word"}}});
    frmMain w;
    watchList(w);
    w.show();
    w.selectRow(0);
    QCOMPARE(w.txtText->toPlainText(), QStringLiteral("Текст: Word"));

    // A second handle adds an entry behind the window's back; choosing the already current title
    // must read the table again.
    CatalogueHandle db = OpenCatalogue(env.path(QStringLiteral("Vantrelic.dat")));
    AppendEntry(db, QStringLiteral("Programs"), QStringLiteral("Excel"), QStringLiteral("x"));
    choose(w, QStringLiteral("Программы"));
    QCOMPARE(listed(w), (QStringList{"Excel", "Word"}));
    // The reload drops the selection and shows the welcome text.
    QCOMPARE(w.selectedRow(), -1);
    QCOMPARE(w.txtText->toPlainText(), kWelcome);
}

void TestMainWindow::loadingWithTextInSearchBox() {
    TestEnv env;
    makeCatalogue(env, {{"Games", {"zork", "Arkanoid", "Tetris"}}});
    frmMain w;
    watchList(w);
    w.show();
    // Text typed before the switch; the switch empties the box and then selects the first name in
    // sorted order.
    QTest::keyClicks(w.txtSearch, QStringLiteral("tet"));

    choose(w, QStringLiteral("Игры"));
    QCOMPARE(w.txtSearch->text(), QString());
    QCOMPARE(w.selectedName(), QStringLiteral("Arkanoid"));
    QCOMPARE(w.txtText->toPlainText(), QStringLiteral("Текст: Arkanoid"));
    QCOMPARE(w.lblCount->text(), QStringLiteral("Количество записей: 3"));
}

void TestMainWindow::catalogueGoneWhileRunning() {
    TestEnv env;
    makeCatalogue(env, {{"Games", {"Doom"}}});
    frmMain w;
    watchList(w);
    w.show();
    QCOMPARE(env.exitRequests, 0);

    // Replaced behind the program's back by something that is no catalogue.
    const QString path = env.path(QStringLiteral("Vantrelic.dat"));
    // Both handles are let go before the file is removed, so the window keeps nothing of the old
    // catalogue open.
    w.MainDb.release();
    w.MainRs.release();
    QFile::remove(path);
    // 3000 bytes of 'x', a file that cannot be read as a catalogue.
    env.writeBytes(QStringLiteral("Vantrelic.dat"), QByteArray(3000, 'x'));
    choose(w, QStringLiteral("Игры"));
    // One exit request and one critical message follow the failed load.
    QCOMPARE(env.exitRequests, 1);
    QCOMPARE(env.dialogs.messages.size(), 1);
    QVERIFY(!env.dialogs.messages.first().text.isEmpty());
    QCOMPARE(env.dialogs.messages.first().icon, Dialogs::Icon::Critical);
    // The bad file is left as it was, neither overwritten nor recreated.
    QCOMPARE(env.readBytes(QStringLiteral("Vantrelic.dat")), QByteArray(3000, 'x'));
}

void TestMainWindow::doubleClickFillsSearch() {
    TestEnv env;
    makeCatalogue(env, {{"Programs", {"Word", "WordPad", "Excel"}}});
    frmMain w;
    watchList(w);
    w.show();
    // Sorted, the list reads Excel, Word, WordPad, so row 1 is Word.
    const QPoint at = rowCentre(w, 1); // Word
    QTest::mouseClick(w.List1->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(w.List1->viewport(), Qt::LeftButton, {}, at);
    // The double click puts the name and a trailing space in the search box, and the selection
    // stays on Word.
    QCOMPARE(w.txtSearch->text(), QStringLiteral("Word "));
    QCOMPARE(w.selectedName(), QStringLiteral("Word"));
}

void TestMainWindow::rightClickMenu() {
    TestEnv env;
    makeCatalogue(env, {{"Programs", {"Access", "Word"}}});
    frmMain w;
    watchList(w);
    w.show();
    // With nothing selected a right click neither shows the menu nor selects the row under it.
    QTest::mouseClick(w.List1->viewport(), Qt::RightButton, {}, rowCentre(w, 1));
    QVERIFY(!w.lstMenu->isVisible());
    QCOMPARE(w.selectedRow(), -1);

    QTest::mouseClick(w.List1->viewport(), Qt::LeftButton, {}, rowCentre(w, 0));
    QCOMPARE(w.selectedName(), QStringLiteral("Access"));
    // A right click on another row keeps the selection on Access while the menu shows.
    QTest::mouseClick(w.List1->viewport(), Qt::RightButton, {}, rowCentre(w, 1));
    QVERIFY(w.lstMenu->isVisible());
    QCOMPARE(w.selectedName(), QStringLiteral("Access"));
    w.lstMenu->hide();

    // A quick second right press is a press too: the menu again, the selection kept, and no
    // double click reaches the search box.
    QTest::mouseDClick(w.List1->viewport(), Qt::RightButton, {}, rowCentre(w, 1));
    QVERIFY(w.lstMenu->isVisible());
    QCOMPARE(w.selectedName(), QStringLiteral("Access"));
    QCOMPARE(w.txtSearch->text(), QString());
    w.lstMenu->hide();
}

void TestMainWindow::listKeys() {
    TestEnv env;
    makeCatalogue(env, {{"Programs", {"Access", "Word"}}});
    QImage shot(40, 30, QImage::Format_RGB32);
    shot.fill(Qt::darkGreen);
    // Only Word gets a screenshot, so only Word enables viewing it.
    QVERIFY(QDir().mkpath(env.path(QStringLiteral("ScreenShots"))));
    QVERIFY(shot.save(env.path(QStringLiteral("ScreenShots/Word.png"))));
    frmMain w;
    watchList(w);
    w.show();

    // Space views the screenshot only while there is one to view.
    w.selectRow(0);
    QVERIFY(!w.cmdViewScreen->Enabled());
    keyInList(w, Qt::Key_Space);
    QVERIFY(env.dialogs.modalWindows.isEmpty());
    w.selectRow(1);
    QVERIFY(w.cmdViewScreen->Enabled());
    QVERIFY(w.mnuScrShot->isEnabled());
    keyInList(w, Qt::Key_Space);
    QCOMPARE(env.dialogs.modalWindows.size(), 1);
    // The QPointer is null if the window has already gone, and deleting null does nothing.
    for (const QPointer<QWidget>& m : env.dialogs.modalWindows)
        delete m.data();

    // A full stop is a letter key, not Delete: nothing is asked.
    keyInList(w, Qt::Key_Period);
    QVERIFY(env.dialogs.messages.isEmpty());

    // Delete asks before deleting.
    env.dialogs.answers.push_back(Dialogs::Answer::No);
    keyInList(w, Qt::Key_Delete);
    QCOMPARE(env.dialogs.messages.size(), 1);
    QCOMPARE(env.dialogs.messages.first().icon, Dialogs::Icon::Question);
    QCOMPARE(listed(w), (QStringList{"Access", "Word"}));
}

void TestMainWindow::moveItemsPassTheirTable_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("table");
    // One data row per category, named after its move item's object name.
    for (const Category& c : kCategories)
        QTest::newRow(c.menuItem) << QString::fromLatin1(c.menuItem)
                                  << QString::fromLatin1(c.table);
}

void TestMainWindow::moveItemsPassTheirTable() {
    QFETCH(QString, item);
    QFETCH(QString, table);
    TestEnv env;
    // The current category's move item is hidden, so to move into Programs the entries start in
    // Games and Games is chosen first.
    const bool fromGames = table == QLatin1String("Programs");
    makeCatalogue(env, {{fromGames ? "Games" : "Programs", {"Doom", "Word"}}});
    frmMain w;
    watchList(w);
    w.show();
    if (fromGames)
        choose(w, QStringLiteral("Игры"));
    // Doom and Word sort as stored, so row 1 is Word.
    w.selectRow(1);
    QAction* action = w.mnu_move->findChild<QAction*>(item);
    QVERIFY(action);
    QVERIFY(action->isVisible());
    action->trigger();

    // The entry lands in the item's own category.
    CatalogueHandle db = OpenCatalogue(env.path(QStringLiteral("Vantrelic.dat")));
    EntryCursor moved = FindEntry(db, table, QStringLiteral("Word"));
    QVERIFY(!moved.atEnd());
    QCOMPARE(moved.Field(QStringLiteral("Ref")), QStringLiteral("Текст: Word"));
    // The moved entry leaves the current list.
    QCOMPARE(listed(w), QStringList{"Doom"});
}

void TestMainWindow::windows7Label() {
    TestEnv env;
    makeCatalogue(env,
                  {{"OS", {"Windows XP", "windows 7 ultimate", "Linux"}}, {"Programs", {"Word"}}});
    frmMain w;
    watchList(w);
    w.show();
    // The label switches to OS, fills the search box and selects the first name starting with it
    // regardless of case, and opens the partner site.
    QTest::mouseClick(w.Label2, Qt::LeftButton);
    QCOMPARE(w.Combo1->currentText(), QStringLiteral("Операционные системы"));
    QCOMPARE(w.category().table(), QStringLiteral("OS"));
    QCOMPARE(w.txtSearch->text(), QStringLiteral("Windows 7"));
    // Among Linux, windows 7 ultimate and Windows XP, the first match for "Windows 7" ignoring
    // case is "windows 7 ultimate".
    QCOMPARE(w.selectedName(), QStringLiteral("windows 7 ultimate"));
    QCOMPARE(env.launcher.opened, QStringList{Links::PartnerSite});

    // Again, now that the category is current already: the box is refilled.
    QTest::mouseClick(w.Label2, Qt::LeftButton);
    QCOMPARE(w.txtSearch->text(), QStringLiteral("Windows 7"));
    QCOMPARE(w.selectedName(), QStringLiteral("windows 7 ultimate"));
    // Each click opens the partner site again.
    QCOMPARE(env.launcher.opened.size(), 2);
}

void TestMainWindow::bannerClick() {
    TestEnv env;
    makeCatalogue(env);
    frmMain w;
    watchList(w);
    w.show();
    QVERIFY(w.Picture1->isVisible());
    QTest::mouseClick(w.Picture1, Qt::LeftButton);
    // The banner hides itself and opens three links, in this order.
    QVERIFY(!w.Picture1->isVisible());
    QCOMPARE(env.launcher.opened,
             (QStringList{Links::PartnerSite, Links::ProjectSite, Links::ProjectForum}));
    QCOMPARE(Links::ProjectForum, Links::ProjectSite + QStringLiteral("/forum"));
}

void TestMainWindow::eachChoiceLoadsOnce() {
    TestEnv env;
    makeCatalogue(env, {{"Games", {"Doom"}}, {"OS", {"Windows 7"}}, {"Programs", {"Word"}}});
    frmMain w;
    watchList(w);
    // Connected before show(), so the first load is counted too.
    QSignalSpy loads(&w.category(), &CurrentCategory::reloaded);
    w.show();
    QCOMPARE(loads.size(), 1);

    // Another category, and the same one again, each load it once.
    choose(w, QStringLiteral("Игры"));
    QCOMPARE(loads.size(), 2);
    choose(w, QStringLiteral("Игры"));
    QCOMPARE(loads.size(), 3);
    QCOMPARE(listed(w), QStringList{"Doom"});
    // The link chooses its category from code: once as well, current or not.
    QTest::mouseClick(w.Label2, Qt::LeftButton);
    QCOMPARE(loads.size(), 4);
    QTest::mouseClick(w.Label2, Qt::LeftButton);
    QCOMPARE(loads.size(), 5);
    QCoreApplication::processEvents();
    // Processing pending events adds no loads, so no extra load is left queued.
    QCOMPARE(loads.size(), 5);
}

void TestMainWindow::mergedEntriesTakeTheirPlaces() {
    TestEnv env;
    makeCatalogue(env, {{"Programs", {"b", "d"}}});
    frmMain w;
    watchList(w);
    w.show();
    // The update merge: each new name takes its sorted place, and the count is written in
    // the load's words, not the add window's.
    QVERIFY(w.category().appendMany(
        {{QStringLiteral("c"), QStringLiteral("x")}, {QStringLiteral("A"), QStringLiteral("y")}}));
    QCOMPARE(listed(w), (QStringList{"A", "b", "c", "d"}));
    QCOMPARE(w.lblCount->text(), QStringLiteral("Количество записей: 4"));
    w.selectRow(0);
    // Row 0 is the merged "A", whose text was given as "y".
    QCOMPARE(w.txtText->toPlainText(), QStringLiteral("y"));
}

void TestMainWindow::keyPreviewTakesEachKeyOnce() {
    TestEnv env;
    makeCatalogue(env, {{"Programs", {"Access", "Word"}}});
    frmMain w;
    watchList(w);
    w.show();

    // A key the list leaves unused travels on to the window: the preview takes it once.
    w.List1->setFocus();
    // The list has no use for Shift+Ctrl+Alt+F5, so the key reaches the window, where the preview
    // must raise exactly one message, not one per handler it passes.
    deliverKey(w.List1, Qt::Key_F5, Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    QCoreApplication::processEvents();
    QCOMPARE(env.dialogs.messages.size(), 1);

    // Two presses built in one place lie at one address. The second, Escape, goes to the
    // window itself once nothing in it has the focus: a new key all the same.
    const QList<std::pair<QWidget*, Qt::Key>> presses{{w.List1, Qt::Key_F5}, {&w, Qt::Key_Escape}};
    for (const auto& [target, key] : presses) {
        // With focus cleared nothing inside the window takes Escape before the window itself.
        if (target == &w)
            w.List1->clearFocus();
        deliverKey(target, key);
    }
    // Escape asks to exit exactly once.
    QCOMPARE(env.exitRequests, 1);
}

void TestMainWindow::previewCommandsRunAfterTheKeyArrives() {
    TestEnv env;
    makeCatalogue(env, {{"Programs", {"Access", "Word"}}});
    QImage shot(40, 30, QImage::Format_RGB32);
    shot.fill(Qt::darkGreen);
    QVERIFY(QDir().mkpath(env.path(QStringLiteral("ScreenShots"))));
    QVERIFY(shot.save(env.path(QStringLiteral("ScreenShots/Word.png"))));
    frmMain w;
    watchList(w);
    w.show();
    // Row 1 is Word, the entry with a screenshot.
    w.selectRow(1);
    w.List1->setFocus();

    // Boxes and windows have event loops of their own: the key's delivery ends first, and
    // the command runs after.
    env.dialogs.answers.push_back(Dialogs::Answer::No);
    QTest::keyClick(w.List1, Qt::Key_Delete);
    // Right after the key nothing has been asked yet: the question waits until events are
    // processed.
    QCOMPARE(env.dialogs.messages.size(), 0);
    QCoreApplication::processEvents();
    QCOMPARE(env.dialogs.messages.size(), 1);

    QTest::keyClick(w.List1, Qt::Key_Space);
    // Likewise the screenshot window opens only after the key's delivery has ended.
    QCOMPARE(env.dialogs.modalWindows.size(), 0);
    QCoreApplication::processEvents();
    QCOMPARE(env.dialogs.modalWindows.size(), 1);
    for (const QPointer<QWidget>& m : env.dialogs.modalWindows)
        delete m.data();
    // The No answer kept both entries.
    QCOMPARE(listed(w), (QStringList{"Access", "Word"}));
}

void TestMainWindow::listKeysActOnTheChosenEntry_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("windows"); // screenshot windows opened
    QTest::addColumn<bool>("asked");  // the deletion's question
    QTest::addColumn<QString>("selected");
    // A name that starts with a blank is where the list's type-ahead would go for Space.
    QTest::newRow("Space") << int(Qt::Key_Space) << 0 << 1 << false << "Word";
    QTest::newRow("Shift+Space") << int(Qt::Key_Space) << int(Qt::ShiftModifier) << 1 << false
                                 << "Word";
    QTest::newRow("Ctrl+Space") << int(Qt::Key_Space) << int(Qt::ControlModifier) << 1 << false
                                << "Word";
    // Delete asks and, answered No, keeps Word selected.
    QTest::newRow("Delete") << int(Qt::Key_Delete) << 0 << 0 << true << "Word";
    // Letters still find names as they are typed.
    QTest::newRow("letter") << int(Qt::Key_A) << 0 << 0 << false << "Access";
}

void TestMainWindow::listKeysActOnTheChosenEntry() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, windows);
    QFETCH(bool, asked);
    QFETCH(QString, selected);
    TestEnv env;
    makeCatalogue(env, {{"Programs", {" Access", "Access", "Word"}}});
    QImage shot(40, 30, QImage::Format_RGB32);
    shot.fill(Qt::darkGreen);
    QVERIFY(QDir().mkpath(env.path(QStringLiteral("ScreenShots"))));
    QVERIFY(shot.save(env.path(QStringLiteral("ScreenShots/Word.png"))));
    frmMain w;
    watchList(w);
    w.show();
    // The blank sorts before every letter, so " Access" comes first.
    QCOMPARE(listed(w), (QStringList{" Access", "Access", "Word"}));
    w.selectRow(2);
    w.List1->setFocus();
    // Queued on every data row but taken only where the deletion asks.
    env.dialogs.answers.push_back(Dialogs::Answer::No);
    QTest::keyClick(w.List1, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCoreApplication::processEvents();
    QCOMPARE(int(env.dialogs.modalWindows.size()), windows);
    for (const QPointer<QWidget>& m : env.dialogs.modalWindows)
        delete m.data();
    QCOMPARE(env.dialogs.messages.size(), asked ? 1 : 0);
    // The question names the entry it would delete.
    if (asked)
        QVERIFY2(env.dialogs.messages.first().text.contains(QStringLiteral("Word")),
                 qPrintable(env.dialogs.messages.first().text));
    QCOMPARE(w.selectedName(), selected);
    // No key in this table removes an entry, Delete included, since its question is answered No.
    QCOMPARE(listed(w).size(), 3);
}

QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
