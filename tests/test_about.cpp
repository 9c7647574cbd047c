// The about window: what it shows, which items light up under the cursor and which go dark,
// where its links lead, the ICQ list on the clipboard and the two games on the logo.

#include "base/platform/APIandFunc.h"
#include "base/platform/GlobalMain.h"
#include "base/platform/Links.h"
#include "gui/toolkit/VistaButton.h"
#include "gui/toolkit/WindowEffects.h"
#include "gui/windows/frmAbout.h"
#include "gui/windows/frmTitles.h"
#include "music/ModulePlayer.h"
#include "support/MainWindowFixture.h"
#include "support/TestEnv.h"
#include "support/Windows.h"

#include <QClipboard>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>

namespace {

// The spots that light up, each a picture or a caption or both.
struct Spot {
    // Matches the spot names used by the hover data rows, which pick spots by name.
    const char* name;
    // These are pointers to members, read with .* on a window. This is the visible label whose
    // picture is swapped; it is null for spots that have only a caption.
    QLabel* frmAbout::*picture;
    // Hot and normal are hidden labels that hold the lit and resting pictures, and picture is
    // compared against them.
    QLabel* frmAbout::*hot;
    QLabel* frmAbout::*normal;
    // The label whose text colour changes; null for the logo, which has only a picture.
    QLabel* frmAbout::*caption;
    // Compared with the caption's WindowText colour; not used when caption is null.
    QColor captionLit;
    QColor captionAtRest;
};

// Seven spots; the hover rows name all seven. Most captions light white and rest black. "add"
// lights green and rests red, and "years" rests navy (0, 0, 128).
const Spot kSpots[] = {
    {"web", &frmAbout::cmdWeb, &frmAbout::Image7, &frmAbout::Image9, &frmAbout::Label5, Qt::white,
     Qt::black},
    {"logo", &frmAbout::Image1, &frmAbout::Image13, &frmAbout::Image14, nullptr, {}, {}},
    {"mail", &frmAbout::Image2, &frmAbout::Image6, &frmAbout::Image10, &frmAbout::Label9, Qt::white,
     Qt::black},
    {"icq", &frmAbout::Image3, &frmAbout::Image8, &frmAbout::Image11, &frmAbout::Label10, Qt::white,
     Qt::black},
    {"forum", &frmAbout::Image4, &frmAbout::Image5, &frmAbout::Image12, &frmAbout::Label11,
     Qt::white, Qt::black},
    {"add", nullptr, nullptr, nullptr, &frmAbout::Label8, QColor(0, 255, 0), QColor(255, 0, 0)},
    {"years", nullptr, nullptr, nullptr, &frmAbout::Label4, Qt::white, QColor(0, 0, 128)},
};

// The window signals hover through this palette colour, not through a style sheet.
QColor textColor(const QLabel* l) {
    return l->palette().color(QPalette::WindowText);
}

// Compares decoded images, so a label given a copy of the hot pixmap counts as showing the hot
// picture.
bool samePicture(const QLabel* a, const QLabel* b) {
    return a->pixmap().toImage() == b->pixmap().toImage();
}

// "lit", "rest" or "mixed" for one spot.
QString stateOf(frmAbout& w, const Spot& s) {
    // Each part of a spot narrows both answers. A spot with neither a picture nor a caption would
    // count as lit.
    bool lit = true, rest = true;
    if (s.picture) {
        lit = lit && samePicture(w.*s.picture, w.*s.hot);
        rest = rest && samePicture(w.*s.picture, w.*s.normal);
    }
    if (s.caption) {
        lit = lit && textColor(w.*s.caption) == s.captionLit;
        rest = rest && textColor(w.*s.caption) == s.captionAtRest;
    }
    // Lit wins when both hold, for example if a spot's hot and normal pictures were the same
    // image.
    return lit ? QStringLiteral("lit") : rest ? QStringLiteral("rest") : QStringLiteral("mixed");
}

// Sets every spot to its lit look directly, with no mouse events, as the starting point for the
// hover rows.
void lightEverything(frmAbout& w) {
    for (const Spot& s : kSpots) {
        if (s.picture)
            (w.*s.picture)->setPixmap((w.*s.hot)->pixmap());
        if (s.caption) {
            QPalette p = (w.*s.caption)->palette();
            p.setColor(QPalette::WindowText, s.captionLit);
            (w.*s.caption)->setPalette(p);
        }
    }
}

// Calls the click handler directly. The scripted showModal returns at once, so the new window is
// the last one recorded.
frmAbout* openAbout(TestEnv& env, frmMain& main) {
    main.cmdAbout_Click();
    return lastModal<frmAbout>(env);
}

// The mean brightness of a picture's painted pixels.
double brightness(const QPixmap& pixmap) {
    // Converted to ARGB32 so that pixel() gives a real alpha for any source format.
    const QImage img = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    double sum = 0;
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = img.pixel(x, y);
            // Transparent pixels are skipped so the empty margin around a shape does not dim the
            // average.
            if (qAlpha(c) == 0)
                continue;
            sum += qGray(c);
            ++n;
        }
    // A picture with no painted pixels gives 0 rather than dividing by zero.
    return n ? sum / n : 0;
}

} // namespace

