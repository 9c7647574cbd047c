// Start-up and shutdown: the catalogue check, the version texts, the splash choice, the main
// window's load order and settings, the key preview and closing.

#include "app/APIandFunc.h"
#include "app/AppPath.h"
#include "app/GlobalMain.h"
#include "app/Startup.h"
#include "catalogue/CatalogueStore.h"
#include "catalogue/Categories.h"
#include "catalogue/CategoryListModel.h"
#include "catalogue/frmMain.h"
#include "support/MainWindowFixture.h"
#include "support/TestEnv.h"
#include "support/Windows.h"
#include "windows/frmLogo.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTest>

#include <sqlite3.h>

namespace {

// The lines of Options.ini below its section header.
QStringList iniKeys(const TestEnv& env) {
    QStringList lines = env.readAnsi(QStringLiteral("Options.ini")).split(QLatin1Char('\n'));
    lines.removeAll(QString());
    lines.removeAll(QStringLiteral("[Main]"));
    return lines;
}

int tableCount(const QString& path) {
    sqlite3* db = nullptr;
    int count = -1;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master WHERE type='table'", -1, &st,
                           nullptr);
        if (st && sqlite3_step(st) == SQLITE_ROW)
            count = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return count;
}

void makeCatalogue(const TestEnv& env) {
    CreateCatalogue(env.path(QStringLiteral("Vantrelic.dat")));
}

// A main window shown as start-up shows it.
frmMain* showMain() {
    auto* w = new frmMain;
    watchList(*w);
    w->show();
    return w;
}

} // namespace

class TestStartup : public QObject {
    Q_OBJECT

private slots:
    void firstStartInEmptyFolder();
    void windowAppearsBeforeItLoads();
    void splashScreenChoice_data();
    void splashScreenChoice();
    void catalogueThatCannotBeCreated();
    void unreadableCatalogueEndsStartUp_data();
    void unreadableCatalogueEndsStartUp();
    void bannerAndSecretMessage_data();
    void bannerAndSecretMessage();
    void runCounter_data();
    void runCounter();
    void runCounterVisibility_data();
    void runCounterVisibility();
    void opacityAndOnTop_data();
    void opacityAndOnTop();
    void escapeEndsAtOnce_data();
    void escapeEndsAtOnce();
    void threeModifiersOpenTheFolder();
    void closing_data();
    void closing();
    void taskkillThatCannotStartStillEnds();
};

void TestStartup::firstStartInEmptyFolder() {
    TestEnv env;
    WindowsCleanup cleanup;
    GlobalMain::Main();

    QCOMPARE(env.dialogs.messages.size(), 1);
    const Dialogs::MessageBox box = env.dialogs.messages.first();
    QCOMPARE(box.text, QStringLiteral("Главний файл программы не найден!\r       Создан новый, Вы "
                                      "можете загрузить базу с сервера обновлений!"));
    QCOMPARE(box.icon, Dialogs::Icon::Exclamation);
    QCOMPARE(box.title, QStringLiteral("Vantrelic"));
    QCOMPARE(box.buttons, Dialogs::Buttons::Ok);

    const QString db = env.path(QStringLiteral("Vantrelic.dat"));
    QCOMPARE(tableCount(db), 9);
    CatalogueHandle h = OpenCatalogue(db);
    for (const Category& c : kCategories)
        QCOMPARE(ReadCategory(h, QString::fromLatin1(c.table)).RecordCount(), 0);
    h.release();

    QCOMPARE(GlobalMain::state().AppVersion, QStringLiteral("4.8"));
    QCOMPARE(GlobalMain::state().AppVersionFull, QStringLiteral("4.8.408"));

    // The splash is on by default; a click hands over to the main window.
    QCOMPARE(topWindows<frmLogo>().size(), 1);
    QVERIFY(topWindows<frmMain>().isEmpty());
    topWindows<frmLogo>().first()->Image1_Click();
    QCOMPARE(topWindows<frmMain>().size(), 1);
    frmMain* w = topWindows<frmMain>().first();
    QVERIFY(w->isVisible());
    // Start-up shows the window first; it loads right after it is painted.
    QTRY_VERIFY(w->isLoaded());
    QCOMPARE(w->windowTitle(), QStringLiteral("Vantrelic 4.8"));
    QCOMPARE(w->Combo1->currentText(), QStringLiteral("Программы"));
    QCOMPARE(GlobalMain::state().CurrentTable, QStringLiteral("Programs"));
    QCOMPARE(w->listModel->count(), 0);
    QCOMPARE(w->lblCount->text(), QStringLiteral("Количество записей: 0"));
    QCOMPARE(w->Label1->text(), QStringLiteral("Программа запущена 1й раз"));
    QCOMPARE(iniKeys(env), QStringList{QStringLiteral("RunCount=2")});
    QCOMPARE(env.dialogs.messages.size(), 1);
    QCOMPARE(env.exitRequests, 0);
}

