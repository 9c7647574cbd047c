// The small tool window, the hidden picture behind its secret word, and the taskbar
// activation tool: what each button starts, in what order, and how the program ends.

#include "base/platform/AppExit.h"
#include "base/platform/Shell.h"
#include "gui/main/frmMain.h"
#include "gui/toolkit/ClassicControls.h"
#include "gui/windows/Activation.h"
#include "gui/windows/Form1.h"
#include "gui/windows/frmHiddenPicture.h"
#include "support/MainWindowFixture.h"
#include "support/TestEnv.h"
#include "support/Windows.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

namespace {

// Each launch as "<window mode> <command line>", so one comparison checks both.
QStringList launches(const TestEnv& env) {
    // Pairs commands and showModes by index, so both lists must hold one entry per launch. Mode 2
    // with command "x" gives "2 x".
    QStringList out;
    for (int i = 0; i < env.launcher.commands.size(); ++i)
        out << QString::number(env.launcher.showModes.at(i)) + QLatin1Char(' ') +
                   env.launcher.commands.at(i);
    return out;
}

// Builds the expected launch lines by putting the same prefix in front of each line.
QStringList prefixed(const QString& prefix, const QStringList& lines) {
    QStringList out;
    for (const QString& l : lines)
        out << prefix + l;
    return out;
}

// In the middle of the screen, give or take the frame the window system adds around it.
bool centred(const QWidget* w) {
    // Compares the centre of the window's geometry with the centre of its screen's available area.
    // Four pixels either way allow for the frame.
    const QPoint off = w->geometry().center() - w->screen()->availableGeometry().center();
    return qAbs(off.x()) <= 4 && qAbs(off.y()) <= 4;
}

// A left click near the left edge: on a check box or an option button that is the box itself.
void click(QWidget* w) {
    // x is 8, or half the width for widgets narrower than 16. y is half the height. For a 201 by
    // 17 option button that is (8, 8).
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(qMin(8, w->width() / 2), w->height() / 2));
}