class TestAbout : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void opensFromTheMainWindow();
    void takesTheWindowSettings();
    void hover_data();
    void hover();
    void links_data();
    void links();
    void icqListGoesToTheClipboard();
    void logoBounceOverClicksAndReopening();
    void doubleClickCountsDownAndCloses();
    void teamButtonRollsTheCredits();
};

// Keeps the music player from producing sound in every test of this class.
void TestAbout::initTestCase() {
    Music::setAudioOutputEnabled(false);
}

void TestAbout::opensFromTheMainWindow() {
    TestEnv env;
    // The title is built from the short version and Label1 from the full one, as the checks below
    // show.
    GlobalMain::state().AppVersion = QStringLiteral("4.8");
    GlobalMain::state().AppVersionFull = QStringLiteral("4.8.408");
    // Opened over an empty catalogue.
    MainWindowFixture m({});
    // This test uses a real mouse click on the button; the others call the handler through
    // openAbout.
    QTest::mouseClick(m.w.cmdAbout, Qt::LeftButton);
    QPointer<frmAbout> w = lastModal<frmAbout>(env);
    QVERIFY(w);
    QCOMPARE(w->parentWidget(), &m.w);
    QCOMPARE(w->windowTitle(), QStringLiteral("Vantrelic 4.8"));
    QCOMPARE(w->Label1->text(), QStringLiteral("Vantrelic 4.8.408"));
    // The window is 449 pixels wide, so the bare-background point (445, 105) used by the hover
    // test lies inside it.
    QCOMPARE(w->width(), 449);
    QVERIFY(w->windowFlags().testFlag(Qt::Tool));
    QVERIFY(!w->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!w->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    QCOMPARE(w->palette().color(QPalette::Window), QColor(240, 238, 224));

    QCOMPARE(w->Image1->geometry(), QRect(8, 8, 113, 121));
    QCOMPARE(w->VistaButton1->geometry(), QRect(320, 32, 121, 25));
    QCOMPARE(w->VistaButton1->Caption(), QStringLiteral("Команда Vantrelic"));
    QCOMPARE(w->bd->text(), QStringLiteral("Сборка от 14 декабря 2008"));
    QCOMPARE(w->Label8->text(), QStringLiteral("Прислать пасхалку"));
    QVERIFY(w->Label4->text().contains(QStringLiteral("2005")));
    QVERIFY(w->Label4->text().contains(QStringLiteral("2008")));
    QVERIFY(w->Label4->font().bold());
    QCOMPARE(w->Image3->toolTip(), QStringLiteral("Скопировать номера ICQ в буфер обмена"));
    // The advertisement lies below what the window shows.
    QVERIFY(w->Frame1->y() >= w->height());
    QCOMPARE(w->Frame1->title(), QStringLiteral("Реклама:"));

    // Our pictures, at their sizes, every hot one brighter than its normal one.
    const struct {
        QLabel* shown;
        QLabel* normal;
        QLabel* hot;
        QSize size;
    } pictures[] = {{w->Image1, w->Image14, w->Image13, {113, 121}},
                    {w->cmdWeb, w->Image9, w->Image7, {47, 35}},
                    {w->Image2, w->Image10, w->Image6, {50, 50}},
                    {w->Image3, w->Image11, w->Image8, {51, 43}},
                    {w->Image4, w->Image12, w->Image5, {52, 43}}};
    // For each picture: both variants and the shown label have the listed size, and the shown
    // label starts with the normal picture. The hot variant's mean grey level, on the 0 to 255
    // scale of qGray, exceeds the normal one's by more than 20.
    for (const auto& p : pictures) {
        QCOMPARE(p.normal->pixmap().size(), p.size);
        QCOMPARE(p.hot->pixmap().size(), p.size);
        QCOMPARE(p.shown->size(), p.size);
        QVERIFY(samePicture(p.shown, p.normal));
        QVERIFY(brightness(p.hot->pixmap()) > brightness(p.normal->pixmap()) + 20);
        // The hot label only stores its picture; isVisibleTo(w) is false while it or an ancestor
        // up to w is hidden.
        QVERIFY(!p.hot->isVisibleTo(w));
    }
    w->close();
}

void TestAbout::takesTheWindowSettings() {
    TestEnv env;
    MainWindowFixture m({});
    // Written before the about window opens, so the window reads TraspLevel and OnTop as it opens.
    env.writeAnsi(QStringLiteral("Options.ini"),
                  QStringLiteral("[Main]\nTraspLevel=180\nOnTop=1\n"));
    // Opacity support is forced on only while the window opens; TestEnv also puts it back at scope
    // end.
    WindowEffects::setOpacityAvailable(true);
    QPointer<frmAbout> w = openAbout(env, m.w);
    WindowEffects::setOpacityAvailable(std::nullopt);
    // A level of 180 is an opacity of about 0.706. Multiplying back by 255 and rounding recovers
    // 180 without comparing floats.
    QCOMPARE(qRound(w->windowOpacity() * 255), 180);
    QVERIFY(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    w->close();
}

// Each row names one control, an action on it, the spots that must light, and the spots that must
// go back to rest. Every spot in neither list must stay lit.
void TestAbout::hover_data() {
    QTest::addColumn<QString>("source"); // a control's name, or "background"
    QTest::addColumn<QString>("action"); // move, press or click
    QTest::addColumn<QStringList>("lit");
    QTest::addColumn<QStringList>("reset");
    const QStringList all{"web", "logo", "mail", "icq", "forum", "add", "years"};
    // Every spot name except one, for controls whose move lights their own spot and puts all the
    // others out.
    auto allBut = [&](const QString& spot) {
        QStringList l = all;
        l.removeAll(spot);
        return l;
    };
    // A move over bare background puts every spot out and lights none.
    QTest::newRow("background") << "background"
                                << "move" << QStringList() << all;
    QTest::newRow("Label2") << "Label2"
                            << "move" << QStringList() << all;
    QTest::newRow("Label3") << "Label3"
                            << "move" << QStringList() << all;
    QTest::newRow("VistaButton1") << "VistaButton1"
                                  << "move" << QStringList() << all;
    // A press followed by a separate release on Label1 puts everything out, while a plain move
    // over Label1 changes nothing.
    QTest::newRow("press on Label1") << "Label1"
                                     << "press" << QStringList() << all;
    QTest::newRow("cmdWeb") << "cmdWeb"
                            << "move" << QStringList{"web"} << allBut("web");
    QTest::newRow("Label5") << "Label5"
                            << "move" << QStringList{"web"} << allBut("web");
    QTest::newRow("Image4") << "Image4"
                            << "move" << QStringList{"forum"} << allBut("forum");
    QTest::newRow("Label11") << "Label11"
                             << "move" << QStringList{"forum"} << allBut("forum");
    QTest::newRow("Label4") << "Label4"
                            << "move" << QStringList{"years"} << allBut("years");
    QTest::newRow("Label8") << "Label8"
                            << "move" << QStringList{"add"} << allBut("add");
    // These light their own spot and put nothing else out.
    QTest::newRow("Image2") << "Image2"
                            << "move" << QStringList{"mail"} << QStringList();
    QTest::newRow("Label9") << "Label9"
                            << "move" << QStringList{"mail"} << QStringList();
    QTest::newRow("Image3") << "Image3"
                            << "move" << QStringList{"icq"} << QStringList();
    QTest::newRow("Label10") << "Label10"
                             << "move" << QStringList{"icq"} << QStringList();
    QTest::newRow("Image1") << "Image1"
                            << "move" << QStringList{"logo"} << QStringList();
    // A click on the add caption keeps it lit and leaves the other spots alone.
    QTest::newRow("press and release on Label8") << "Label8"
                                                 << "click" << QStringList{"add"} << QStringList();
    // Controls without a handler: a move over them is no move over the background.
    QTest::newRow("bd") << "bd"
                        << "move" << QStringList() << QStringList();
    QTest::newRow("Label1") << "Label1"
                            << "move" << QStringList() << QStringList();
}

void TestAbout::hover() {
    QFETCH(QString, source);
    QFETCH(QString, action);
    QFETCH(QStringList, lit);
    QFETCH(QStringList, reset);
    TestEnv env;
    MainWindowFixture m({});
    QPointer<frmAbout> w = openAbout(env, m.w);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // The window opens with every spot at rest.
    for (const Spot& s : kSpots)
        QCOMPARE(stateOf(*w, s), QStringLiteral("rest"));
    // Everything lit but what the move is to light, so that both lighting up and putting
    // out show, and so does leaving alone.
    lightEverything(*w);
    // Each spot the row expects to light is put back to rest, so the mouse event has to light it;
    // all other spots stay lit.
    for (const Spot& s : kSpots) {
        if (!lit.contains(QLatin1String(s.name)))
            continue;
        if (s.picture)
            (w.data()->*s.picture)->setPixmap((w.data()->*s.normal)->pixmap());
        if (s.caption) {
            QPalette p = (w.data()->*s.caption)->palette();
            p.setColor(QPalette::WindowText, s.captionAtRest);
            (w.data()->*s.caption)->setPalette(p);
        }
    }

    QWidget* target = w.data();
    // The point lies inside the 449-pixel-wide window, away from the controls.
    QPoint at(445, 105); // a spot of bare background
    if (source != QLatin1String("background")) {
        target = w->findChild<QWidget*>(source);
        QVERIFY(target);
        // Events go to the control's centre, given in the control's own coordinates.
        at = target->rect().center();
    }
    if (action == QLatin1String("move")) {
        QTest::mouseMove(target, at);
    } else if (action == QLatin1String("press")) {
        // Press and release are sent as two separate events at the same point.
        QTest::mousePress(target, Qt::LeftButton, {}, at);
        QTest::mouseRelease(target, Qt::LeftButton, {}, at);
    } else {
        // The "click" action, in the Label8 row only.
        QTest::mouseClick(target, Qt::LeftButton, {}, at);
    }

    for (const Spot& s : kSpots) {
        const QString name = QLatin1String(s.name);
        // A spot not in reset must be lit: either the event lit it, or it was lit beforehand and
        // left alone.
        const QString expected =
            reset.contains(name) ? QStringLiteral("rest") : QStringLiteral("lit");
        // On failure the message names the spot and the state it was actually in.
        QVERIFY2(stateOf(*w, s) == expected, qPrintable(name + " " + stateOf(*w, s)));
    }
    w->close();
}

// Each row names a control and the single target it must hand to the launcher's open; an empty
// target means the click must open nothing.
void TestAbout::links_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("target");
    const QString site = Links::ProjectSite;
    const QString mail = QStringLiteral("mailto:author@vantrelic.example.org");
    QTest::newRow("web icon") << "cmdWeb" << site;
    QTest::newRow("web caption") << "Label5" << site;
    // The years caption opens the site with a trailing slash, unlike the web icon and caption.
    QTest::newRow("years and makers") << "Label4" << site + "/";
    QTest::newRow("mail icon") << "Image2" << mail;
    QTest::newRow("mail caption") << "Label9" << mail;
    QTest::newRow("forum icon") << "Image4" << site + "/forum";
    QTest::newRow("forum caption") << "Label11" << site + "/forum";
    QTest::newRow("send an egg") << "Label8"
                                 << site + "/forum/post.php?action=reply&forum=17&topic=13";
    QTest::newRow("advertisement") << "Label6" << Links::PartnerSite;
    QTest::newRow("build date") << "bd" << QString();
    QTest::newRow("author") << "Label2" << QString();
}

void TestAbout::links() {
    QFETCH(QString, source);
    QFETCH(QString, target);
    TestEnv env;
    MainWindowFixture m({});
    QPointer<frmAbout> w = openAbout(env, m.w);
    auto* control = w->findChild<QWidget*>(source);
    QVERIFY(control);
    // The shell cannot open anything here, and nobody is told.
    env.launcher.result = false;
    QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
    // A single click opens at most one target.
    QCOMPARE(env.launcher.opened, target.isEmpty() ? QStringList() : QStringList{target});
    // Links go through open only, never through run.
    QVERIFY(env.launcher.commands.isEmpty());
    QVERIFY(env.dialogs.messages.isEmpty());
    QVERIFY(w->isVisible());
    w->close();
}

void TestAbout::icqListGoesToTheClipboard() {
    TestEnv env;
    MainWindowFixture m({});
    QPointer<frmAbout> w = openAbout(env, m.w);
    const QString expected = QStringLiteral("ICQ\r\n"
                                            "Яйцеведов: 100200301\r\n"
                                            "Скорлупкин: 100200302\r\n"
                                            "Желток: 100200303");
    // Both the ICQ picture and its caption must copy the same list.
    for (QWidget* source : {static_cast<QWidget*>(w->Image3), static_cast<QWidget*>(w->Label10)}) {
        // Other text is put on the clipboard first, so each click must write the list again for
        // the check to pass.
        QGuiApplication::clipboard()->setText(QStringLiteral("что-то другое"));
        QTest::mouseClick(source, Qt::LeftButton, {}, source->rect().center());
        QCOMPARE(QGuiApplication::clipboard()->text(), expected);
    }
    // Checked once more as UTF-8 bytes after the loop, covering the Cyrillic names and the CR LF
    // line breaks.
    QCOMPARE(QGuiApplication::clipboard()->text().toUtf8(), expected.toUtf8());
    QVERIFY(env.launcher.opened.isEmpty());
    w->close();
}

void TestAbout::logoBounceOverClicksAndReopening() {
    TestEnv env;
    MainWindowFixture m({});
    // Click by click, in twips: five up, five down, then it twitches in place. The window
    // closes after the seventh click; the counters carry on in the next one, whose logo
    // starts again where the window puts it.
    const int expected[] = {-130, -380, -630, -880, -1130, -880, -630, 370, 620, 870, 870, 870};
    QPointer<frmAbout> w = openAbout(env, m.w);
    // A fresh window places the logo at 120 twips, which is 8 pixels at 15 twips per pixel.
    QCOMPARE(w->logoTopTwips(), 120);
    for (int click = 1; click <= 12; ++click) {
        // Before click 8 the window is deleted and reopened. Its logo starts at 120 again, yet
        // click 8 gives 370 (120 plus 250), because the click count and direction carry over.
        if (click == 8) {
            w->close();
            // Flushing deleteLater makes the QPointer read null, which proves the old window is
            // gone before the new one opens.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(!w);
            w = openAbout(env, m.w);
            QCOMPARE(w->logoTopTwips(), 120);
            QCOMPARE(w->Image1->y(), 8);
        }
        QTest::mouseClick(w->Image1, Qt::LeftButton, {}, QPoint(50, 50));
        QCOMPARE(w->logoTopTwips(), expected[click - 1]);
        // The pixel y is the twips divided by 15 and rounded: -130 gives -8.67, which rounds to
        // -9.
        QCOMPARE(w->Image1->y(), qRound(expected[click - 1] / 15.0));
    }
    w->close();
}

void TestAbout::doubleClickCountsDownAndCloses() {
    TestEnv env;
    MainWindowFixture m({});
    QPointer<frmAbout> w = openAbout(env, m.w);
    // A double click as it arrives: press, release, the second press as a double click,
    // release.
    const QPoint at(50, 50);
    QTest::mousePress(w->Image1, Qt::LeftButton, {}, at);
    QTest::mouseRelease(w->Image1, Qt::LeftButton, {}, at);
    QTest::mouseDClick(w->Image1, Qt::LeftButton, {}, at);
    QTest::mouseRelease(w->Image1, Qt::LeftButton, {}, at);
    // The first click of the two was a click of the bounce.
    QCOMPARE(GlobalMain::state().AboutLogoClicks, 1);
    QCOMPARE(w->logoTopTwips(), -130);
    // Six boxes: two text boxes, then four holding the countdown from 3 to 0.
    QCOMPARE(env.dialogs.messages.size(), 6);
    for (int i = 0; i < 2; ++i) {
        // Split at carriage returns alone: each of the first two boxes has four lines joined by CR
        // with no line feed.
        const QStringList lines = env.dialogs.messages[i].text.split(QChar(13));
        QCOMPARE(lines.size(), 4);
        QVERIFY(!env.dialogs.messages[i].text.contains(QLatin1Char('\n')));
    }
    QStringList counts;
    for (int i = 2; i < 6; ++i)
        counts << env.dialogs.messages[i].text;
    QCOMPARE(counts, (QStringList{"3", "2", "1", "0"}));
    for (const Dialogs::MessageBox& box : env.dialogs.messages) {
        QCOMPARE(box.title, QStringLiteral("Vantrelic"));
        QCOMPARE(box.icon, Dialogs::Icon::None);
        QCOMPARE(box.buttons, Dialogs::Buttons::Ok);
    }
    // The window deleted itself with deleteLater; flushing posted deletions lets the QPointer show
    // that it is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!w);
}

void TestAbout::teamButtonRollsTheCredits() {
    TestEnv env;
    MainWindowFixture m({});
    QPointer<frmAbout> w = openAbout(env, m.w);
    QTest::mouseClick(w->VistaButton1, Qt::LeftButton);
    QPointer<frmTitles> titles = lastModal<frmTitles>(env);
    QVERIFY(titles);
    // The credits window's parent is the about window, not the main window.
    QCOMPARE(titles->parentWidget(), w.data());
    titles->close();
    w->close();
}

QTEST_MAIN(TestAbout)
#include "test_about.moc"
