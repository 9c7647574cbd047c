// The options dialog: what opening it shows and writes, the slider and its box, and the
// settings that take effect at once on the dialog and the main window.

#include "base/platform/APIandFunc.h"
#include "base/settings/INI.h"
#include "gui/main/frmMain.h"
#include "gui/toolkit/VistaButton.h"
#include "gui/toolkit/WindowEffects.h"
#include "gui/windows/frmOptions.h"
#include "support/MainWindowFixture.h"
#include "support/TestEnv.h"
#include "support/Windows.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTest>

namespace {

// Forces window opacity support on or off for one test. The destructor hands the decision back to
// WindowEffects, so a test cannot leave the override behind for the next one.
struct OpacityOverride {
    explicit OpacityOverride(bool available) { WindowEffects::setOpacityAvailable(available); }
    ~OpacityOverride() { WindowEffects::setOpacityAvailable(std::nullopt); }
};

// Reads the on-top hint from the window flags, which is where both the dialog and the main window
// keep it.
bool topmost(const QWidget* w) {
    return w->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

// Converts opacity from 0..1 to the 0..255 level stored in the file; 0.5 gives qRound(127.5),
// which is 128.
int opacityLevel(const QWidget* w) {
    return qRound(w->windowOpacity() * 255);
}

// Opens the dialog the way the main window's button does.
frmOptions* openOptions(TestEnv& env, frmMain& main) {
    // Calls the button's slot directly, skipping the mouse, so tests that only need the dialog
    // stay short.
    main.cmdConfig_Click();
    // The dialog is modal, so it is fetched through the environment's record of the last modal
    // window rather than returned by the slot.
    auto* dialog = lastModal<frmOptions>(env);
    if (dialog)
        dialog->setAttribute(Qt::WA_DeleteOnClose, false); // the test deletes it
    return dialog;
}

// Builds the expected file bytes: line breaks become CRLF and the text is encoded with toAnsi, so
// it can be compared byte for byte with what the dialog writes.
QByteArray ini(const QString& text) {
    QString crlf = text;
    crlf.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return toAnsi(crlf);
}

} // namespace

class TestOptions : public QObject {
    Q_OBJECT

private slots:
    void opensFromTheMainWindow();
    void loadWritesWhatItShows_data();
    void loadWritesWhatItShows();
    void loadAppliesToBothWindows();
    void sliderMovesEverythingAtOnce();
    void sliderFromTheKeyboard_data();
    void sliderFromTheKeyboard();
    void typingInTheBox_data();
    void typingInTheBox();
    void withoutOpacityTheSliderIsDisabled();
    void onTopAndRunCounterActAtOnce();
    void checkBoxesWriteTheirFlags_data();
    void checkBoxesWriteTheirFlags();
    void languageRow();
};

void TestOptions::opensFromTheMainWindow() {
    TestEnv env;
    MainWindowFixture m({});
    // This test alone opens the dialog with a real mouse click on the main window's button.
    QTest::mouseClick(m.w.cmdConfig, Qt::LeftButton);
    // QPointer becomes null once the dialog is deleted, which is how the close is checked later.
    QPointer<frmOptions> dialog = lastModal<frmOptions>(env);
    QVERIFY(dialog);
    QCOMPARE(dialog->parentWidget(), &m.w);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Настройка программы"));
    QCOMPARE(dialog->size(), QSize(354, 179));
    QCOMPARE(dialog->HScroll1->geometry(), QRect(8, 32, 289, 17));
    QCOMPARE(dialog->Text1->geometry().topLeft(), QPoint(304, 32));
    QCOMPARE(dialog->Taskkill_c->geometry().topLeft(), QPoint(8, 128));
    QCOMPARE(dialog->Combo1->geometry().topLeft(), QPoint(56, 152));
    QCOMPARE(dialog->VistaButton3->geometry(), QRect(256, 144, 89, 25));
    // The slider covers levels 125 to 255, the same range the load clamps stored levels into.
    QCOMPARE(dialog->HScroll1->minimum(), 125);
    QCOMPARE(dialog->HScroll1->maximum(), 255);
    QCOMPARE(dialog->Combo1->count(), 2);

    // The file is captured right after opening, so any write made while closing would show up as a
    // difference.
    const QByteArray written = env.readBytes(QStringLiteral("Options.ini"));
    QTest::mouseClick(dialog->VistaButton3, Qt::LeftButton);
    // The dialog deletes itself on close through a posted deferred delete; delivering those events
    // makes the deletion happen now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!dialog);
    // Closing saves nothing more.
    QCOMPARE(env.readBytes(QStringLiteral("Options.ini")), written);
}

void TestOptions::loadWritesWhatItShows_data() {
    // A null string means the file is removed before opening; an empty string would instead write
    // an empty file.
    QTest::addColumn<QString>("before"); // Options.ini, or a null string for none
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("slider");
    // One digit per box, in the same order as the boxes array in the test.
    QTest::addColumn<QString>("checks"); // splash, run counter, on top, adds, taskkill
    QTest::addColumn<bool>("languageRow");

    // What opening writes when there is no file at all: every key the dialog keeps, in the order
    // it adds them.
    const QString fresh = "[Main]\nSplashScreen=1\nShowRun=1\nTraspLevel=255\nLang=Русский\n";
    QTest::newRow("no file") << QString() << fresh << 255 << "11000" << false;
    // Keys already in the file keep their place, and missing ones are appended after them.
    QTest::newRow("level 200")
        << "[Main]\nTraspLevel=200\n"
        << "[Main]\nTraspLevel=200\nSplashScreen=1\nShowRun=1\nLang=Русский\n"
        << 200 << "11000" << false;
    QTest::newRow("level 125 stays as it is")
        << "[Main]\nSplashScreen=1\nShowRun=1\nTraspLevel=125\nLang=Русский\n"
        << "[Main]\nSplashScreen=1\nShowRun=1\nTraspLevel=125\nLang=Русский\n"
        << 125 << "11000" << false;
    // Out of range or no number at all: the level every window applies, stored as shown.
    QTest::newRow("level too high")
        << "[Main]\nTraspLevel=300\n"
        << "[Main]\nTraspLevel=255\nSplashScreen=1\nShowRun=1\nLang=Русский\n"
        << 255 << "11000" << false;
    // Below the range the level becomes 125. Above the range, no number at all, or too large for
    // 16 bits, it becomes 255. A leading number followed by letters is read as that number.
    QTest::newRow("level too low")
        << "[Main]\nTraspLevel=50\n"
        << "[Main]\nTraspLevel=125\nSplashScreen=1\nShowRun=1\nLang=Русский\n"
        << 125 << "11000" << false;
    QTest::newRow("level 125 with letters")
        << "[Main]\nTraspLevel=125abc\n"
        << "[Main]\nTraspLevel=125\nSplashScreen=1\nShowRun=1\nLang=Русский\n"
        << 125 << "11000" << false;
    QTest::newRow("level of letters")
        << "[Main]\nTraspLevel=abc\n"
        << "[Main]\nTraspLevel=255\nSplashScreen=1\nShowRun=1\nLang=Русский\n"
        << 255 << "11000" << false;
    QTest::newRow("level beyond 16 bits")
        << "[Main]\nTraspLevel=99999\n"
        << "[Main]\nTraspLevel=255\nSplashScreen=1\nShowRun=1\nLang=Русский\n"
        << 255 << "11000" << false;
    // Flags as every other reader takes them, written back in the dialog's own form.
    QTest::newRow("flags as words")
        << "[Main]\nSplashScreen=False\nShowRun=FALSE\nOnTop=true\n"
        << "[Main]\nSplashScreen=0\nShowRun=0\nOnTop=1\nTraspLevel=255\nLang=Русский\n"
        << 255 << "00100" << false;
    // Any nonzero number counts as on, even 0.5, and is written back as 1.
    QTest::newRow("flags as other numbers")
        << "[Main]\nSplashScreen=2\nShowRun=-1\nOnTop=0.5\n"
        << "[Main]\nSplashScreen=1\nShowRun=1\nOnTop=1\nTraspLevel=255\nLang=Русский\n"
        << 255 << "11100" << false;
    // Text that is not a flag leaves each key at its default: splash and run counter on, on-top
    // off.
    QTest::newRow("flags that are no flags")
        << "[Main]\nSplashScreen=yes\nShowRun=\nOnTop=yes\n"
        << "[Main]\nSplashScreen=1\nShowRun=1\nOnTop=0\nTraspLevel=255\nLang=Русский\n"
        << 255 << "11000" << false;
    QTest::newRow("everything off, as the dialog writes it")
        << "[Main]\nSplashScreen=0\nShowRun=0\nOnTop=0\nTraspLevel=180\nLang=Русский\nadds="
           "0\ntaskkill=0\n"
        << "[Main]\nSplashScreen=0\nShowRun=0\nOnTop=0\nTraspLevel=180\nLang=Русский\nadds="
           "0\ntaskkill=0\n"
        << 180 << "00000" << false;
    QTest::newRow("adds and taskkill on")
        << "[Main]\nadds=1\ntaskkill=1\n"
        << "[Main]\nadds=1\ntaskkill=1\nSplashScreen=1\nShowRun=1\nTraspLevel=255\nLang=Русский\n"
        << 255 << "11011" << false;
    // Only exactly "1" ticks these two, and the dialog leaves other texts alone.
    QTest::newRow("adds and taskkill other text")
        << "[Main]\nadds=True\ntaskkill=yes\n"
        << "[Main]\nadds=True\ntaskkill=yes\nSplashScreen=1\nShowRun=1\nTraspLevel=255\nLang="
           "Русский\n"
        << 255 << "11000" << false;
    // An empty language is written back as "Русский" in the same place in the file.
    QTest::newRow("Lang empty")
        << "[Main]\nLang=\n"
        << "[Main]\nLang=Русский\nSplashScreen=1\nShowRun=1\nTraspLevel=255\n"
        << 255 << "11000" << false;
    QTest::newRow("Lang Русский")
        << "[Main]\nLang=Русский\n"
        << "[Main]\nLang=Русский\nSplashScreen=1\nShowRun=1\nTraspLevel=255\n"
        << 255 << "11000" << false;
    // The row shows; with no language file beside it, the language step that ends the load
    // then puts the choice back to "Русский".
    QTest::newRow("Lang падонак")
        << "[Main]\nLang=падонак\n"
        << "[Main]\nLang=Русский\nSplashScreen=1\nShowRun=1\nTraspLevel=255\n"
        << 255 << "11000" << true;
    // Not a value the dialog knows: it selects nothing and writes nothing; the language step
    // repairs it.
    QTest::newRow("Lang as the list shows it")
        << "[Main]\nLang=Русский_падонак\n"
        << "[Main]\nLang=Русский\nSplashScreen=1\nShowRun=1\nTraspLevel=255\n"
        << 255 << "11000" << false;
}

void TestOptions::loadWritesWhatItShows() {
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(int, slider);
    QFETCH(QString, checks);
    QFETCH(bool, languageRow);
    TestEnv env;
    // Restores the prepared file, or removes it for the "no file" row.
    auto putBack = [&] {
        if (before.isNull())
            QFile::remove(env.path(QStringLiteral("Options.ini")));
        else
            env.writeAnsi(QStringLiteral("Options.ini"), before);
    };
    // The file is prepared before the main window loads, so the window starts from the same
    // settings as the dialog.
    putBack();
    MainWindowFixture m({});
    // The main window's load counts its runs; what the dialog writes is what this is about.
    putBack();

    // unique_ptr deletes the dialog at the end, since openOptions turned off its delete-on-close.
    std::unique_ptr<frmOptions> dialog(openOptions(env, m.w));
    QVERIFY(dialog);
    // Compares exact bytes, including key order and CRLF line breaks, against the row's expected
    // file.
    QCOMPARE(env.readBytes(QStringLiteral("Options.ini")), ini(after));
    QCOMPARE(dialog->HScroll1->value(), slider);
    QCOMPARE(dialog->Text1->text(), QString::number(slider));
    const QCheckBox* boxes[] = {dialog->chkSplash, dialog->chkRunsCount, dialog->chkOnTop,
                                dialog->Check1, dialog->Taskkill_c};
    QString shown;
    for (const QCheckBox* box : boxes)
        shown += box->isChecked() ? QLatin1Char('1') : QLatin1Char('0');
    QCOMPARE(shown, checks);
    // isVisibleTo is used because the dialog itself is not shown; it reports whether the row would
    // be visible within the dialog.
    QCOMPARE(dialog->Combo1->isVisibleTo(dialog.get()), languageRow);
    QCOMPARE(dialog->Label2->isVisibleTo(dialog.get()), languageRow);
    // What the dialog shows is what the main window shows.
    QCOMPARE(m.w.Label1->isVisibleTo(&m.w), dialog->chkRunsCount->isChecked());
    QCOMPARE(topmost(&m.w), dialog->chkOnTop->isChecked());
    QCOMPARE(topmost(dialog.get()), dialog->chkOnTop->isChecked());
}

// Opacity support is forced on, so the slider and box are expected to be enabled.
void TestOptions::loadAppliesToBothWindows() {
    TestEnv env;
    OpacityOverride opacity(true);
    MainWindowFixture m({});
    // The file is removed after the fixture has loaded, so the dialog starts from defaults and
    // writes level 255.
    QFile::remove(env.path(QStringLiteral("Options.ini")));
    // A half-opaque main window beforehand proves that the 255 afterwards was applied by opening
    // the dialog.
    m.w.setWindowOpacity(0.5);
    std::unique_ptr<frmOptions> dialog(openOptions(env, m.w));
    QCOMPARE(opacityLevel(&m.w), 255);
    QCOMPARE(opacityLevel(dialog.get()), 255);
    QVERIFY(dialog->HScroll1->isEnabled());
    QVERIFY(dialog->Text1->isEnabled());
}

void TestOptions::sliderMovesEverythingAtOnce() {
    TestEnv env;
    OpacityOverride opacity(true);
    MainWindowFixture m({});
    std::unique_ptr<frmOptions> dialog(openOptions(env, m.w));
    // The test platform warns when opacity is set; QTest swallows the expected warning and fails
    // the test if it never arrives.
    QTest::ignoreMessage(QtWarningMsg, "This plugin does not support setting window opacity");
    dialog->HScroll1->setValue(130);
    QCOMPARE(dialog->Text1->text(), QStringLiteral("130"));
    // Moving the slider writes the level to the file at once, before the dialog closes.
    QCOMPARE(ReadIni(QStringLiteral("TraspLevel"), QString()), QStringLiteral("130"));
    QCOMPARE(opacityLevel(dialog.get()), 130);
    QCOMPARE(opacityLevel(&m.w), 130);

    // From the keyboard as well: one step right.
    dialog->HScroll1->setFocus();
    QTest::keyClick(dialog->HScroll1, Qt::Key_Right);
    QCOMPARE(dialog->HScroll1->value(), 131);
    QCOMPARE(dialog->Text1->text(), QStringLiteral("131"));
    QCOMPARE(ReadIni(QStringLiteral("TraspLevel"), QString()), QStringLiteral("131"));
    QCOMPARE(opacityLevel(&m.w), 131);
}

// The page step is one level, so the page keys move the slider as far as the arrows do. Home and
// End jump to 125 and 255.
void TestOptions::sliderFromTheKeyboard_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("level"); // it starts at 150
    QTest::newRow("right") << int(Qt::Key_Right) << 151;
    QTest::newRow("down") << int(Qt::Key_Down) << 151;
    QTest::newRow("left") << int(Qt::Key_Left) << 149;
    QTest::newRow("up") << int(Qt::Key_Up) << 149;
    QTest::newRow("page down") << int(Qt::Key_PageDown) << 151;
    QTest::newRow("page up") << int(Qt::Key_PageUp) << 149;
    QTest::newRow("home") << int(Qt::Key_Home) << 125;
    QTest::newRow("end") << int(Qt::Key_End) << 255;
}