// Sets an environment variable for one test and puts the old value back.
struct EnvVar {
    // A null value removes the variable for the test instead of setting it empty.
    EnvVar(const char* name, const QByteArray* value) : m_name(name) {
        // Whether the variable was set is kept apart from its value, so a variable that was set to
        // an empty value is restored as set, not removed.
        m_had = qEnvironmentVariableIsSet(name);
        m_old = qgetenv(name);
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    // Restores the old value or removes the variable, according to the state found at
    // construction.
    ~EnvVar() {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

// Removes the tool windows a test opened without an owner.
struct ToolWindowsCleanup {
    // Deletes any top-level Form1, frmHiddenPicture or Activation window. The deferred deletes are
    // then delivered at once, so the next test starts with none of them.
    ~ToolWindowsCleanup() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<Form1*>(w) || qobject_cast<frmHiddenPicture*>(w) ||
                qobject_cast<Activation*>(w))
                w->deleteLater();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

} // namespace

class TestSmallTools : public QObject {
    Q_OBJECT

private slots:
    void smallToolOpensFromTheSearchBox();
    void smallToolCommands_data();
    void smallToolCommands();
    void clearingEndsTheProgramAfterTheBox();
    void hiddenPictureClosesOnAClick_data();
    void hiddenPictureClosesOnAClick();
    void activationOpensFromTheWindows7Entry();
    void activationSequences_data();
    void activationSequences();
    void failedActivationLaunchLeavesTheProgramRunning();
    void closingTheMainWindowEndsTheProgram_data();
    void closingTheMainWindowEndsTheProgram();
};

void TestSmallTools::smallToolOpensFromTheSearchBox() {
    TestEnv env;
    ToolWindowsCleanup cleanup;
    MainWindowFixture m(named({QStringLiteral("tiny")}));
    // Typing the hidden word into the search box must open exactly one Form1. It is modeless,
    // sized 329 by 64 and centred.
    m.w.txtSearch->setText(QStringLiteral("tiny_panel"));

    QCOMPARE(topWindows<Form1>().size(), 1);
    // QPointer becomes null once the window is deleted, which the check after "Выход" relies on.
    QPointer<Form1> form = topWindows<Form1>().first();
    QVERIFY(form->isVisible());
    QVERIFY(env.dialogs.modalWindows.isEmpty()); // modeless
    QCOMPARE(form->windowTitle(), QStringLiteral("Small tool"));
    QVERIFY(form->windowFlags().testFlag(Qt::Tool));
    QVERIFY(!form->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!form->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    QCOMPARE(form->size(), QSize(329, 64));
    // Equal minimum and maximum sizes keep the window from being resized.
    QCOMPARE(form->minimumSize(), form->maximumSize());
    QVERIFY(centred(form));
    QCOMPARE(form->palette().color(QPalette::Window), QColor(128, 64, 0));
    QCOMPARE(form->Label1->text(), QStringLiteral("Введите название"));
    QCOMPARE(form->Label1->palette().color(QPalette::Window), QColor(192, 192, 192));
    QCOMPARE(form->Text1->text(), QStringLiteral("explorer.exe"));
    QCOMPARE(form->Text1->palette().color(QPalette::Base), QColor(224, 224, 224));
    QCOMPARE(form->Command4->geometry(), QRect(248, 8, 73, 49));
    QCOMPARE(form->Command1->text(), QStringLiteral("Закрыть"));
    QCOMPARE(form->Command3->text(), QStringLiteral("Открыть"));
    QCOMPARE(form->Command2->text(), QStringLiteral("Выход"));
    QCOMPARE(form->Command4->text(), QStringLiteral("Очистить лишние процессы"));
    QVERIFY(env.launcher.commands.isEmpty());

    // The hidden word again brings up the same window.
    form->Text1->setText(QStringLiteral("edited"));
    // The box is cleared first, so the word is set onto an empty box, as on the first opening.
    m.w.txtSearch->clear();
    m.w.txtSearch->setText(QStringLiteral("tiny_panel"));
    QCOMPARE(topWindows<Form1>().size(), 1);
    QCOMPARE(topWindows<Form1>().first(), form.data());

    // "Выход" unloads it; the next one starts afresh.
    click(form->Command2);
    // Unloading must be complete once deferred deletes run, so they are delivered before the
    // pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(form.isNull());
    m.w.txtSearch->clear();
    m.w.txtSearch->setText(QStringLiteral("tiny_panel"));
    QCOMPARE(topWindows<Form1>().size(), 1);
    // The new window holds "explorer.exe" again, not "edited".
    QCOMPARE(topWindows<Form1>().first()->Text1->text(), QStringLiteral("explorer.exe"));
    QVERIFY(env.launcher.commands.isEmpty());
    // "Выход" closes only this window and never asks the program to end.
    QCOMPARE(env.exitRequests, 0);
}

void TestSmallTools::smallToolCommands_data() {
    QTest::addColumn<QString>("text"); // what the box holds; "initial" leaves it as it opens
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("expected");
    // Whether a hidden-picture window must be open afterwards.
    QTest::addColumn<bool>("picture");

    const QString initial = QStringLiteral("initial");
    // Each expected line is "<mode> <command>" as built by launches(). Every launch in these rows
    // uses mode 2.
    QTest::newRow("close, empty") << ""
                                  << "Command1" << QStringList{"2 taskkill /F /IM "} << false;
    QTest::newRow("close, initial")
        << initial << "Command1" << QStringList{"2 taskkill /F /IM explorer.exe"} << false;
    // Wildcards alone would end every process of the user: refused with a box.
    for (const char* every : {"*", "?*", "**", " * ", "\"*\" explorer.exe", "*?*?"})
        QTest::newRow(qPrintable(QStringLiteral("close, only wildcards: [%1]").arg(every)))
            << every << "Command1" << QStringList{} << false;
    // A wildcard next to a name is passed through unchanged.
    QTest::newRow("close, a name with a wildcard")
        << "explorer*"
        << "Command1" << QStringList{"2 taskkill /F /IM explorer*"} << false;
    // The whole text, ampersand included, is expected after /IM in one single recorded command.
    QTest::newRow("close, the rest of the line is no command")
        << "x.exe & rm -rf ~"
        << "Command1" << QStringList{"2 taskkill /F /IM x.exe & rm -rf ~"} << false;
    QTest::newRow("open, initial")
        << initial << "Command3" << QStringList{"2 explorer.exe"} << false;
    QTest::newRow("open, empty") << ""
                                 << "Command3" << QStringList{"2 "} << false;
    // Only the exact lower-case word with "Открыть" also opens the picture. Another case, a
    // trailing blank, or pressing Enter only launches the text.
    QTest::newRow("open, secret word") << "qeb"
                                       << "Command3" << QStringList{"2 qeb"} << true;
    QTest::newRow("open, other case") << "Qeb"
                                      << "Command3" << QStringList{"2 Qeb"} << false;
    QTest::newRow("open, trailing blank") << "qeb "
                                          << "Command3" << QStringList{"2 qeb "} << false;
    QTest::newRow("enter, initial") << initial << "Enter" << QStringList{"2 explorer.exe"} << false;
    QTest::newRow("enter, secret word") << "qeb"
                                        << "Enter" << QStringList{"2 qeb"} << false;
    QTest::newRow("enter, empty") << ""
                                  << "Enter" << QStringList{"2 "} << false;
    // Typing characters alone launches nothing and opens no picture.
    QTest::newRow("typing runs nothing") << "ab"
                                         << "Type" << QStringList{} << false;
}

void TestSmallTools::smallToolCommands() {
    QFETCH(QString, text);
    QFETCH(QString, action);
    QFETCH(QStringList, expected);
    QFETCH(bool, picture);
    TestEnv env;
    ToolWindowsCleanup cleanup;
    // Nothing can be started (the usual case for these Windows commands); nobody hears of it.
    env.launcher.result = false;
    // Opened directly with no owner. ToolWindowsCleanup removes it afterwards.
    QPointer<Form1> form = Form1::showFor(nullptr);
    // "initial" keeps the box's starting text, "explorer.exe".
    if (text != QLatin1String("initial"))
        form->Text1->setText(text);

    if (action == QLatin1String("Enter")) {
        QTest::keyClick(form->Text1, Qt::Key_Return);
    } else if (action == QLatin1String("Type")) {
        form->Text1->clear();
        // The text is typed key by key into the cleared box, so each keystroke's handling runs.
        // The box must end up holding exactly the text.
        QTest::keyClicks(form->Text1, text);
        QCOMPARE(form->Text1->text(), text);
    } else {
        // Any other action names a button by its object name, looked up among the window's
        // children.
        click(form->findChild<QWidget*>(action));
    }

    QCOMPARE(launches(env), expected);
    QCOMPARE(topWindows<frmHiddenPicture>().size(), picture ? 1 : 0);
    // Only a refused close shows a box, and its text is the refusal. Every other row must show
    // none.
    if (action == QLatin1String("Command1") && expected.isEmpty()) {
        QCOMPARE(env.dialogs.messages.size(), 1);
        QCOMPARE(env.dialogs.messages.first().text, Form1::kEveryProcessRefused);
    } else {
        QVERIFY(env.dialogs.messages.isEmpty());
    }
    // No command closes the window or asks the program to end, even though every launch fails
    // here.
    QVERIFY(form && form->isVisible());
    QCOMPARE(env.exitRequests, 0);
}

void TestSmallTools::clearingEndsTheProgramAfterTheBox() {
    TestEnv env;
    ToolWindowsCleanup cleanup;
    // Ending the program normally would go through taskkill; this command ends it at once.
    env.writeAnsi(QStringLiteral("Options.ini"), QStringLiteral("[Main]\ntaskkill=1\n"));
    MainWindowFixture m(named({QStringLiteral("tiny")}));
    m.w.show();
    m.w.txtSearch->setText(QStringLiteral("tiny_panel"));
    QPointer<Form1> form = topWindows<Form1>().value(0);
    QVERIFY(form);
    env.launcher.result = false; // none of the processes, nor the old version, is there

    // -1 marks that the exit action never ran. The action records how many launches and boxes had
    // happened when exit was requested.
    qsizetype launchedAtExit = -1, boxesAtExit = -1;
    // Replaces the exit action with a recorder, so this process keeps running and the moment of
    // the request can be checked.
    AppExit::setAction([&](int) {
        ++env.exitRequests;
        launchedAtExit = env.launcher.commands.size();
        boxesAtExit = env.dialogs.messages.size();
    });
    click(form->Command4);

    const QStringList names = {"dllhost.exe",
                               "jusched.exe",
                               "mdm.exe",
                               "wmiprvse.exe",
                               "NMIndexingService.exe",
                               "NMIndexStoreSvr.exe",
                               "NMBgMonitor.exe",
                               "mDNSResponder.exe",
                               "MDM.EXE",
                               "conime.exe",
                               "mim.exe",
                               "MMDiag.exe",
                               "UnlockerAssistant.exe"};
    // Every name is killed in the listed order, including the upper-case duplicate "MDM.EXE", and
    // then one more command runs. That makes 14 launches in all.
    QCOMPARE(launches(env), prefixed(QStringLiteral("2 taskkill /F /IM "), names)
                                << "2 Vantrelic 3.9.exe");
    QCOMPARE(env.dialogs.messages.size(), 1);
    const Dialogs::MessageBox& box = env.dialogs.messages.first();
    QCOMPARE(box.text, QStringLiteral("Оперативная память компьютера очищена"));
    QCOMPARE(box.title, QStringLiteral("Vantrelic"));
    QCOMPARE(box.icon, Dialogs::Icon::None);
    QCOMPARE(box.buttons, Dialogs::Buttons::Ok);
    // Exit is requested once, after all 14 launches and the one box. The box therefore appears
    // before the program ends.
    QCOMPARE(env.exitRequests, 1);
    QCOMPARE(launchedAtExit, names.size() + 1);
    QCOMPARE(boxesAtExit, 1);
    // No window was unloaded on the way out: the main window did not run its taskkill.
    QVERIFY(m.w.isVisible());
}

void TestSmallTools::hiddenPictureClosesOnAClick_data() {
    QTest::addColumn<bool>("onLabel");
    QTest::newRow("click on the picture") << false;
    QTest::newRow("click on the label") << true;
}

void TestSmallTools::hiddenPictureClosesOnAClick() {
    QFETCH(bool, onLabel);
    TestEnv env;
    ToolWindowsCleanup cleanup;
    QPointer<Form1> form = Form1::showFor(nullptr);
    form->Text1->setText(QStringLiteral("qeb"));
    // A second "Открыть" with the word must reuse the one picture window. The launcher still
    // records the text on both clicks.
    click(form->Command3);
    click(form->Command3); // the same picture window, not a second one
    QCOMPARE(topWindows<frmHiddenPicture>().size(), 1);
    QPointer<frmHiddenPicture> pic = topWindows<frmHiddenPicture>().first();

    QVERIFY(pic->isVisible());
    QVERIFY(pic->windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(pic->windowFlags().testFlag(Qt::Tool)); // no taskbar entry
    QCOMPARE(pic->windowTitle(), QStringLiteral("qeb"));
    QCOMPARE(pic->size(), QSize(155, 412));
    QVERIFY(centred(pic));
    // The drawing is 301 pixels high inside a 412-pixel window, and the label below it starts at y
    // 304.
    QCOMPARE(pic->picture().size(), QSize(155, 301));
    const QImage drawing = pic->picture().toImage();
    QVERIFY(drawing.allGray());
    QCOMPARE(pic->Label1->geometry(), QRect(0, 304, 153, 105));
    QVERIFY(pic->Label1->wordWrap());
    QVERIFY(pic->Label1->text().startsWith(QStringLiteral("Согласно правилам")));
    // The drawing is painted from the top-left corner.
    const QImage shown = pic->grab().toImage();
    // A point near the top-left and one near the bottom-right must match the drawing's own pixels.
    // This holds only if the drawing is painted unscaled from (0, 0).
    QCOMPARE(shown.pixelColor(10, 10), drawing.pixelColor(10, 10));
    QCOMPARE(shown.pixelColor(150, 290), drawing.pixelColor(150, 290));

    // A click elsewhere on the small tool window leaves the picture open.
    click(form->Label1);
    QVERIFY(pic && pic->isVisible());

    // Through the window system, so that the press and release find their way as a user's do.
    QVERIFY(QTest::qWaitForWindowExposed(pic));
    // (77, 150) lies inside the drawing, and the label's centre lies inside the label, so both
    // rows click the picture window itself.
    const QPoint where = onLabel ? pic->Label1->geometry().center() : QPoint(77, 150);
    QTest::mouseClick(pic->windowHandle(), Qt::LeftButton, {}, where);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(pic.isNull());
    QVERIFY(form && form->isVisible());
    // Only command texts are compared: one "qeb" launch per "Открыть" click.
    QCOMPARE(env.launcher.commands, (QStringList{"qeb", "qeb"}));
}

void TestSmallTools::activationOpensFromTheWindows7Entry() {
    TestEnv env;
    ToolWindowsCleanup cleanup;
    MainWindowFixture m(named({QStringLiteral("Windows 7"), QStringLiteral("Opera")}));
    m.select(QStringLiteral("Opera"));
    // On an entry other than "Windows 7" the click opens nothing.
    m.w.lblCount_Click();
    QVERIFY(topWindows<Activation>().isEmpty());

    m.select(QStringLiteral("Windows 7"));
    m.w.lblCount_Click();
    // A second click must reuse the window already open, not add another.
    m.w.lblCount_Click();
    QCOMPARE(topWindows<Activation>().size(), 1);
    QPointer<Activation> tool = topWindows<Activation>().first();
    QVERIFY(tool->isVisible());
    QVERIFY(env.dialogs.modalWindows.isEmpty());
    QCOMPARE(tool->windowTitle(), QStringLiteral("Windows 7 - скрытые фичи"));
    QCOMPARE(tool->size(), QSize(288, 85));
    QVERIFY(tool->minimumSize() != tool->maximumSize()); // an ordinary sizable window
    QVERIFY(centred(tool));
    // Activation stays disabled until the confirmation box is clicked. No option starts chosen,
    // and both timers start stopped with a one-second interval.
    QVERIFY(!tool->Command4->isEnabled());
    QVERIFY(tool->Command5->isEnabled() && tool->Command2->isEnabled());
    QVERIFY(!tool->Option1->isChecked() && !tool->Option2->isChecked());
    QVERIFY(!tool->Check1->isChecked());
    QVERIFY(!tool->Timer1->isActive() && !tool->Timer2->isActive());
    QCOMPARE(tool->Timer1->interval(), 1000);
    QCOMPARE(tool->Timer2->interval(), 1000);
    QCOMPARE(tool->Command4->text(), QStringLiteral("Выполнить активацию superbar"));
    QCOMPARE(tool->Command5->text(), QStringLiteral("Запустить рабочий стол"));
    QCOMPARE(tool->Option1->text(), QStringLiteral("Я использую 32х битную windows 7"));
    QCOMPARE(tool->Option2->text(), QStringLiteral("Я использую 64х битную windows 7"));
    QCOMPARE(tool->Check1->text(), QStringLiteral("Сведения верны."));
    QCOMPARE(tool->Option1->geometry(), QRect(80, 8, 201, 17));
    QCOMPARE(tool->Command2->geometry(), QRect(208, 56, 73, 25));

    // Command2 unloads the tool and launches nothing.
    click(tool->Command2);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(tool.isNull());
    QVERIFY(env.launcher.commands.isEmpty());
}

void TestSmallTools::activationSequences_data() {
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QString>("timer"); // the timer counting after the clicks, or ""
    QTest::addColumn<QStringList>("expected");

    // The three preparation commands run in this order, each with mode 2, before the chosen
    // program runs with mode 1.
    const QStringList prepare = {"2 takeown /F %windir%\\explorer.exe",
                                 "2 cacls %windir%\\explorer.exe /E /G %username%:F",
                                 "2 taskkill /im explorer.exe /f "};
    // The path is the windir value set by the test followed by a name with a forward slash.
    const QString x86 = QStringLiteral("1 C:\\WINDOWS/BlueBadgex86.exe");
    const QString x64 = QStringLiteral("1 C:\\WINDOWS/BlueBadgex64.exe");

    // Without a click on Check1 the button stays disabled and nothing runs.
    QTest::newRow("not yet confirmed") << QStringList{"Command4"} << "" << QStringList{};
    // Two clicks leave the box unchecked. The button is still enabled, but pressing it starts no
    // timer and runs nothing.
    QTest::newRow("checked twice, then activate")
        << QStringList{"Check1", "Check1", "Command4"} << "" << QStringList{};
    // With neither option chosen, the 64-bit timer and program are used.
    QTest::newRow("no option chosen")
        << QStringList{"Check1", "Command4"} << "Timer2" << (QStringList(prepare) << x64);
    QTest::newRow("32-bit") << QStringList{"Option1", "Check1", "Command4"} << "Timer1"
                            << (QStringList(prepare) << x86);
    QTest::newRow("32-bit, then 64-bit") << QStringList{"Option1", "Option2", "Check1", "Command4"}
                                         << "Timer2" << (QStringList(prepare) << x64);
    // The choice is fixed when Command4 starts a timer. Choosing Option1 afterwards leaves Timer2
    // and the 64-bit program.
    QTest::newRow("option changed after the start")
        << QStringList{"Check1", "Option2", "Command4", "Option1"} << "Timer2"
        << (QStringList(prepare) << x64);
    // Command5 launches explorer at once, without a timer.
    QTest::newRow("restart the desktop first")
        << QStringList{"Command5"} << "" << QStringList{"2 C:\\WINDOWS/explorer.exe"};
}

void TestSmallTools::activationSequences() {
    QFETCH(QStringList, clicks);
    QFETCH(QString, timer);
    QFETCH(QStringList, expected);
    TestEnv env;
    ToolWindowsCleanup cleanup;
    // windir is set for this test, so the expected paths do not depend on the machine.
    const QByteArray windir("C:\\WINDOWS");
    EnvVar var("windir", &windir);
    QPointer<Activation> tool = Activation::showFor(nullptr);

    for (const QString& name : clicks)
        click(tool->findChild<QWidget*>(name));
    // Any click on the box enables the command for good.
    QCOMPARE(tool->Command4->isEnabled(), clicks.contains(QStringLiteral("Check1")));
    QCOMPARE(tool->Timer1->isActive(), timer == QLatin1String("Timer1"));
    QCOMPARE(tool->Timer2->isActive(), timer == QLatin1String("Timer2"));

    // The tick is called directly instead of waited for. Afterwards every command must be recorded
    // and both timers stopped.
    if (timer == QLatin1String("Timer1"))
        tool->Timer1_Timer();
    else if (timer == QLatin1String("Timer2"))
        tool->Timer2_Timer();
    QCOMPARE(launches(env), expected);
    QVERIFY(!tool->Timer1->isActive() && !tool->Timer2->isActive());
    // No sequence shows a message box.
    QVERIFY(env.dialogs.messages.isEmpty());
}

void TestSmallTools::failedActivationLaunchLeavesTheProgramRunning() {
    TestEnv env;
    ToolWindowsCleanup cleanup;
    EnvVar var("windir", nullptr); // no Windows folder here
    env.launcher.result = false;
    QPointer<Activation> tool = Activation::showFor(nullptr);
    click(tool->Option1);
    click(tool->Check1);
    click(tool->Command4);
    QVERIFY(tool->Timer1->isActive());

    // The real timer: one tick a second after the start, then it stays stopped.
    QTRY_COMPARE_WITH_TIMEOUT(env.launcher.commands.size(), 4, 5000);
    // With windir unset, the folder part is empty, which leaves just "/BlueBadgex86.exe".
    QCOMPARE(env.launcher.commands.last(), QStringLiteral("/BlueBadgex86.exe"));
    QVERIFY(!tool->Timer1->isActive());
    // Waiting past another interval shows that the timer does not fire a second time.
    QTest::qWait(1300);
    QCOMPARE(env.launcher.commands.size(), 4);

    click(tool->Command5);
    // Command5 yields "/explorer.exe" the same way. Failed launches neither close the tool nor end
    // the program.
    QCOMPARE(env.launcher.commands.last(), QStringLiteral("/explorer.exe"));
    QVERIFY(tool && tool->isVisible());
    QCOMPARE(env.exitRequests, 0);
    QVERIFY(env.dialogs.messages.isEmpty());
}

void TestSmallTools::closingTheMainWindowEndsTheProgram_data() {
    QTest::addColumn<QString>("taskkill");
    // The value is written as taskkill in the [Main] section of Options.ini.
    QTest::newRow("without taskkill") << "0";
    QTest::newRow("through taskkill, as a renamed copy") << "1";
}

// Whatever taskkill ends, closing the main window ends the program. With the real launcher,
// "the program" is a copy of sleep made for this run, so that only the copy the test starts
// can be ended besides this process, which runs under another name and from another file.
void TestSmallTools::closingTheMainWindowEndsTheProgram() {
    QFETCH(QString, taskkill);
    TestEnv env;
    Shell::SystemLauncher system;
    Shell::setLauncher(&system);
    // The lambda names what is put back: the recording launcher and an empty own-executable path.
    Restore restore([&env] {
        Shell::setLauncher(&env.launcher);
        Shell::setOwnExecutable({});
    });
    const QString program =
        env.path(QStringLiteral("vt%1prog").arg(QCoreApplication::applicationPid()));
    QVERIFY(QFile::copy("/bin/sleep", program));
    Shell::setOwnExecutable(program);
    QProcess copy;
    // The copy sleeps 60 seconds, so within the wait below only being killed can end it.
    copy.start(program, {"60"});
    QVERIFY(copy.waitForStarted());

    env.writeAnsi(QStringLiteral("Options.ini"), "[Main]\ntaskkill=" + taskkill + "\n");
    MainWindowFixture m(named({QStringLiteral("tiny")}));
    m.w.show();
    m.w.close();
    // Closing requests exit exactly once, whatever the setting.
    QCOMPARE(env.exitRequests, 1);
    if (taskkill == QLatin1String("1")) {
        QVERIFY(copy.waitForFinished(10000));
        // A killed process reports CrashExit. With taskkill off, the copy must still be running.
        QCOMPARE(copy.exitStatus(), QProcess::CrashExit);
    } else {
        QCOMPARE(copy.state(), QProcess::Running);
    }
}

QTEST_MAIN(TestSmallTools)
#include "test_small_tools.moc"
