// Start-up and shutdown: the catalogue check, the version texts, the splash choice, the main
// window's load order and settings, the key preview and closing.

#include "app/Startup.h"
#include "base/catalogue/CatalogueStore.h"
#include "base/catalogue/Categories.h"
#include "base/catalogue/CategoryListModel.h"
#include "base/catalogue/CurrentCategory.h"
#include "base/platform/APIandFunc.h"
#include "base/platform/AppPath.h"
#include "base/platform/GlobalMain.h"
#include "gui/main/frmMain.h"
#include "gui/toolkit/Dialogs.h"
#include "gui/toolkit/WindowEffects.h"
#include "gui/windows/frmLogo.h"
#include "support/MainWindowFixture.h"
#include "support/TestEnv.h"
#include "support/Windows.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTranslator>

#include <optional>

#include <sqlite3.h>
#include <unistd.h>

namespace {

// The lines of Options.ini below its section header.
QStringList iniKeys(const TestEnv& env) {
    // Splitting on newlines leaves an empty entry for the trailing newline and for any blank line.
    // Dropping those and the "[Main]" header leaves only key=value lines, so a test can compare
    // the whole stored set, e.g. {"RunCount=2"} after a first start, and any extra key makes that
    // comparison fail.
    QStringList lines = env.readAnsi(QStringLiteral("Options.ini")).split(QLatin1Char('\n'));
    lines.removeAll(QString());
    lines.removeAll(QStringLiteral("[Main]"));
    return lines;
}

// Counts the tables of an SQLite file through sqlite_master. It gives -1 when the file cannot be
// opened or the query yields no row; a freshly created catalogue is expected to give 9.
int tableCount(const QString& path) {
    sqlite3* db = nullptr;
    int count = -1;
    // The file is opened read-only and without SQLITE_OPEN_CREATE, so asking about a missing path
    // yields -1 instead of leaving an empty database behind.
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master WHERE type='table'", -1, &st,
                           nullptr);
        if (st && sqlite3_step(st) == SQLITE_ROW)
            count = sqlite3_column_int(st, 0);
        // finalize and close both accept a null handle, so this cleanup runs the same way whether
        // prepare or open failed.
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return count;
}

// Puts an empty catalogue where start-up looks for it, so Main and the main window skip the
// first-start warning; the tests that call this expect no message boxes from that step.
void makeCatalogue(const TestEnv& env) {
    CreateCatalogue(env.path(QStringLiteral("Vantrelic.dat")));
}

// A main window shown as start-up shows it.
frmMain* showMain() {
    // The caller owns the returned window; the tests hold it in a unique_ptr so that it is deleted
    // when the test returns.
    auto* w = new frmMain;
    watchList(*w);
    w->show();
    return w;
}

// HOME and XDG_DATA_HOME as a test sets them, and the writability question, put back when
// the test ends.
class DataHome {
public:
    // qgetenv gives an empty value both for an unset and for an empty variable, so whether
    // XDG_DATA_HOME was set is kept separately, which lets the destructor restore the exact
    // earlier state.
    DataHome()
        : m_home(qgetenv("HOME")), m_hadXdg(qEnvironmentVariableIsSet("XDG_DATA_HOME")),
          m_xdg(qgetenv("XDG_DATA_HOME")) {}
    ~DataHome() {
        qputenv("HOME", m_home);
        if (m_hadXdg)
            qputenv("XDG_DATA_HOME", m_xdg);
        else
            qunsetenv("XDG_DATA_HOME");
        // Hands AppPath an empty callable, taking back the forced writability answer that set
        // installed.
        AppPath::setWritableTest({});
    }
    // Copying is deleted so that exactly one object restores the environment, exactly once.
    DataHome(const DataHome&) = delete;
    DataHome& operator=(const DataHome&) = delete;

    // home becomes HOME. xdg, when given, becomes XDG_DATA_HOME even if it is empty or relative,
    // and nullopt unsets it. writable is then the answer AppPath gets for every folder it asks
    // about.
    void set(const QString& home, const std::optional<QString>& xdg, bool writable) {
        // encodeName turns the path into the local 8-bit file-name encoding that the environment
        // expects.
        qputenv("HOME", QFile::encodeName(home));
        if (xdg)
            qputenv("XDG_DATA_HOME", QFile::encodeName(*xdg));
        else
            qunsetenv("XDG_DATA_HOME");
        AppPath::setWritableTest([writable](const QString&) { return writable; });
    }

private:
    QByteArray m_home;
    bool m_hadXdg;
    QByteArray m_xdg;
};