void TestStartup::splashScreenChoice_data() {
    QTest::addColumn<QString>("ini");
    QTest::addColumn<bool>("splash");
    QTest::newRow("absent") << QString() << true;
    QTest::newRow("False") << "SplashScreen=False" << false;
    QTest::newRow("false any case") << "SplashScreen=fAlSe" << false;
    QTest::newRow("0") << "SplashScreen=0" << false;
    QTest::newRow("1") << "SplashScreen=1" << true;
    QTest::newRow("True") << "SplashScreen=True" << true;
    QTest::newRow("neither word nor number") << "SplashScreen=нет" << true;
    QTest::newRow("empty") << "SplashScreen=" << true;
}

void TestStartup::splashScreenChoice() {
    QFETCH(QString, ini);
    QFETCH(bool, splash);
    TestEnv env;
    WindowsCleanup cleanup;
    makeCatalogue(env);
    env.writeAnsi(QStringLiteral("Options.ini"), QStringLiteral("[Main]\n") + ini + "\n");
    GlobalMain::Main();
    QVERIFY(env.dialogs.messages.isEmpty());
    QCOMPARE(topWindows<frmLogo>().size(), splash ? 1 : 0);
    QCOMPARE(topWindows<frmMain>().size(), splash ? 0 : 1);
    if (!splash) {
        frmMain* w = topWindows<frmMain>().first();
        QVERIFY(w->isVisible());
        QTRY_VERIFY(w->isLoaded());
        QCOMPARE(GlobalMain::state().CurrentTable, QStringLiteral("Programs"));
    }
}

void TestStartup::catalogueThatCannotBeCreated() {
    TestEnv env;
    WindowsCleanup cleanup;
    // A folder of that name: no file is found, and none can be created in its place.
    QVERIFY(QDir(env.dir()).mkdir(QStringLiteral("Vantrelic.dat")));
    GlobalMain::Main();
    QCOMPARE(env.exitRequests, 1);
    QCOMPARE(env.dialogs.messages.size(), 2);
    QVERIFY(!env.dialogs.messages.at(1).text.isEmpty());
    QCOMPARE(env.dialogs.messages.at(1).title, QStringLiteral("Vantrelic"));
    QVERIFY(topWindows<frmMain>().isEmpty());
    QVERIFY(topWindows<frmLogo>().isEmpty());
    QVERIFY(QFileInfo(env.path(QStringLiteral("Vantrelic.dat"))).isDir());
}

void TestStartup::unreadableCatalogueEndsStartUp_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("not a database") << "garbage";
    QTest::newRow("current table missing") << "no Programs";
}