void TestOptions::sliderFromTheKeyboard() {
    QFETCH(int, key);
    QFETCH(int, level);
    TestEnv env;
    OpacityOverride opacity(true);
    MainWindowFixture m({});
    // The level is written after the fixture's load, so the dialog reads 150 as it opens.
    env.writeAnsi(QStringLiteral("Options.ini"), QStringLiteral("[Main]\nTraspLevel=150\n"));
    std::unique_ptr<frmOptions> dialog(openOptions(env, m.w));
    // The dialog must be the active window for key clicks to go through the focus chain.
    QApplication::setActiveWindow(dialog.get());
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));

    // Tab reaches the slider like any other control: back from the box beside it.
    dialog->Text1->setFocus();
    // Shift+Tab from the box must land on the slider, proving the slider takes part in tab focus.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), dialog->HScroll1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    QCOMPARE(dialog->HScroll1->value(), level);
    // As a move with the mouse: the box, the file and both windows follow at once.
    QCOMPARE(dialog->Text1->text(), QString::number(level));
    QCOMPARE(ReadIni(QStringLiteral("TraspLevel"), QString()), QString::number(level));
    QCOMPARE(opacityLevel(&m.w), level);
    QCOMPARE(QApplication::focusWidget(), dialog->HScroll1);
    // Tab from the slider leads back to the box, closing the loop.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), dialog->Text1);
}