// Hidden files are counted while "." and ".." are not, so an empty result means the folder holds
// nothing at all.
QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

// QtTest runs each private slot as a test. A slot named X_data supplies the rows that X runs with,
// one run per newRow.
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
    void applicationFolderRule_data();
    void applicationFolderRule();
    void dataFolderThatCannotBeCreated();
    void sampleLanguageFileAtFirstStart_data();
    void sampleLanguageFileAtFirstStart();
    void starterCatalogueAtFirstStart_data();
    void starterCatalogueAtFirstStart();
    void writableQuestion();
    void qtTextsAreRussian();
};

// No catalogue exists in the test folder, so Main takes the first-start path: one warning, a newly
// created catalogue, and then the splash.
void TestStartup::firstStartInEmptyFolder() {
    TestEnv env;
    WindowsCleanup cleanup;
    GlobalMain::Main();

    // The warning's text, icon, title and buttons are all compared, so any change to the
    // first-start box shows up here.
    QCOMPARE(env.dialogs.messages.size(), 1);
    const Dialogs::MessageBox box = env.dialogs.messages.first();
    QCOMPARE(box.text, QStringLiteral("Главний файл программы не найден!\r       Создан новый, Вы "
                                      "можете загрузить базу с сервера обновлений!"));
    QCOMPARE(box.icon, Dialogs::Icon::Exclamation);
    QCOMPARE(box.title, QStringLiteral("Vantrelic"));
    QCOMPARE(box.buttons, Dialogs::Buttons::Ok);

    const QString db = env.path(QStringLiteral("Vantrelic.dat"));
    // A fresh catalogue holds 9 tables, and each category listed in kCategories reads back with
    // zero records.
    QCOMPARE(tableCount(db), 9);
    CatalogueHandle h = OpenCatalogue(db);
    for (const Category& c : kCategories)
        QCOMPARE(ReadCategory(h, QString::fromLatin1(c.table)).RecordCount(), 0);
    h.release();

    // Main fills in both version texts; the short one is what the window title shows later.
    QCOMPARE(GlobalMain::state().AppVersion, QStringLiteral("4.8"));
    QCOMPARE(GlobalMain::state().AppVersionFull, QStringLiteral("4.8.408"));

    // The splash is on by default; a click hands over to the main window.
    QCOMPARE(topWindows<frmLogo>().size(), 1);
    QVERIFY(topWindows<frmMain>().isEmpty());
    // Clicking the splash image is what creates the main window; before the click, only the splash
    // exists.
    topWindows<frmLogo>().first()->Image1_Click();
    QCOMPARE(topWindows<frmMain>().size(), 1);
    frmMain* w = topWindows<frmMain>().first();
    QVERIFY(w->isVisible());
    // Start-up shows the window first; it loads right after it is painted.
    QTRY_VERIFY(w->isLoaded());
    QCOMPARE(w->windowTitle(), QStringLiteral("Vantrelic 4.8"));
    QCOMPARE(w->Combo1->currentText(), QStringLiteral("Программы"));
    QCOMPARE(w->category().table(), QStringLiteral("Programs"));
    QCOMPARE(w->listModel->count(), 0);
    QCOMPARE(w->lblCount->text(), QStringLiteral("Количество записей: 0"));
    // The caption shows the count read at start-up, 1 when none is stored, while the file receives
    // the next value, 2. The message count stays at 1, so loading adds no message box.
    QCOMPARE(w->Label1->text(), QStringLiteral("Программа запущена 1й раз"));
    QCOMPARE(iniKeys(env), QStringList{QStringLiteral("RunCount=2")});
    QCOMPARE(env.dialogs.messages.size(), 1);
    QCOMPARE(env.exitRequests, 0);
}

