// The splash screen: growth to the logo's size, the pause, the hand-over to the main window
// and the click that skips the wait.

#include "app/Startup.h"
#include "base/catalogue/CatalogueStore.h"
#include "gui/main/frmMain.h"
#include "gui/windows/frmLogo.h"
#include "support/TestEnv.h"
#include "support/Windows.h"

#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QSignalBlocker>
#include <QTest>
#include <QTimer>

namespace {

// A logo whose growth the test steps by hand: no tick of its own may come, not even while
// show() runs (it starts the timer, and a slow machine can let it fire before show returns).
frmLogo* showSteppedLogo() {
    auto* logo = new frmLogo;
    logo->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(logo, &frmLogo::handedOver, &GlobalMain::ShowMainWindow);
    const QSignalBlocker quiet(logo->Timer1);
    logo->show();
    logo->Timer1->stop();
    return logo;
}

bool centred(const QWidget* w) {
    const QRect screen = w->screen()->geometry();
    return w->x() == screen.width() / 2 - w->width() / 2 &&
           w->y() == screen.height() / 2 - w->height() / 2;
}

} // namespace

class TestLogo : public QObject {
    Q_OBJECT

private slots:
    void growsToTheLogoAndHandsOver();
    void clickSkipsTheWait();
    void runsOnItsOwnTimers();
};

void TestLogo::growsToTheLogoAndHandsOver() {
    TestEnv env;
    WindowsCleanup cleanup;
    CreateCatalogue(env.path(QStringLiteral("Vantrelic.dat")));
    QPointer<frmLogo> logo = showSteppedLogo();
    QVERIFY(logo->windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(logo->widthTwips(), 0);
    QCOMPARE(logo->heightTwips(), 0);
    QCOMPARE(logo->Timer1->interval(), 10);
    QCOMPARE(logo->Timer2->interval(), 100);
    QCOMPARE(logo->Image1->pixmap().size(), QSize(400, 200));

    for (int tick = 1; tick <= 19; ++tick)
        logo->Timer1_Timer();
    QCOMPARE(logo->heightTwips(), 2850);
    logo->Timer1_Timer(); // 20: the height is there
    QCOMPARE(logo->heightTwips(), 3000);
    QCOMPARE(logo->widthTwips(), 5000);
    QVERIFY(!logo->Timer2->isActive());
    QVERIFY(centred(logo));
    for (int tick = 21; tick <= 24; ++tick)
        logo->Timer1_Timer();
    QCOMPARE(logo->size(), QSize(400, 200));
    QVERIFY(centred(logo));
    QVERIFY(logo->Timer2->isActive());
    // Further ticks only re-centre; they neither grow the window nor restart the pause.
    logo->Timer1_Timer();
    QCOMPARE(logo->size(), QSize(400, 200));
    QVERIFY(topWindows<frmMain>().isEmpty());

    logo->Timer2_Timer();
    QVERIFY(!logo->isVisible());
    QCOMPARE(topWindows<frmMain>().size(), 1);
    QVERIFY(topWindows<frmMain>().first()->isVisible());
    QCOMPARE(env.exitRequests, 0);
}

void TestLogo::clickSkipsTheWait() {
    TestEnv env;
    WindowsCleanup cleanup;
    CreateCatalogue(env.path(QStringLiteral("Vantrelic.dat")));
    QPointer<frmLogo> logo = showSteppedLogo();
    for (int tick = 0; tick < 5; ++tick)
        logo->Timer1_Timer();
    QTest::mouseClick(logo->Image1, Qt::LeftButton);
    QCOMPARE(topWindows<frmMain>().size(), 1);
    QVERIFY(!logo->Timer1->isActive());
    QVERIFY(!logo->Timer2->isActive());
    // A late tick of the pause opens nothing more.
    if (logo)
        logo->Timer2_Timer();
    QCOMPARE(topWindows<frmMain>().size(), 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!logo);
}

void TestLogo::runsOnItsOwnTimers() {
    TestEnv env;
    WindowsCleanup cleanup;
    CreateCatalogue(env.path(QStringLiteral("Vantrelic.dat")));
    GlobalMain::Main();
    QTRY_COMPARE_WITH_TIMEOUT(topWindows<frmMain>().size(), 1, 10000);
    QTRY_VERIFY(topWindows<frmMain>().first()->isVisible());
    QCOMPARE(topWindows<frmMain>().first()->windowTitle(), QStringLiteral("Vantrelic 4.8"));
}

QTEST_MAIN(TestLogo)
#include "test_logo.moc"