void TestOptions::typingInTheBox_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("level"); // slider and stored level afterwards; it starts at 150
    QTest::addColumn<QString>("box");
    // Out-of-range or unreadable text leaves the slider and stored level at 150, while the box
    // keeps what was typed.
    QTest::newRow("below the range") << "90" << 150 << "90";
    QTest::newRow("in range") << "190" << 190 << "190";
    QTest::newRow("lowest") << "125" << 125 << "125";
    QTest::newRow("above the range") << "256" << 150 << "256";
    QTest::newRow("letters") << "abc" << 150 << "abc";
    // A leading number followed by letters is taken as that number; here 200 is set, and the box
    // keeps the letters.
    QTest::newRow("number then letters") << "200px" << 200 << "200px";
    // The slider takes the rounded number and the box then shows the slider's value.
    QTest::newRow("fraction") << "200.6" << 201 << "201";
    QTest::newRow("too large for 16 bits") << "99999999" << 150 << "99999999";
}

void TestOptions::typingInTheBox() {
    QFETCH(QString, typed);
    QFETCH(int, level);
    QFETCH(QString, box);
    TestEnv env;
    OpacityOverride opacity(true);
    MainWindowFixture m({});
    env.writeAnsi(QStringLiteral("Options.ini"), QStringLiteral("[Main]\nTraspLevel=150\n"));
    std::unique_ptr<frmOptions> dialog(openOptions(env, m.w));
    QCOMPARE(dialog->HScroll1->value(), 150);
    dialog->Text1->clear();
    // The text is typed one key at a time, so every partial text goes through the box's handler.
    // Typing "190" first gives "1" and "19", which are below the range and ignored, and then "190"
    // is applied. With "256", the partial "25" is below and "256" above, so the level stays 150.
    QTest::keyClicks(dialog->Text1, typed);
    QCOMPARE(dialog->HScroll1->value(), level);
    QCOMPARE(dialog->Text1->text(), box);
    // The stored level always matches the slider, including rows where the box holds text the
    // slider rejected.
    QCOMPARE(ReadIni(QStringLiteral("TraspLevel"), QString()), QString::number(level));
    QCOMPARE(opacityLevel(&m.w), level);
}