// Only a false word in any letter case, or the number 0, turns the splash off. The values 1 and
// True, an unparsed word and an empty value all leave it on, just like a missing key.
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
    // With an empty row value this writes the header and a blank line, which behaves like an
    // absent key.
    env.writeAnsi(QStringLiteral("Options.ini"), QStringLiteral("[Main]\n") + ini + "\n");
    GlobalMain::Main();
    QVERIFY(env.dialogs.messages.isEmpty());
    QCOMPARE(topWindows<frmLogo>().size(), splash ? 1 : 0);
    QCOMPARE(topWindows<frmMain>().size(), splash ? 0 : 1);
    // Without the splash, Main shows the main window itself, and the window loads the default
    // category, Programs.
    if (!splash) {
        frmMain* w = topWindows<frmMain>().first();
        QVERIFY(w->isVisible());
        QTRY_VERIFY(w->isLoaded());
        QCOMPARE(w->category().table(), QStringLiteral("Programs"));
    }
}

// The first-start warning comes first. The second message reports the failed creation, after which
// start-up asks to exit once and shows no window.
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
    // The folder is left in place; start-up does not remove whatever occupies the catalogue's
    // name.
    QVERIFY(QFileInfo(env.path(QStringLiteral("Vantrelic.dat"))).isDir());
}

// In both rows the file exists, so no first-start path is taken, but reading the Programs category
// fails.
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
        // The literal's 17 bytes are passed as the size, so the file holds exactly the text,
        // without a terminating zero.
        env.writeBytes(QStringLiteral("Vantrelic.dat"), QByteArray("not a catalogue\r\n", 17));
    } else {
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
        // A valid database whose only table is Games, so opening succeeds but the default
        // category's table is missing.
        sqlite3_exec(db, "CREATE TABLE Games (Name TEXT, Ref TEXT)", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    // Kept to prove afterwards that the failed start neither repairs nor overwrites the file.
    const QByteArray before = env.readBytes(QStringLiteral("Vantrelic.dat"));
    env.writeAnsi(QStringLiteral("Options.ini"), QStringLiteral("[Main]\nSplashScreen=0\n"));

    // A placeholder until the catch below stores the real error that the same open-and-read
    // produces. This lets the message text be compared exactly without spelling it out in the
    // test.
    CatalogueError expected(QString{});
    try {
        CatalogueHandle h = OpenCatalogue(path);
        ReadCategory(h, QStringLiteral("Programs"));
        QFAIL("the fixture opened");
    } catch (const CatalogueError& e) {
        expected = e;
    }

    // With the splash off, the main window loads Programs, which throws. The error becomes one
    // message box and one exit request, both after the event loop runs the load.
    GlobalMain::Main();
    QTRY_COMPARE(env.exitRequests, 1);
    QCOMPARE(env.dialogs.messages.size(), 1);
    QCOMPARE(env.dialogs.messages.first().text, expected.description());
    QCOMPARE(env.readBytes(QStringLiteral("Vantrelic.dat")), before);
}

// The banner hides only for adds=1 exactly; "01" leaves it shown, so the value is not compared as
// a number. The secret message needs the exact Sex value, letter case included.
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
    // These checks run right after showMain without waiting for events, so the banner, the message
    // and the label colour are all settled once show returns.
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

// The caption repeats the stored text as written, but the next stored value comes from its leading
// number. For example, "12abc" is taken as 12 and stored as 13, and text without a number counts
// as 0 and is stored as 1.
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
    // A value too large for the counter, or an exponent that overflows, is also stored as 1; the
    // caption is left unchecked for these rows.
    QTest::newRow("huge") << "RunCount=99999999999999999999999" << QString() << "RunCount=1";
    QTest::newRow("overflowing exponent") << "RunCount=1e999" << QString() << "RunCount=1";
}

void TestStartup::runCounter() {
    QFETCH(QString, ini);
    QFETCH(QString, caption);
    QFETCH(QString, stored);
    TestEnv env;
    makeCatalogue(env);
    // The first-start row writes no Options.ini at all, so the counter starts from a missing file
    // rather than from a missing key.
    if (!ini.isEmpty())
        env.writeAnsi(QStringLiteral("Options.ini"), QStringLiteral("[Main]\n") + ini + "\n");
    std::unique_ptr<frmMain> w(showMain());
    // An empty caption in the row means the label's text is not compared.
    if (!caption.isEmpty())
        QCOMPARE(w->Label1->text(), caption);
    QCOMPARE(iniKeys(env), QStringList{stored});
}