void TestStartup::unreadableCatalogueEndsStartUp() {
    QFETCH(QString, kind);
    TestEnv env;
    WindowsCleanup cleanup;
    const QString path = env.path(QStringLiteral("Vantrelic.dat"));
    if (kind == QLatin1String("garbage")) {
        env.writeBytes(QStringLiteral("Vantrelic.dat"), QByteArray("not a catalogue\r\n", 17));
    } else {
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
        sqlite3_exec(db, "CREATE TABLE Games (Name TEXT, Ref TEXT)", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    const QByteArray before = env.readBytes(QStringLiteral("Vantrelic.dat"));
    env.writeAnsi(QStringLiteral("Options.ini"), QStringLiteral("[Main]\nSplashScreen=0\n"));

    CatalogueError expected(QString{});
    try {
        CatalogueHandle h = OpenCatalogue(path);
        ReadCategory(h, QStringLiteral("Programs"));
        QFAIL("the fixture opened");
    } catch (const CatalogueError& e) {
        expected = e;
    }

    GlobalMain::Main();
    QTRY_COMPARE(env.exitRequests, 1);
    QCOMPARE(env.dialogs.messages.size(), 1);
    QCOMPARE(env.dialogs.messages.first().text, expected.description());
    QCOMPARE(env.readBytes(QStringLiteral("Vantrelic.dat")), before);
}

void TestStartup::bannerAndSecretMessage_data() {
    QTest::addColumn<QString>("ini");
    QTest::addColumn<bool>("bannerShown");
    QTest::addColumn<bool>("secretShown");
    QTest::newRow("nothing set") << QString() << true << false;
    QTest::newRow("adds 1") << "adds=1" << false << false;
    QTest::newRow("adds 0") << "adds=0" << true << false;
    QTest::newRow("adds 01") << "adds=01" << true << false;
    QTest::newRow("Sex exact") << "Sex=stcn lpfe" << true << true;
    QTest::newRow("Sex other case") << "Sex=STCN lpfe" << true << false;
}

void TestStartup::bannerAndSecretMessage() {
    QFETCH(QString, ini);
    QFETCH(bool, bannerShown);
    QFETCH(bool, secretShown);
    TestEnv env;
    makeCatalogue(env);
    env.writeAnsi(QStringLiteral("Options.ini"), QStringLiteral("[Main]\n") + ini + "\n");
    std::unique_ptr<frmMain> w(showMain());
    QCOMPARE(w->Picture1->isVisible(), bannerShown);
    QCOMPARE(env.dialogs.messages.size(), secretShown ? 1 : 0);
    if (secretShown) {
        const Dialogs::MessageBox box = env.dialogs.messages.first();
        QCOMPARE(box.text, QStringLiteral("stcn lpfe!"));
        QCOMPARE(box.icon, Dialogs::Icon::None);
        QCOMPARE(box.title, QStringLiteral("Vantrelic"));
    }
    // The run counter is red from load on.
    QCOMPARE(w->Label1->palette().color(QPalette::WindowText), QColor(255, 0, 0));
}

void TestStartup::runCounter_data() {
    QTest::addColumn<QString>("ini");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("stored");
    QTest::newRow("first start") << QString() << "Программа запущена 1й раз"
                                 << "RunCount=2";
    QTest::newRow("5") << "RunCount=5"
                       << "Программа запущена 5й раз"
                       << "RunCount=6";
    QTest::newRow("number then text") << "RunCount=12abc"
                                      << "Программа запущена 12abcй раз"
                                      << "RunCount=13";
    QTest::newRow("letters") << "RunCount=много"
                             << "Программа запущена многой раз"
                             << "RunCount=1";
    QTest::newRow("empty") << "RunCount="
                           << "Программа запущена й раз"
                           << "RunCount=1";
    QTest::newRow("huge") << "RunCount=99999999999999999999999" << QString() << "RunCount=1";
    QTest::newRow("overflowing exponent") << "RunCount=1e999" << QString() << "RunCount=1";
}

void TestStartup::runCounter() {
    QFETCH(QString, ini);
    QFETCH(QString, caption);
    QFETCH(QString, stored);
    TestEnv env;
    makeCatalogue(env);
    if (!ini.isEmpty())
        env.writeAnsi(QStringLiteral("Options.ini"), QStringLiteral("[Main]\n") + ini + "\n");
    std::unique_ptr<frmMain> w(showMain());
    if (!caption.isEmpty())
        QCOMPARE(w->Label1->text(), caption);
    QCOMPARE(iniKeys(env), QStringList{stored});
}

void TestStartup::runCounterVisibility_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("shown");
    QTest::newRow("False") << "False" << false;
    QTest::newRow("0") << "0" << false;
    QTest::newRow("True") << "True" << true;
    QTest::newRow("neither") << "может" << true;
}

void TestStartup::runCounterVisibility() {
    QFETCH(QString, value);
    QFETCH(bool, shown);
    TestEnv env;
    makeCatalogue(env);
    env.writeAnsi(QStringLiteral("Options.ini"),
                  QStringLiteral("[Main]\nRunCount=7\nShowRun=") + value + "\n");
    std::unique_ptr<frmMain> w(showMain());
    QCOMPARE(w->Label1->isVisible(), shown);
    // Hidden or not, the start is counted.
    QVERIFY(iniKeys(env).contains(QStringLiteral("RunCount=8")));
}

void TestStartup::opacityAndOnTop_data() {
    QTest::addColumn<QString>("ini");
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("onTop");
    QTest::newRow("defaults") << QString() << 255 << false;
    QTest::newRow("200") << "TraspLevel=200" << 200 << false;
    QTest::newRow("below the floor") << "TraspLevel=50" << 125 << false;
    QTest::newRow("negative") << "TraspLevel=-5" << 125 << false;
    QTest::newRow("beyond 16 bits") << "TraspLevel=99999" << 255 << false;
    QTest::newRow("fraction rounds") << "TraspLevel=199.6" << 200 << false;
    QTest::newRow("letters count as absent") << "TraspLevel=прозрачно" << 255 << false;
    QTest::newRow("on top") << "OnTop=1" << 255 << true;
    QTest::newRow("on top word") << "OnTop=TRUE" << 255 << true;
}

void TestStartup::opacityAndOnTop() {
    QFETCH(QString, ini);
    QFETCH(int, level);
    QFETCH(bool, onTop);
    TestEnv env;
    WindowEffects::setOpacityAvailable(true);
    makeCatalogue(env);
    env.writeAnsi(QStringLiteral("Options.ini"), QStringLiteral("[Main]\n") + ini + "\n");
    std::unique_ptr<frmMain> w(showMain());
    WindowEffects::setOpacityAvailable(std::nullopt);
    QCOMPARE(qRound(w->windowOpacity() * 255), level);
    QCOMPARE(bool(w->windowFlags() & Qt::WindowStaysOnTopHint), onTop);
}

void TestStartup::windowAppearsBeforeItLoads() {
    TestEnv env;
    makeCatalogue(env);
    std::unique_ptr<frmMain> w(new frmMain);
    w->showThenLoad();
    QVERIFY(w->isVisible());
    QVERIFY(!w->isLoaded());
    // Until the category is there, typing and clicking go nowhere, but Escape still ends
    // the program.
    QTest::keyClicks(w->txtSearch, QStringLiteral("abc"));
    QVERIFY(w->txtSearch->text().isEmpty());
    QTest::mouseClick(w->Combo1, Qt::LeftButton);
    QTest::mouseDClick(w->List1->viewport(), Qt::LeftButton);
    QTest::mouseClick(w->txtSearch, Qt::RightButton);
    QVERIFY(!w->Combo1->view()->isVisible());
    QCOMPARE(w->Combo1->currentIndex(), -1);
    QTest::keyClick(w->txtSearch, Qt::Key_Escape);
    QCOMPARE(env.exitRequests, 1);
    QTRY_VERIFY(w->isLoaded());
    QCOMPARE(GlobalMain::state().CurrentTable, QStringLiteral("Programs"));
    QTest::keyClicks(w->txtSearch, QStringLiteral("abc"));
    QCOMPARE(w->txtSearch->text(), QStringLiteral("abc"));
}

void TestStartup::escapeEndsAtOnce_data() {
    QTest::addColumn<QString>("taskkill");
    QTest::newRow("taskkill absent") << QString();
    QTest::newRow("taskkill 1") << "1";
}

void TestStartup::escapeEndsAtOnce() {
    QFETCH(QString, taskkill);
    TestEnv env;
    makeCatalogue(env);
    env.writeAnsi(QStringLiteral("Options.ini"),
                  QStringLiteral("[Main]\ntaskkill=") + taskkill + "\n");
    std::unique_ptr<frmMain> w(showMain());
    w->txtSearch->setFocus();
    QTest::keyClicks(w->txtSearch, QStringLiteral("abc"));
    QCOMPARE(env.exitRequests, 0);
    QTest::keyClick(w->txtSearch, Qt::Key_Escape);
    QCOMPARE(env.exitRequests, 1);
    QVERIFY(env.launcher.commands.isEmpty());
    // From the list as well, and only once per key.
    w->List1->setFocus();
    QTest::keyClick(w->List1, Qt::Key_Escape);
    QCOMPARE(env.exitRequests, 2);
}

void TestStartup::threeModifiersOpenTheFolder() {
    TestEnv env;
    makeCatalogue(env);
    std::unique_ptr<frmMain> w(showMain());
    // One key press with the modifiers held, as the keyboard delivers it to the control
    // that has the focus; then what it sets off.
    auto send = [](QWidget* target, Qt::Key key, Qt::KeyboardModifiers mods, const QString& text) {
        target->setFocus();
        QKeyEvent e(QEvent::KeyPress, key, mods, text);
        QApplication::sendEvent(target, &e);
        QCoreApplication::processEvents();
    };
    auto press = [&](QWidget* target, Qt::KeyboardModifiers mods) {
        send(target, Qt::Key_K, mods, QStringLiteral("k"));
    };

    press(w->txtSearch, Qt::ShiftModifier | Qt::ControlModifier);
    press(w->List1, Qt::ControlModifier | Qt::AltModifier);
    QVERIFY(env.dialogs.messages.isEmpty());
    QVERIFY(env.launcher.commands.isEmpty());

    press(w->List1, Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    QCOMPARE(env.dialogs.messages.size(), 1);
    QCOMPARE(env.dialogs.messages.first().text, QStringLiteral("Это не пасхальное яйцо!!"));
    QCOMPARE(env.dialogs.messages.first().icon, Dialogs::Icon::Information);
    QCOMPARE(env.dialogs.messages.first().title, QStringLiteral("Vantrelic"));
    QCOMPARE(env.launcher.commands, QStringList{QStringLiteral("explorer ") + AppPath::get()});
    QCOMPARE(env.launcher.showModes, QList<int>{Shell::NormalFocus});

    // The third modifier's own press is enough, even where the press reports only the two
    // held before it.
    send(w->txtSearch, Qt::Key_Alt, Qt::ShiftModifier | Qt::ControlModifier, QString());
    QCOMPARE(env.dialogs.messages.size(), 2);
    QCOMPARE(env.launcher.commands.size(), 2);
    // With Shift down, X names the Alt key Meta.
    send(w->List1, Qt::Key_Meta, Qt::ShiftModifier | Qt::ControlModifier, QString());
    QCOMPARE(env.dialogs.messages.size(), 3);
    send(w->txtSearch, Qt::Key_Control, Qt::ShiftModifier, QString());
    QCOMPARE(env.dialogs.messages.size(), 3);
}

void TestStartup::closing_data() {
    QTest::addColumn<QString>("taskkill");
    QTest::addColumn<bool>("viaTaskkill");
    QTest::newRow("absent") << QString() << false;
    QTest::newRow("0") << "0" << false;
    QTest::newRow("1") << "1" << true;
    QTest::newRow("11") << "11" << false;
}

void TestStartup::closing() {
    QFETCH(QString, taskkill);
    QFETCH(bool, viaTaskkill);
    TestEnv env;
    makeCatalogue(env);
    if (!taskkill.isEmpty())
        env.writeAnsi(QStringLiteral("Options.ini"),
                      QStringLiteral("[Main]\ntaskkill=") + taskkill + "\n");
    std::unique_ptr<frmMain> w(showMain());
    // The window never closes itself: the program ends around it.
    QVERIFY(!w->close());
    QVERIFY(w->isVisible());
    if (viaTaskkill) {
        QCOMPARE(env.exitRequests, 0);
        QCOMPARE(env.launcher.commands, QStringList{QStringLiteral("taskkill /F /IM Vantrelic*")});
        QCOMPARE(env.launcher.showModes, QList<int>{Shell::MinimizedFocus});
    } else {
        QCOMPARE(env.exitRequests, 1);
        QVERIFY(env.launcher.commands.isEmpty());
    }
}

void TestStartup::taskkillThatCannotStartStillEnds() {
    TestEnv env;
    makeCatalogue(env);
    env.writeAnsi(QStringLiteral("Options.ini"), QStringLiteral("[Main]\ntaskkill=1\n"));
    env.launcher.result = false;
    std::unique_ptr<frmMain> w(showMain());
    w->close();
    QCOMPARE(env.launcher.commands.size(), 1);
    QCOMPARE(env.exitRequests, 1);
}

QTEST_MAIN(TestStartup)
#include "test_startup.moc"