void TestOptions::withoutOpacityTheSliderIsDisabled() {
    TestEnv env;
    // Opacity support is forced off, so the slider and box are disabled.
    OpacityOverride opacity(false);
    MainWindowFixture m({});
    // The slider does not move on opening (it starts at 125), and is disabled all the same.
    env.writeAnsi(QStringLiteral("Options.ini"), QStringLiteral("[Main]\nTraspLevel=125\n"));
    // The main window is made fully opaque first, so the 255 checked later shows that nothing
    // changed it.
    m.w.setWindowOpacity(1.0);
    std::unique_ptr<frmOptions> dialog(openOptions(env, m.w));
    QVERIFY(!dialog->HScroll1->isEnabled());
    QVERIFY(!dialog->Text1->isEnabled());
    // Setting the value from code still writes the level to the file, but neither window's opacity
    // changes.
    dialog->HScroll1->setValue(200);
    QCOMPARE(ReadIni(QStringLiteral("TraspLevel"), QString()), QStringLiteral("200"));
    QCOMPARE(opacityLevel(&m.w), 255);
    QCOMPARE(opacityLevel(dialog.get()), 255);
}

void TestOptions::onTopAndRunCounterActAtOnce() {
    TestEnv env;
    MainWindowFixture m({});
    // The main window is shown so the visibility checks after changing the on-top flag mean
    // something.
    m.w.show();
    std::unique_ptr<frmOptions> dialog(openOptions(env, m.w));
    QVERIFY(!topmost(&m.w));

    dialog->chkOnTop->click();
    QCOMPARE(ReadIni(QStringLiteral("OnTop"), QString()), QStringLiteral("1"));
    QVERIFY(topmost(dialog.get()));
    QVERIFY(topmost(&m.w));
    // Changing window flags in Qt hides a window, so both windows must still be visible after the
    // on-top change.
    QVERIFY(dialog->isVisible());
    QVERIFY(m.w.isVisible());
    dialog->chkOnTop->click();
    QCOMPARE(ReadIni(QStringLiteral("OnTop"), QString()), QStringLiteral("0"));
    QVERIFY(!topmost(dialog.get()));
    QVERIFY(!topmost(&m.w));

    QVERIFY(m.w.Label1->isVisible());
    // Unticking the run counter writes ShowRun=0 and hides the main window's counter label at
    // once; ticking it again restores both.
    dialog->chkRunsCount->click();
    QCOMPARE(ReadIni(QStringLiteral("ShowRun"), QString()), QStringLiteral("0"));
    QVERIFY(!m.w.Label1->isVisible());
    dialog->chkRunsCount->click();
    QCOMPARE(ReadIni(QStringLiteral("ShowRun"), QString()), QStringLiteral("1"));
    QVERIFY(m.w.Label1->isVisible());
}