// ShowRun follows the same rule as the splash: False or 0 hides the counter, and anything else
// shows it.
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

// The level is an alpha from 0 to 255. Values below 125, negatives included, are raised to 125; a
// value beyond 16 bits counts as absent and gives 255; a fraction rounds, so 199.6 gives 200;
// letters count as absent. OnTop accepts 1 or a true word in any case.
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
    // Forces the opacity-support answer to yes so the level is applied. Once the window is shown,
    // nullopt hands the answer back, so later tests see the platform's own answer.
    WindowEffects::setOpacityAvailable(true);
    makeCatalogue(env);
    env.writeAnsi(QStringLiteral("Options.ini"), QStringLiteral("[Main]\n") + ini + "\n");
    std::unique_ptr<frmMain> w(showMain());
    WindowEffects::setOpacityAvailable(std::nullopt);
    // Opacity is a fraction, and scaling it back by 255 and rounding recovers the level: 200/255
    // is about 0.784, and 0.784 times 255 rounds to 200.
    QCOMPARE(qRound(w->windowOpacity() * 255), level);
    QCOMPARE(bool(w->windowFlags() & Qt::WindowStaysOnTopHint), onTop);
}

// showThenLoad shows the window at once and leaves the load to a later turn of the event loop, so
// for a moment the window is visible but not loaded.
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
    // A click on the combo, a double click in the list and a right click in the search box must
    // not open a popup or pick a category.
    QTest::mouseClick(w->Combo1, Qt::LeftButton);
    QTest::mouseDClick(w->List1->viewport(), Qt::LeftButton);
    QTest::mouseClick(w->txtSearch, Qt::RightButton);
    QVERIFY(!w->Combo1->view()->isVisible());
    // An index of -1 means the combo has no current item yet.
    QCOMPARE(w->Combo1->currentIndex(), -1);
    QTest::keyClick(w->txtSearch, Qt::Key_Escape);
    // The test environment only records the exit, so the window lives on and its load still
    // finishes afterwards.
    QCOMPARE(env.exitRequests, 1);
    QTRY_VERIFY(w->isLoaded());
    QCOMPARE(w->category().table(), QStringLiteral("Programs"));
    QTest::keyClicks(w->txtSearch, QStringLiteral("abc"));
    QCOMPARE(w->txtSearch->text(), QStringLiteral("abc"));
}

// Escape takes the same direct route whether or not taskkill is set.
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
    // Escape requests the exit directly, so no taskkill command is launched, even with taskkill=1.
    QVERIFY(env.launcher.commands.isEmpty());
    // From the list as well, and only once per key.
    w->List1->setFocus();
    QTest::keyClick(w->List1, Qt::Key_Escape);
    // Each Escape press adds exactly one exit request, from the search box and from the list
    // alike.
    QCOMPARE(env.exitRequests, 2);
}

// Only Shift, Control and Alt held together trigger the message and the folder; any two of them do
// nothing.
void TestStartup::threeModifiersOpenTheFolder() {
    TestEnv env;
    makeCatalogue(env);
    std::unique_ptr<frmMain> w(showMain());
    // One key press with the modifiers held, as the keyboard delivers it to the control
    // that has the focus; then what it sets off.
    auto send = [](QWidget* target, Qt::Key key, Qt::KeyboardModifiers mods, const QString& text) {
        target->setFocus();
        // The event goes straight to the target widget, so the modifiers it reports are exactly
        // the ones given. Processing events afterwards lets any queued reaction run before the
        // checks.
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
    // The folder opened is AppPath::get(), passed after the explorer command and launched with
    // normal focus.
    QCOMPARE(env.launcher.commands, QStringList{QStringLiteral("explorer ") + AppPath::get()});
    QCOMPARE(env.launcher.showModes, QList<int>{Shell::NormalFocus});

    // The third modifier's own press is enough, even where the press reports only the two
    // held before it.
    send(w->txtSearch, Qt::Key_Alt, Qt::ShiftModifier | Qt::ControlModifier, QString());
    QCOMPARE(env.dialogs.messages.size(), 2);
    // The modifier key's own press also launches the folder a second time, not only the message.
    QCOMPARE(env.launcher.commands.size(), 2);
    // With Shift down, X names the Alt key Meta.
    send(w->List1, Qt::Key_Meta, Qt::ShiftModifier | Qt::ControlModifier, QString());
    QCOMPARE(env.dialogs.messages.size(), 3);
    // Control pressed with only Shift held makes two modifiers, so no new message appears.
    send(w->txtSearch, Qt::Key_Control, Qt::ShiftModifier, QString());
    QCOMPARE(env.dialogs.messages.size(), 3);
}

// Only the exact value 1 closes through taskkill; 0, 11 and an absent key all request an ordinary
// exit.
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
        // The kill command is launched minimized, and with taskkill chosen no exit request is made
        // directly.
        QCOMPARE(env.launcher.commands, QStringList{QStringLiteral("taskkill /F /IM Vantrelic*")});
        QCOMPARE(env.launcher.showModes, QList<int>{Shell::MinimizedFocus});
    } else {
        QCOMPARE(env.exitRequests, 1);
        QVERIFY(env.launcher.commands.isEmpty());
    }
}

// A launcher that answers false represents a command that could not start. Closing then makes one
// attempt and falls back to one direct exit request.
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

void TestStartup::applicationFolderRule_data() {
    QTest::addColumn<QString>("program"); // the executable's folder, under the test's folder
    QTest::addColumn<bool>("writable");
    QTest::addColumn<QString>("xdg");      // XDG_DATA_HOME: "unset", "", "relative" or "absolute"
    QTest::addColumn<QString>("expected"); // "program", "xdg" or "home"

    // The program's folder is used only when it is writable, and the usr/bin rows show that an
    // installed copy's folder is passed over even then. Otherwise an absolute XDG_DATA_HOME gives
    // XDG_DATA_HOME/Vantrelic, and an unset, empty or relative one gives
    // HOME/.local/share/Vantrelic.
    QTest::newRow("portable folder, writable") << "portable" << true << "absolute"
                                               << "program";
    QTest::newRow("read-only, XDG_DATA_HOME set") << "portable" << false << "absolute"
                                                  << "xdg";
    QTest::newRow("read-only, no XDG_DATA_HOME") << "portable" << false << "unset"
                                                 << "home";
    QTest::newRow("read-only, empty XDG_DATA_HOME") << "portable" << false << ""
                                                    << "home";
    QTest::newRow("read-only, relative XDG_DATA_HOME") << "portable" << false << "relative"
                                                       << "home";
    // An installed copy, also when the user may write there (root, an unpacked package).
    QTest::newRow("bin folder, writable") << "usr/bin" << true << "absolute"
                                          << "xdg";
    QTest::newRow("bin folder, read-only") << "usr/bin" << false << "unset"
                                           << "home";
}

void TestStartup::applicationFolderRule() {
    QFETCH(QString, program);
    QFETCH(bool, writable);
    QFETCH(QString, xdg);
    QFETCH(QString, expected);
    TestEnv env;
    WindowsCleanup cleanup;
    DataHome home;
    const QString programDir = env.path(program);
    QVERIFY(QDir().mkpath(programDir));
    // Maps the row's name onto the variable's value: nullopt for unset, the empty string as given,
    // a relative path, or a folder under the test's own folder.
    std::optional<QString> xdgValue;
    if (xdg == QLatin1String("absolute"))
        xdgValue = env.path(QStringLiteral("xdg"));
    else if (xdg == QLatin1String("relative"))
        xdgValue = QStringLiteral("relative/data");
    else if (xdg != QLatin1String("unset"))
        xdgValue = xdg;
    home.set(env.path(QStringLiteral("home")), xdgValue, writable);

    // ChooseAppPath points AppPath at the chosen folder and creates that folder; true means both
    // succeeded.
    QVERIFY(GlobalMain::ChooseAppPath(programDir));
    const QString folder = expected == QLatin1String("program") ? programDir
                           : expected == QLatin1String("xdg")
                               ? env.path(QStringLiteral("xdg/Vantrelic"))
                               : env.path(QStringLiteral("home/.local/share/Vantrelic"));
    QCOMPARE(AppPath::get(), folder);
    QVERIFY(QFileInfo(folder).isDir());
    // A relative XDG_DATA_HOME is passed over rather than resolved against the working folder, so
    // nothing named "relative" appears there.
    QVERIFY(!QFileInfo::exists(QStringLiteral("relative")));

    // The first start then keeps its catalogue there, and nothing lands beside the program.
    env.writeAnsi(QStringLiteral("Options.ini"), QStringLiteral("[Main]\nSplashScreen=0\n"));
    GlobalMain::Main();
    // The one message is the first-start warning, because the chosen folder has no catalogue yet.
    QCOMPARE(env.dialogs.messages.size(), 1);
    QCOMPARE(tableCount(folder + QStringLiteral("/Vantrelic.dat")), 9);
    if (folder != programDir)
        QVERIFY2(entries(programDir).isEmpty(), qPrintable(entries(programDir).join(',')));
    QCOMPARE(env.exitRequests, 0);
}