// These three boxes are checked only through the flag they write, keyed by object name.
void TestOptions::checkBoxesWriteTheirFlags_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("key");
    QTest::newRow("splash") << "chkSplash"
                            << "SplashScreen";
    QTest::newRow("advertising") << "Check1"
                                 << "adds";
    QTest::newRow("taskkill") << "Taskkill_c"
                              << "taskkill";
}

void TestOptions::checkBoxesWriteTheirFlags() {
    QFETCH(QString, box);
    QFETCH(QString, key);
    TestEnv env;
    MainWindowFixture m({});
    std::unique_ptr<frmOptions> dialog(openOptions(env, m.w));
    // The box is found by object name, so the data column must match each box's objectName.
    auto* check = dialog->findChild<QCheckBox*>(box);
    QVERIFY(check);
    // The starting state depends on the defaults, so the test clicks twice and expects the flag to
    // flip each way.
    const bool was = check->isChecked();
    check->click();
    QCOMPARE(ReadIni(key, QString()), was ? QStringLiteral("0") : QStringLiteral("1"));
    check->click();
    QCOMPARE(ReadIni(key, QString()), was ? QStringLiteral("1") : QStringLiteral("0"));
}

void TestOptions::languageRow() {
    TestEnv env;
    MainWindowFixture m({});
    // A language value the dialog knows, together with a language file holding a matching section,
    // makes the language row appear.
    env.writeAnsi(QStringLiteral("Options.ini"), QStringLiteral("[Main]\nLang=падонак\n"));
    // The language file is written before opening, so the language step at the end of the load
    // keeps the stored choice.
    env.writeAnsi(QStringLiteral("Language.ini"), QStringLiteral("[Падонак]\nCaption=Vantrelic\n"));
    {
        std::unique_ptr<frmOptions> dialog(openOptions(env, m.w));
        QVERIFY(dialog->Combo1->isVisibleTo(dialog.get()));
        // The list shows the choice in its list form, while the file stores the short name.
        QCOMPARE(dialog->Combo1->currentText(), QStringLiteral("Русский_падонак"));
        dialog->Combo1->setCurrentIndex(0);
        QCOMPARE(ReadIni(QStringLiteral("Lang"), QString()), QStringLiteral("Русский"));
        // The row stays while the dialog is open...
        QVERIFY(dialog->Combo1->isVisibleTo(dialog.get()));
        dialog->Combo1->setCurrentIndex(1);
        QCOMPARE(ReadIni(QStringLiteral("Lang"), QString()), QStringLiteral("падонак"));
        // Switching back to index 0 leaves "Русский" stored, so the next opening has no reason to
        // show the row.
        dialog->Combo1->setCurrentIndex(0);
    }
    // ...and is gone the next time it opens.
    std::unique_ptr<frmOptions> dialog(openOptions(env, m.w));
    // Reopened after choosing the first entry, the dialog hides both the list and its label.
    QVERIFY(!dialog->Combo1->isVisibleTo(dialog.get()));
    QVERIFY(!dialog->Label2->isVisibleTo(dialog.get()));
}

QTEST_MAIN(TestOptions)
#include "test_options.moc"