// XDG_DATA_HOME names a file, so the data folder under it can never be made, and the program
// folder is declared read-only.
void TestStartup::dataFolderThatCannotBeCreated() {
    TestEnv env;
    DataHome home;
    // A file where the data folder's parent should be: no one can create a folder in it.
    env.writeBytes(QStringLiteral("blocked"), "x");
    home.set(env.path(QStringLiteral("home")), env.path(QStringLiteral("blocked")), false);
    const QString programDir = env.path(QStringLiteral("usr/bin"));
    QVERIFY(QDir().mkpath(programDir));

    // Failure returns false, shows one critical message naming the folder it tried, and makes one
    // exit request.
    QVERIFY(!GlobalMain::ChooseAppPath(programDir));
    QCOMPARE(env.exitRequests, 1);
    QCOMPARE(env.dialogs.messages.size(), 1);
    const Dialogs::MessageBox box = env.dialogs.messages.first();
    QCOMPARE(box.text, QStringLiteral("Папка программы закрыта для записи, а папку для её файлов "
                                      "создать не удалось:\r") +
                           env.path(QStringLiteral("blocked/Vantrelic")));
    QCOMPARE(box.icon, Dialogs::Icon::Critical);
    QCOMPARE(box.title, QStringLiteral("Vantrelic"));
    // AppPath keeps the test folder it had before the failed choice, and the program folder stays
    // empty.
    QCOMPARE(AppPath::get(), env.dir());
    QVERIFY(entries(programDir).isEmpty());
}

void TestStartup::sampleLanguageFileAtFirstStart_data() {
    QTest::addColumn<QString>("sample");   // where the installed copy keeps it
    QTest::addColumn<QString>("existing"); // what the data folder holds already
    QTest::addColumn<bool>("copied");
    // The sample is looked for in share/vantrelic under the prefix or beside the executable. It is
    // copied only when the data folder has neither its own Language.ini nor a catalogue, since an
    // existing catalogue marks a start that is not the first.
    QTest::newRow("shared folder of the prefix") << "share/vantrelic/Language.ini"
                                                 << "" << true;
    QTest::newRow("beside the executable") << "bin/Language.ini"
                                           << "" << true;
    QTest::newRow("the user's own file is kept") << "share/vantrelic/Language.ini"
                                                 << "Language.ini" << false;
    QTest::newRow("not the first start") << "share/vantrelic/Language.ini"
                                         << "Vantrelic.dat" << false;
}

void TestStartup::sampleLanguageFileAtFirstStart() {
    QFETCH(QString, sample);
    QFETCH(QString, existing);
    QFETCH(bool, copied);
    TestEnv env;
    DataHome home;
    // The program folder is declared read-only, so the data folder is XDG_DATA_HOME/Vantrelic.
    home.set(env.path(QStringLiteral("home")), env.path(QStringLiteral("xdg")), false);
    const QByteArray sampleBytes = toAnsi(QStringLiteral("[Падонак]\r\nCaption=Превед\r\n"));
    env.writeBytes(QStringLiteral("prefix/") + sample, sampleBytes);
    // prefix/bin is the executable's folder in every row, and prefix is its parent.
    QVERIFY(QDir().mkpath(env.path(QStringLiteral("prefix/bin"))));
    const QString data = QStringLiteral("xdg/Vantrelic/");
    if (!existing.isEmpty())
        env.writeBytes(data + existing, "own");

    QVERIFY(GlobalMain::ChooseAppPath(env.path(QStringLiteral("prefix/bin"))));
    const QByteArray language = env.readBytes(data + QStringLiteral("Language.ini"));
    // When nothing is copied and the user has no file of their own, Language.ini reads back empty.
    if (copied)
        QCOMPARE(language, sampleBytes);
    else
        QCOMPARE(language,
                 existing == QLatin1String("Language.ini") ? QByteArray("own") : QByteArray());
    // The installed sample itself is left unchanged.
    QCOMPARE(env.readBytes(QStringLiteral("prefix/") + sample), sampleBytes);
}

void TestStartup::starterCatalogueAtFirstStart_data() {
    QTest::addColumn<QString>("program");  // the program's folder under the prefix
    QTest::addColumn<bool>("shipped");     // the prefix ships the starter catalogue
    QTest::addColumn<QString>("existing"); // what the data folder holds already
    QTest::addColumn<QString>("games");    // the names of Games the first start shows
    QTest::addColumn<bool>("warning");     // the first-start warning of a missing catalogue
    // The starter catalogue is copied only for an installed copy whose data folder has no
    // catalogue, and an existing Language.ini does not prevent the copy. Without a shipped
    // starter, or for a portable folder, start-up makes an empty catalogue and shows the warning.
    QTest::newRow("installed copy") << "bin" << true << ""
                                    << "Контра" << false;
    QTest::newRow("the user's language file, still seeded") << "bin" << true << "Language.ini"
                                                            << "Контра" << false;
    QTest::newRow("the user's catalogue is kept") << "bin" << true << "Vantrelic.dat"
                                                  << "Своя" << false;
    QTest::newRow("nothing shipped") << "bin" << false << ""
                                     << "" << true;
    QTest::newRow("portable folder") << "portable" << true << ""
                                     << "" << true;
}

void TestStartup::starterCatalogueAtFirstStart() {
    QFETCH(QString, program);
    QFETCH(bool, shipped);
    QFETCH(QString, existing);
    QFETCH(QString, games);
    QFETCH(bool, warning);
    TestEnv env;
    WindowsCleanup cleanup;
    DataHome home;
    const bool portable = program == QLatin1String("portable");
    // Only the portable row is declared writable, so it alone keeps its data beside the program.
    home.set(env.path(QStringLiteral("home")), env.path(QStringLiteral("xdg")), portable);
    const QString starter = env.path(QStringLiteral("prefix/share/vantrelic/Vantrelic.dat"));
    if (shipped) {
        QVERIFY(QDir().mkpath(QFileInfo(starter).path()));
        CreateCatalogue(starter);
        // The starter's single Games entry lets the test tell a copied starter apart from a new,
        // empty catalogue.
        AppendEntry(OpenCatalogue(starter), QStringLiteral("Games"), QStringLiteral("Контра"),
                    QStringLiteral("Код Konami"));
    }
    const QString data = env.path(QStringLiteral("xdg/Vantrelic"));
    QVERIFY(QDir().mkpath(data));
    if (existing == QLatin1String("Vantrelic.dat")) {
        // The user's catalogue has its own Games entry, which must survive rather than be replaced
        // by the starter's.
        CreateCatalogue(data + QStringLiteral("/Vantrelic.dat"));
        AppendEntry(OpenCatalogue(data + QStringLiteral("/Vantrelic.dat")), QStringLiteral("Games"),
                    QStringLiteral("Своя"), QStringLiteral("Текст"));
    } else if (!existing.isEmpty()) {
        env.writeBytes(QStringLiteral("xdg/Vantrelic/") + existing, "own");
    }
    // Read before start-up, to prove afterwards that the shipped file was copied and not moved or
    // changed.
    const QByteArray starterBytes =
        env.readBytes(QStringLiteral("prefix/share/vantrelic/Vantrelic.dat"));
    const QString programDir = env.path(QStringLiteral("prefix/") + program);
    QVERIFY(QDir().mkpath(programDir));

    QVERIFY(GlobalMain::ChooseAppPath(programDir));
    const QString folder = portable ? programDir : data;
    QCOMPARE(AppPath::get(), folder);
    GlobalMain::Main();
    // A warning appears exactly when no catalogue ended up in the folder before Main ran, and no
    // row asks to exit.
    QCOMPARE(env.dialogs.messages.size(), warning ? 1 : 0);
    if (warning)
        QVERIFY(env.dialogs.messages.first().text.startsWith(
            QStringLiteral("Главний файл программы не найден!")));
    QCOMPARE(env.exitRequests, 0);

    const CatalogueHandle db = OpenCatalogue(folder + QStringLiteral("/Vantrelic.dat"));
    // The Games names are joined with commas: "Контра" proves the starter was copied, "Своя" that
    // the user's file was kept, and empty that a new catalogue was made.
    QCOMPARE(ReadCategory(db, QStringLiteral("Games")).Names().join(QLatin1Char(',')), games);
    // The shipped file stays as it was, and the user's own files too.
    QCOMPARE(env.readBytes(QStringLiteral("prefix/share/vantrelic/Vantrelic.dat")), starterBytes);
    if (existing == QLatin1String("Language.ini"))
        QCOMPARE(env.readBytes(QStringLiteral("xdg/Vantrelic/Language.ini")), QByteArray("own"));
    // The copy is the user's to change.
    if (!games.isEmpty() && existing.isEmpty())
        QVERIFY(QFileInfo(folder + QStringLiteral("/Vantrelic.dat")).isWritable());
}

void TestStartup::writableQuestion() {
    TestEnv env;
    // A folder that exists and is writable gives yes; a missing path gives no rather than being
    // created.
    QVERIFY(AppPath::isWritable(env.dir()));
    QVERIFY(!AppPath::isWritable(env.path(QStringLiteral("missing"))));
    // Root may write into a folder without write permission; the rule's table answers the
    // question itself, so only this check of the system's answer needs another user.
    if (::geteuid() == 0)
        QSKIP("permissions do not bind root");
    const QString locked = env.path(QStringLiteral("locked"));
    QVERIFY(QDir().mkdir(locked));
    // Only read and execute are left for the owner, so the folder can be listed but not written
    // to.
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
    const bool writable = AppPath::isWritable(locked);
    // Write permission is given back before the check, so even a failed check leaves a folder that
    // the test environment can remove.
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(!writable);
}

void TestStartup::qtTextsAreRussian() {
    // Everything the start-up step changes for the whole process is put back afterwards.
    const QtTranslationsRestore restore{QLocale()};
    // LoadQtTranslations reports success, and it leaves Russian as the default locale for the
    // process.
    QVERIFY(LoadQtTranslations());
    QCOMPARE(QLocale().language(), QLocale::Russian);

    // Drops the & that marks a keyboard shortcut, so "&Да" and "Да" compare equal.
    auto plain = [](QString text) { return text.remove(QLatin1Char('&')); };
    // The standard buttons of every message box.
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Yes | QDialogButtonBox::No |
                             QDialogButtonBox::Cancel);
    QCOMPARE(plain(buttons.button(QDialogButtonBox::Ok)->text()), QStringLiteral("ОК"));
    QCOMPARE(plain(buttons.button(QDialogButtonBox::Yes)->text()), QStringLiteral("Да"));
    QCOMPARE(plain(buttons.button(QDialogButtonBox::No)->text()), QStringLiteral("Нет"));
    QCOMPARE(plain(buttons.button(QDialogButtonBox::Cancel)->text()), QStringLiteral("Отмена"));

    // The file dialog as the export command sets it up.
    QFileDialog dialog;
    Dialogs::FileRequest save;
    save.save = true;
    // The file dialog's labels are found by their object names. Each one must exist and contain no
    // Latin letter, so any untranslated text makes the test fail.
    Dialogs::prepareFileDialog(dialog, save);
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    for (const char* name : {"lookInLabel", "fileNameLabel", "fileTypeLabel"}) {
        const auto* label = dialog.findChild<QLabel*>(QLatin1String(name));
        QVERIFY2(label, name);
        QVERIFY2(!label->text().isEmpty() && !label->text().contains(latin),
                 qPrintable(label->text()));
    }
    // buttonBox is looked up the same way, and its Save and Cancel texts must be the translated
    // ones.
    const auto* box = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    QVERIFY(box);
    QCOMPARE(plain(box->button(QDialogButtonBox::Save)->text()), QStringLiteral("Сохранить"));
    QCOMPARE(plain(box->button(QDialogButtonBox::Cancel)->text()), QStringLiteral("Отмена"));
}

QTEST_MAIN(TestStartup)
#include "test_startup.moc"
