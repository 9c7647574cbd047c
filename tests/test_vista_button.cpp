/*
 * Tests VistaButton, a skinned push button, and Accessibility::makePressable for plain labels. The
 * animation timers are never left to run: each test calls MoveIn_Timer and Timer1_Timer by hand,
 * and ProbeButton lets it set the cursor position the leave poll reads, so every frame and every
 * leave is reached in a fixed order. The button's state is read back as a "strip cell" string,
 * such as "moves 4", and compared with expected sequences built by cells(). Each test builds a
 * fresh TestEnv and Host. The later tests check the nine-slice geometry and the skin images pixel
 * by pixel against a table of face colours.
 */
#include "gui/toolkit/Accessibility.h"
#include "gui/toolkit/VistaButton.h"
#include "support/TestEnv.h"

#include <QAccessible>
#include <QColor>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>
#include <optional>

namespace {

// A button whose leave poll reads a cursor position the test sets.
class ProbeButton : public VistaButton {
public:
    using VistaButton::VistaButton;
    // Empty means the base class's own position is used. Host sets (5, 5), inside the button, so
    // the poll sees no leave until a test moves this point outside.
    std::optional<QPoint> cursor;

protected:
    // Lets the tests move the cursor in or out without a real pointer. A following Timer1_Timer
    // call then sees that point.
    QPoint cursorPosition() const override {
        return cursor ? *cursor : VistaButton::cursorPosition();
    }
};

// For example "pc 0" for the resting face, or "moves 3" during the hover glow. The strip and cell
// index come from what the button last chose, so this string is what the tests compare.
QString face(const VistaButton* b) {
    return b->lastStrip() + QLatin1Char(' ') + QString::number(b->lastCell());
}

// Runs n animation ticks and returns the face after each.
QStringList ticks(VistaButton* b, int n) {
    // Each call to MoveIn_Timer is one frame of the 100 ms animation, run at once. Five calls take
    // a strip from cell 0 to cell 4, which is where the tests expect the animation timer to stop
    // itself.
    QStringList faces;
    for (int i = 0; i < n; ++i) {
        b->MoveIn_Timer();
        faces << face(b);
    }
    return faces;
}

// Builds the expected output of ticks() in the same format. For example, cells("moves", {0, 1})
// gives {"moves 0", "moves 1"}.
QStringList cells(const QString& strip, std::initializer_list<int> numbers) {
    QStringList out;
    for (int n : numbers)
        out << strip + QLatin1Char(' ') + QString::number(n);
    return out;
}

// A colour as "#RRGGBB", for comparisons that read well when they fail.
QString hex(QRgb rgb) {
    // QColor::name gives lower-case "#rrggbb" and drops alpha. Upper-casing it makes it match
    // literals such as "#04CCFE".
    return QColor(rgb).name().toUpper();
}

// Cuts cell number `cell` out of a horizontal strip, starting at x = cell * kCellWidth. It
// converts to RGB32 so the result compares equal to a grabbed widget image whatever format each
// was loaded in.
QImage skinCell(const QString& strip, int cell) {
    return QImage(QStringLiteral(":/skins/%1.png").arg(strip))
        .copy(cell * VistaButton::kCellWidth, 0, VistaButton::kCellWidth, VistaButton::kCellHeight)
        .convertToFormat(QImage::Format_RGB32);
}

// Records where left clicks (press, then release) land.
class ClickRecorder : public QObject {
public:
    // The list is only pointed to, not owned. It must outlive the recorder, as the local `clicks`
    // in pressableLabel does.
    explicit ClickRecorder(QList<QPoint>* clicks) : m_clicks(clicks) {}

protected:
    // Returns false on every path, so the label still receives each mouse event while the recorder
    // watches.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::MouseButtonPress && e->type() != QEvent::MouseButtonRelease)
            return false;
        // Only the two button event types get past the check above, so the cast always sees a
        // mouse event.
        auto* me = static_cast<QMouseEvent*>(e);
        // A left press arms the recorder. A release of another button, or a left release with no
        // press before it, records nothing.
        if (e->type() == QEvent::MouseButtonPress && me->button() == Qt::LeftButton)
            m_pressed = true;
        if (e->type() == QEvent::MouseButtonRelease && me->button() == Qt::LeftButton &&
            m_pressed) {
            // Clearing the flag on each recorded release means one press yields at most one entry.
            // The point is in the watched widget's own coordinates.
            m_pressed = false;
            *m_clicks << me->position().toPoint();
        }
        return false;
    }

private:
    // Not owned; see the constructor.
    QList<QPoint>* m_clicks;
    // True between a left press and the matching left release.
    bool m_pressed = false;
};

} // namespace

// Each slot builds its own Host, and almost all build a TestEnv, so no button, timer or cursor
// setting carries over from one test to the next.
class TestVistaButton : public QObject {
    Q_OBJECT

    // A host window with one button at (10, 10), 81 x 25, shown.
    struct Host {
        // Parent of the button, which it deletes when the Host goes away.
        QWidget window;
        // Owned by `window`, not by Host.
        ProbeButton* button;
        // The object name "cmdAddItem" is what Caption() returns before any setCaption, and what
        // the accessible name falls back to. The geometry matches the 81 x 25 size that
        // nineSlicePieces treats as usual.
        Host() : button(new ProbeButton(&window)) {
            window.resize(200, 80);
            button->setObjectName(QStringLiteral("cmdAddItem"));
            button->setGeometry(10, 10, 81, 25);
            // Starts inside the button, so a poll tick fired by an early mouse move does not
            // report a leave.
            button->cursor = QPoint(5, 5);
            window.show();
        }
        // Both timers are looked up by their object names "MoveIn" and "Timer1". findChild returns
        // null if a name is missing, and the tests that use these dereference the result directly.
        QTimer* moveIn() const { return button->findChild<QTimer*>(QStringLiteral("MoveIn")); }
        QTimer* poll() const { return button->findChild<QTimer*>(QStringLiteral("Timer1")); }
        // Moves over the button with no button held, then lets the glow run to its end.
        void hoverIn() {
            // Starts the glow. The five ticks end it on "moves 4" with the animation timer
            // stopped, the state most press tests begin from.
            QTest::mouseMove(button, QPoint(20, 12));
            ticks(button, 5);
        }
    };

private slots:
    // The resting button has a "lbl" caption label, a 100 ms animation timer and a 10 ms leave
    // poll, and neither timer runs until the mouse arrives.
    void partsAndRestingFace() {
        TestEnv env;
        Host h;
        QVERIFY(QTest::qWaitForWindowExposed(&h.window));
        QVERIFY(h.button->findChild<QLabel*>(QStringLiteral("lbl")));
        QCOMPARE(h.moveIn()->interval(), 100);
        QCOMPARE(h.poll()->interval(), 10);
        QVERIFY(!h.moveIn()->isActive());
        QVERIFY(!h.poll()->isActive());
        QCOMPARE(face(h.button), QStringLiteral("pc 0"));
        // Never given a caption, a button shows its own name.
        QCOMPARE(h.button->Caption(), QStringLiteral("cmdAddItem"));
        // Once a caption is set, renaming the object no longer changes Caption(); the fallback to
        // the name only holds while no caption was given.
        h.button->setCaption(QStringLiteral("Добавить запись"));
        h.button->setObjectName(QStringLiteral("other"));
        QCOMPARE(h.button->Caption(), QStringLiteral("Добавить запись"));
    }

    // Walks the hover cycle: enter, glow to cell 4, a poll that still finds the cursor inside, a
    // poll that finds it outside, and the fade back to cell 0.
    void hoverInThenOut() {
        TestEnv env;
        Host h;
        QVERIFY(QTest::qWaitForWindowExposed(&h.window));
        QSignalSpy moves(h.button, &VistaButton::MouseMove);
        QSignalSpy outs(h.button, &VistaButton::MouseOut);

        // The MouseMove arguments read here are the button code at index 0 and x and y at indexes
        // 2 and 3, passed as floats in the button's coordinates.
        QTest::mouseMove(h.button, QPoint(2, 3)); // beside the caption
        QCOMPARE(moves.count(), 1);
        QCOMPARE(moves.at(0).at(0).toInt(), 0); // no button held
        QCOMPARE(moves.at(0).at(2).toFloat(), 2.0f);
        QCOMPARE(moves.at(0).at(3).toFloat(), 3.0f);
        // The first move inside starts both the glow and the leave poll.
        QVERIFY(h.moveIn()->isActive());
        QVERIFY(h.poll()->isActive());
        QCOMPARE(ticks(h.button, 5), cells("moves", {0, 1, 2, 3, 4}));
        QVERIFY(!h.moveIn()->isActive());

        // Further moves inside do not restart the glow.
        QTest::mouseMove(h.button, QPoint(30, 12));
        QVERIFY(!h.moveIn()->isActive());

        // The far edges still count as inside.
        h.button->cursor = QPoint(81, 25);
        // Called directly rather than waiting 10 ms on the poll timer, so the cursor set just
        // above is the one it reads.
        h.button->Timer1_Timer();
        QCOMPARE(outs.count(), 0);
        QVERIFY(h.poll()->isActive());

        // x = 82 is past the inclusive edge, so this poll emits MouseOut once, stops itself and
        // starts the fade from cell 4 down.
        h.button->cursor = QPoint(82, 10);
        h.button->Timer1_Timer();
        QCOMPARE(outs.count(), 1);
        QVERIFY(!h.poll()->isActive());
        QCOMPARE(ticks(h.button, 5), cells("moves", {4, 3, 2, 1, 0}));
        QVERIFY(!h.moveIn()->isActive());
    }

    // The cursor leaves after only two glow frames, at cell 1. The fade still runs 4, 3, 2, 1, 0
    // rather than from cell 1.
    void quickLeaveFadesOutFromHotFace() {
        TestEnv env;
        Host h;
        QVERIFY(QTest::qWaitForWindowExposed(&h.window));
        QTest::mouseMove(h.button, QPoint(20, 12));
        QCOMPARE(ticks(h.button, 2), cells("moves", {0, 1}));
        // Any point left of x = 0 is outside; -1 is the nearest.
        h.button->cursor = QPoint(-1, 10);
        h.button->Timer1_Timer();
        QCOMPARE(ticks(h.button, 5), cells("moves", {4, 3, 2, 1, 0}));
        // Back in: the glow starts over from the normal face.
        h.button->cursor = QPoint(5, 5);
        // The cursor must be set back inside first; otherwise the poll this move starts could
        // report a leave.
        QTest::mouseMove(h.button, QPoint(25, 12));
        QCOMPARE(ticks(h.button, 1), cells("moves", {0}));
    }

    // Checks the order of signals against the face. The handlers sample face() as each signal
    // fires, so the `seen` list shows what was on screen at that moment.
    void pressAndRelease() {
        TestEnv env;
        Host h;
        QVERIFY(QTest::qWaitForWindowExposed(&h.window));
        h.hoverIn();
        QCOMPARE(face(h.button), QStringLiteral("moves 4"));

        // Hosts hear of the press and the release before the face changes.
        QStringList seen;
        // Captures `h` and `seen` by reference. Both live until the end of this slot, after the
        // last signal can arrive.
        connect(h.button, &VistaButton::MouseDown, this,
                [&](int button, int shift, float x, float y) {
                    seen << QStringLiteral("down %1 %2 %3,%4 on %5")
                                .arg(button)
                                .arg(shift)
                                .arg(x)
                                .arg(y)
                                .arg(face(h.button));
                });
        connect(h.button, &VistaButton::MouseUp, this, [&](int button, int, float, float) {
            seen << QStringLiteral("up %1 on %2").arg(button).arg(face(h.button));
        });
        connect(h.button, &VistaButton::Click, this,
                [&] { seen << QStringLiteral("click on ") + face(h.button); });

        // A left press with Shift held at (40, 12). The expected record is "down 1 1 40,12 on
        // moves 4": left is reported as 1, Shift as 1, and the face is still the glow's when
        // MouseDown fires. Only after that does it switch to "pc 1" and stop the glow.
        QTest::mousePress(h.button, Qt::LeftButton, Qt::ShiftModifier, QPoint(40, 12));
        QCOMPARE(face(h.button), QStringLiteral("pc 1"));
        QVERIFY(!h.moveIn()->isActive());
        // Holding the left button over the button keeps the pressed face.
        QTest::mouseMove(h.button, QPoint(41, 13));
        QCOMPARE(face(h.button), QStringLiteral("pc 1"));

        // On release, MouseUp and then Click fire while the face is still "pc 1". After both, the
        // release animation starts on the "downs" strip and runs its five cells.
        QTest::mouseRelease(h.button, Qt::LeftButton, {}, QPoint(41, 13));
        QCOMPARE(seen,
                 QStringList({QStringLiteral("down 1 1 40,12 on moves 4"),
                              QStringLiteral("up 1 on pc 1"), QStringLiteral("click on pc 1")}));
        QVERIFY(h.moveIn()->isActive());
        QCOMPARE(ticks(h.button, 5), cells("downs", {0, 1, 2, 3, 4}));
        QVERIFY(!h.moveIn()->isActive());
    }

    // MouseDown reports the right button as 2 and the face still goes to the pressed cell, but
    // only a left release produces Click.
    void otherButtonsPressButDoNotClick() {
        TestEnv env;
        Host h;
        QVERIFY(QTest::qWaitForWindowExposed(&h.window));
        QSignalSpy clicks(h.button, &VistaButton::Click);
        QSignalSpy downs(h.button, &VistaButton::MouseDown);
        QTest::mousePress(h.button, Qt::RightButton, {}, QPoint(40, 12));
        QCOMPARE(face(h.button), QStringLiteral("pc 1"));
        QCOMPARE(downs.at(0).at(0).toInt(), 2);
        QTest::mouseRelease(h.button, Qt::RightButton, {}, QPoint(40, 12));
        QCOMPARE(clicks.count(), 0);
    }

    // A left drag that leaves the button and is released outside it.
    void dragOutsideAndReleaseThere() {
        TestEnv env;
        Host h;
        QVERIFY(QTest::qWaitForWindowExposed(&h.window));
        QSignalSpy outs(h.button, &VistaButton::MouseOut);
        QSignalSpy clicks(h.button, &VistaButton::Click);
        h.hoverIn();
        QTest::mousePress(h.button, Qt::LeftButton, {}, QPoint(40, 12));

        // Each move outside re-arms the poll, which raises MouseOut again and restarts the fade.
        h.button->cursor = QPoint(120, 40);
        // With the button held, a poll that finds the cursor outside stops itself. Each move
        // outside starts it again, so `outs` grows by one per round, and each round's two ticks
        // show the fade starting over from 4.
        for (int round = 1; round <= 2; ++round) {
            QTest::mouseMove(h.button, QPoint(120, 40));
            QVERIFY(h.poll()->isActive());
            h.button->Timer1_Timer();
            QCOMPARE(outs.count(), round);
            QCOMPARE(ticks(h.button, 2), cells("moves", {4, 3}));
        }
        // Released while the fade runs: straight to the hot face, and no click out there.
        QTest::mouseRelease(h.button, Qt::LeftButton, {}, QPoint(120, 40));
        QCOMPARE(face(h.button), QStringLiteral("pc 3"));
        QVERIFY(!h.moveIn()->isActive());
        QCOMPARE(clicks.count(), 0);
    }

    // Unlike the case above, the fade has already ended on "moves 0" before the release. The
    // release animation still plays in full.
    void releaseAfterFadeOutStillAnimates() {
        TestEnv env;
        Host h;
        QVERIFY(QTest::qWaitForWindowExposed(&h.window));
        h.hoverIn();
        QTest::mousePress(h.button, Qt::LeftButton, {}, QPoint(40, 12));
        h.button->cursor = QPoint(120, 40);
        QTest::mouseMove(h.button, QPoint(120, 40));
        h.button->Timer1_Timer();
        ticks(h.button, 5);
        // Five ticks after the poll saw the cursor outside take the fade from 4 to 0.
        QCOMPARE(face(h.button), QStringLiteral("moves 0"));

        QTest::mouseRelease(h.button, Qt::LeftButton, {}, QPoint(120, 40));
        QCOMPARE(ticks(h.button, 5), cells("downs", {0, 1, 2, 3, 4}));
        // The hot face stays although the cursor is away; coming back glows in from the start.
        h.button->cursor = QPoint(5, 5);
        // The cursor must be back inside before the move, or the poll started by the move would
        // end the new glow.
        QTest::mouseMove(h.button, QPoint(30, 12));
        QVERIFY(h.moveIn()->isActive());
        QCOMPARE(ticks(h.button, 1), cells("moves", {0}));
    }

    // Needs no exposed window: setState alone picks the face. Traced through the steps: 1 gives
    // "pc 4", 7 leaves "pc 4", 0 gives "pc 0", -3 leaves "pc 0", and 1 gives "pc 4" again.
    void stateChoosesRestingFace() {
        TestEnv env;
        Host h;
        struct Step {
            int state;
            const char* face;
        };
        // A value other than 0 or 1 keeps whatever face was chosen before.
        const Step steps[] = {{1, "pc 4"}, {7, "pc 4"}, {0, "pc 0"}, {-3, "pc 0"}, {1, "pc 4"}};
        for (const Step& s : steps) {
            h.button->setState(s.state);
            // State() returns every value stored, including 7 and -3, even though only 0 and 1
            // change the face.
            QCOMPARE(h.button->State(), s.state);
            QCOMPARE(face(h.button), QString::fromLatin1(s.face));
        }
    }

    void disabledFaceAndCaption() {
        TestEnv env;
        Host h;
        QVERIFY(QTest::qWaitForWindowExposed(&h.window));
        auto* label = h.button->findChild<QLabel*>(QStringLiteral("lbl"));
        // With state 1, re-enabling must bring back "pc 4" rather than the plain resting "pc 0",
        // which shows the enabled face follows the state.
        h.button->setState(1);

        h.button->setEnabled(false);
        QVERIFY(!h.button->Enabled());
        QCOMPARE(face(h.button), QStringLiteral("pc 2"));
        // The disabled caption colour is set in the label's palette for the Disabled group, and
        // plain black is kept for Active.
        QCOMPARE(label->palette().color(QPalette::Disabled, QPalette::WindowText),
                 QColor(161, 161, 146));

        // The plain QWidget call works the same way.
        h.button->QWidget::setEnabled(true);
        QVERIFY(h.button->Enabled());
        QCOMPARE(face(h.button), QStringLiteral("pc 4"));
        QCOMPARE(label->palette().color(QPalette::Active, QPalette::WindowText), QColor(0, 0, 0));
        // The plain QWidget call also disables the button: the face goes back to the disabled
        // cell.
        h.button->QWidget::setEnabled(false);
        QCOMPARE(face(h.button), QStringLiteral("pc 2"));
    }

    // The button is disabled at the end of a glow, while it shows "moves 4".
    void disabledWhileHoveredKeepsDisabledFace() {
        TestEnv env;
        Host h;
        QVERIFY(QTest::qWaitForWindowExposed(&h.window));
        QSignalSpy outs(h.button, &VistaButton::MouseOut);
        h.hoverIn();
        h.button->setEnabled(false);
        // The disabled face replaces the glowing one at once.
        QCOMPARE(face(h.button), QStringLiteral("pc 2"));
        h.button->cursor = QPoint(-5, -5);
        // The leave is still reported, but the tick after it leaves "pc 2" in place and no fade
        // animation runs.
        h.button->Timer1_Timer();
        QCOMPARE(outs.count(), 1);
        QCOMPARE(ticks(h.button, 1), cells("pc", {2}));
        QVERIFY(!h.moveIn()->isActive());
    }

    // Events that reach the caption label rather than the button itself.
    void clickOnCaptionIsOneClick() {
        TestEnv env;
        Host h;
        QVERIFY(QTest::qWaitForWindowExposed(&h.window));
        h.button->setCaption(QStringLiteral("Добавить"));
        auto* label = h.button->findChild<QLabel*>(QStringLiteral("lbl"));
        QSignalSpy clicks(h.button, &VistaButton::Click);
        QSignalSpy downs(h.button, &VistaButton::MouseDown);
        QSignalSpy moves(h.button, &VistaButton::MouseMove);

        // A move over the label counts as a move over the button: one MouseMove, and the glow
        // starts.
        QTest::mouseMove(label, QPoint(3, 4));
        QCOMPARE(moves.count(), 1);
        QVERIFY(h.moveIn()->isActive());
        // The press and release both land on the label, yet Click fires once, not once for the
        // label and once for the button.
        QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(3, 4));
        QCOMPARE(clicks.count(), 1);
        // The label's own coordinates are passed on.
        QCOMPARE(downs.at(0).at(2).toFloat(), 3.0f);
        QCOMPARE(downs.at(0).at(3).toFloat(), 4.0f);
        QCOMPARE(moves.at(0).at(2).toFloat(), 3.0f);
    }

    // Key events are passed on as KeyDown, KeyPress and KeyUp signals, with the key codes
    // translated.
    void keysAreForwarded() {
        TestEnv env;
        Host h;
        QVERIFY(QTest::qWaitForWindowExposed(&h.window));
        QSignalSpy keyDowns(h.button, &VistaButton::KeyDown);
        QSignalSpy keyPresses(h.button, &VistaButton::KeyPress);
        QSignalSpy keyUps(h.button, &VistaButton::KeyUp);

        QTest::keyClick(h.button, Qt::Key_Space);
        QTest::keyClick(h.button, Qt::Key_Return);
        QTest::keyClick(h.button, 'A', Qt::ShiftModifier);
        QList<int> codes;
        for (const auto& args : keyDowns)
            codes << args.at(0).toInt();
        // Return comes through as 13, not Qt's own Key_Return value, and holding Shift for 'A'
        // adds its own down event, code 16.
        QCOMPARE(codes, QList<int>({32, 13, 16, 65})); // Shift goes down before the letter
        // The second argument of the 'A' down event is the shift state, 1 with Shift held.
        QCOMPARE(keyDowns.at(3).at(1).toInt(), 1);
        // The Shift key alone has no KeyPress, so three keys give three presses but four downs and
        // four ups.
        QCOMPARE(keyPresses.count(), 3);
        QCOMPARE(keyPresses.at(0).at(0).toInt(), 32);
        QCOMPARE(keyPresses.at(1).at(0).toInt(), 13);
        QCOMPARE(keyPresses.at(2).at(0).toInt(), int('A'));
        QCOMPARE(keyUps.count(), 4);
    }

    // Space and Enter press a focused button as a click does: the same face, the same release
    // animation, one Click. Other keys, and these with a modifier, click nothing.
    void keysThatClick_data() {
        // Columns: the key, its modifiers as an int, whether the button is enabled, and how many
        // Click signals the press and release must give.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("clicks");
        QTest::newRow("Space") << int(Qt::Key_Space) << 0 << true << 1;
        QTest::newRow("Enter") << int(Qt::Key_Return) << 0 << true << 1;
        // The keypad modifier does not stop the click the way Ctrl and Alt do.
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true << 1;
        QTest::newRow("a letter") << int(Qt::Key_A) << 0 << true << 0;
        QTest::newRow("Ctrl+Space") << int(Qt::Key_Space) << int(Qt::ControlModifier) << true << 0;
        QTest::newRow("Alt+Enter") << int(Qt::Key_Return) << int(Qt::AltModifier) << true << 0;
        QTest::newRow("Space, disabled") << int(Qt::Key_Space) << 0 << false << 0;
        QTest::newRow("Enter, disabled") << int(Qt::Key_Return) << 0 << false << 0;
    }

    // Sends one press and one release to the button, then checks the click count and what the face
    // does after.
    void keysThatClick() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, enabled);
        QFETCH(int, clicks);
        TestEnv env;
        Host h;
        QVERIFY(QTest::qWaitForWindowExposed(&h.window));
        // The enabled state is set before the spy, so only the key's own clicks are counted.
        h.button->setEnabled(enabled);
        QSignalSpy clicked(h.button, &VistaButton::Click);
        const auto mods = Qt::KeyboardModifiers(modifiers);

        QTest::keyPress(h.button, Qt::Key(key), mods);
        // Only the Space rows check the face while the key is held.
        if (key == Qt::Key_Space && clicks) {
            // Held, Space shows the pressed face and has not clicked yet.
            QCOMPARE(face(h.button), QStringLiteral("pc 1"));
            QCOMPARE(clicked.count(), 0);
        }
        QTest::keyRelease(h.button, Qt::Key(key), mods);
        QCOMPARE(clicked.count(), clicks);
        // Rows that click show the same "downs" release animation as a mouse click. The rest start
        // no animation and leave the resting or disabled face.
        if (clicks) {
            QVERIFY(h.moveIn()->isActive());
            QCOMPARE(ticks(h.button, 5), cells("downs", {0, 1, 2, 3, 4}));
        } else {
            QVERIFY(!h.moveIn()->isActive());
            QCOMPARE(face(h.button), enabled ? QStringLiteral("pc 0") : QStringLiteral("pc 2"));
        }
    }

    // Space is pressed on the button, then focus moves elsewhere before the key is let go.
    void spaceLetGoElsewhereClicksNothing() {
        TestEnv env;
        Host h;
        // A sibling that can take keyboard focus away from the button.
        auto* other = new QWidget(&h.window);
        other->setFocusPolicy(Qt::StrongFocus);
        other->show();
        h.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&h.window));
        h.button->setFocus(Qt::TabFocusReason);
        QSignalSpy clicked(h.button, &VistaButton::Click);
        QTest::keyPress(h.button, Qt::Key_Space);
        other->setFocus(Qt::TabFocusReason);
        // The release goes straight to the button even though it no longer has focus. It must not
        // click, and the face must be back at rest.
        QTest::keyRelease(h.button, Qt::Key_Space);
        QCOMPARE(clicked.count(), 0);
        QCOMPARE(face(h.button), QStringLiteral("pc 0"));
    }

    // Keyboard focus shows a frame inside the skin's border; focus from a click does not.
    void focusFrame_data() {
        // Every focus reason except a mouse click frames the button, including focus set from
        // code.
        QTest::addColumn<int>("reason");
        QTest::addColumn<bool>("framed");
        QTest::newRow("Tab") << int(Qt::TabFocusReason) << true;
        QTest::newRow("Shift+Tab") << int(Qt::BacktabFocusReason) << true;
        QTest::newRow("access key") << int(Qt::ShortcutFocusReason) << true;
        QTest::newRow("from code") << int(Qt::OtherFocusReason) << true;
        QTest::newRow("click") << int(Qt::MouseFocusReason) << false;
    }

    void focusFrame() {
        QFETCH(int, reason);
        QFETCH(bool, framed);
        TestEnv env;
        Host h;
        h.button->setCaption(QStringLiteral("Ok"));
        h.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&h.window));
        // Focus is cleared before the baseline is grabbed, so `plain` is known to show no frame.
        h.button->clearFocus();
        const QImage plain = h.button->grab().toImage();
        h.button->setFocus(Qt::FocusReason(reason));
        QVERIFY(h.button->hasFocus());
        const QImage focused = h.button->grab().toImage();
        // The unframed row must match the baseline exactly; the framed rows must differ from it.
        QCOMPARE(focused != plain, framed);
        if (framed) {
            // The frame's first dot, in the caption's colour, just inside the border.
            QCOMPARE(hex(focused.pixel(3, 3)), QStringLiteral("#000000"));
            // The pixel at (2, 2) is still the skin's, so the frame starts at (3, 3).
            QCOMPARE(focused.pixel(2, 2), plain.pixel(2, 2));
        }
        // Gone with the focus.
        h.button->clearFocus();
        // Losing focus restores the image exactly, pixel for pixel.
        QCOMPARE(h.button->grab().toImage(), plain);
    }

    // Screen readers see a push button named by its caption, pressed through the "Press"
    // action with the click's own face and animation.
    void accessibleName_data() {
        // Expected names: a single '&' access-key marker is removed and "&&" reads as one '&'.
        // With no caption, the object name is used. An accessible name that is set wins over a
        // caption.
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("accessibleName");
        QTest::addColumn<QString>("name");
        QTest::newRow("caption") << QStringLiteral("Добавить запись") << QString()
                                 << QStringLiteral("Добавить запись");
        QTest::newRow("access key") << QStringLiteral("&Ok") << QString() << QStringLiteral("Ok");
        QTest::newRow("ampersand")
            << QStringLiteral("A && B") << QString() << QStringLiteral("A & B");
        QTest::newRow("no caption") << QString() << QString() << QStringLiteral("cmdAddItem");
        QTest::newRow("own name") << QStringLiteral("...") << QStringLiteral("Обзор")
                                  << QStringLiteral("Обзор");
    }

    void accessibleName() {
        QFETCH(QString, caption);
        QFETCH(QString, accessibleName);
        QFETCH(QString, name);
        TestEnv env;
        Host h;
        // The null caption of the "no caption" row skips setCaption, so the button never gets a
        // caption.
        if (!caption.isNull())
            h.button->setCaption(caption);
        // An empty accessible name, as in every row but one, leaves the name to come from the
        // caption or object name.
        h.button->setAccessibleName(accessibleName);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(h.button);
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::Button);
        QCOMPARE(iface->text(QAccessible::Name), name);
        // The caption is the name, not a child of its own to be read twice.
        QCOMPARE(iface->childCount(), 0);
    }

    // The accessible "Press" action is listed first and the button reports itself focusable.
    void accessiblePress() {
        TestEnv env;
        Host h;
        QVERIFY(QTest::qWaitForWindowExposed(&h.window));
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(h.button);
        QVERIFY(iface);
        QAccessibleActionInterface* action = iface->actionInterface();
        QVERIFY(action);
        const QString press = QAccessibleActionInterface::pressAction();
        QCOMPARE(action->actionNames().value(0), press);
        QVERIFY(iface->state().focusable);

        QSignalSpy clicked(h.button, &VistaButton::Click);
        // The action only queues the click. QTRY_COMPARE below runs the event loop until the Click
        // arrives.
        action->doAction(press);
        // The click runs once the screen reader's call has returned: its handler may open a
        // window with an event loop of its own.
        QCOMPARE(clicked.count(), 0);
        QTRY_COMPARE(clicked.count(), 1);
        QVERIFY(h.moveIn()->isActive());
        QCOMPARE(ticks(h.button, 5), cells("downs", {0, 1, 2, 3, 4}));

        // When disabled, the button reports the disabled state and lists no actions.
        h.button->setEnabled(false);
        QVERIFY(iface->state().disabled);
        QVERIFY(action->actionNames().isEmpty());
        action->doAction(press);
        // Events are processed so that a click, had one been queued, would have reached the spy
        // before the count is checked.
        QCoreApplication::processEvents();
        QCOMPARE(clicked.count(), 1);
    }

    // A picture or words that act on a click: Tab reaches them, Space, Enter and the "Press"
    // action click them where the mouse would.
    void pressableLabel() {
        // The same keyboard and screen-reader pressing is checked for a plain QLabel, through
        // Accessibility::makePressable.
        TestEnv env;
        QWidget window;
        window.resize(200, 80);
        auto* label = new QLabel(&window);
        label->setGeometry(10, 10, 60, 30);
        label->setToolTip(QStringLiteral("Форум программы"));
        QList<QPoint> clicks;
        ClickRecorder recorder(&clicks);
        // The recorder is installed before makePressable, so it sees whatever mouse events the key
        // handling produces on the label.
        label->installEventFilter(&recorder);
        Accessibility::makePressable(label, QStringLiteral("Форум"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // Pressable labels get TabFocus, the Link role, the given name, and their tool tip as the
        // accessible description.
        QCOMPARE(label->focusPolicy(), Qt::TabFocus);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(label);
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::Link);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Форум"));
        QCOMPARE(iface->text(QAccessible::Description), QStringLiteral("Форум программы"));

        QTest::keyClick(label, Qt::Key_Space);
        QTest::keyClick(label, Qt::Key_Return);
        QTest::keyClick(label, Qt::Key_A);
        // Space and Return each give one left click at (30, 15), the centre of the 60 x 30 label.
        // The letter A gives none.
        QCOMPARE(clicks, QList<QPoint>({QPoint(30, 15), QPoint(30, 15)}));
        // As with the button, the Press action's click comes later, so QTRY_COMPARE waits for the
        // third entry.
        iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(clicks.size(), 3);

        // Words without a name of their own read as themselves.
        auto* words = new QLabel(QStringLiteral("Прислать пасхалку"), &window);
        // With no name passed, the label's own text becomes its accessible name.
        Accessibility::makePressable(words);
        QCOMPARE(QAccessible::queryAccessibleInterface(words)->text(QAccessible::Name),
                 QStringLiteral("Прислать пасхалку"));
    }

    void accessKeyClicks() {
        TestEnv env;
        Host h;
        h.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&h.window));
        h.button->setCaption(QStringLiteral("&Ok"));
        QSignalSpy clicks(h.button, &VistaButton::Click);
        // Alt plus the letter after '&' in "&Ok", sent to the window, clicks the button.
        QTest::keyClick(&h.window, Qt::Key_O, Qt::AltModifier);
        QCOMPARE(clicks.count(), 1);
    }

    // The caption label stays centred as its text, its font and the button's size change.
    void captionStaysCentred() {
        TestEnv env;
        Host h;
        QVERIFY(QTest::qWaitForWindowExposed(&h.window));
        auto* label = h.button->findChild<QLabel*>(QStringLiteral("lbl"));
        // Centred means the label's offset is half the leftover space, rounded down by integer
        // division. For example, on the 81-wide button a 40-wide label sits at x = (81 - 40) / 2 =
        // 20.
        auto centred = [&] {
            return label->x() == (h.button->width() - label->width()) / 2 &&
                   label->y() == (h.button->height() - label->height()) / 2;
        };
        h.button->setCaption(QStringLiteral("Ок"));
        const int shortWidth = label->width();
        QVERIFY(centred());
        h.button->setCaption(QStringLiteral("Добавить запись"));
        QVERIFY(label->width() > shortWidth);
        QVERIFY(centred());

        // A font change redraws the resting face too, even over a glowing one.
        h.hoverIn();
        const int smallHeight = label->height();
        // Doubling the point size must reach both Font() and the label's own font, make the label
        // taller, and keep it centred.
        QFont big = h.button->Font();
        big.setPointSize(big.pointSize() * 2);
        h.button->setFont(big);
        QCOMPARE(h.button->Font().pointSize(), big.pointSize());
        QCOMPARE(label->font().pointSize(), big.pointSize());
        QVERIFY(label->height() > smallHeight);
        QVERIFY(centred());
        // The font change put the button back on "pc 0" although it was glowing at "moves 4".
        QCOMPARE(face(h.button), QStringLiteral("pc 0"));

        // The label is centred again after a resize, not only after caption or font changes.
        h.button->resize(129, 40);
        QVERIFY(centred());
    }

    // The nine pieces come in a fixed order: top-left, top-right, bottom-right and bottom-left
    // corners, then the top, right, left and bottom edges, then the centre. At 81 x 25, with
    // 3-pixel corners, the top edge target is 81 - 6 = 75 wide, stretched from a source 12 wide.
    // Side targets are 25 - 6 = 19 tall, from a source 15 tall.
    void nineSlicePieces_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("step");
        QTest::addColumn<QRect>("target");
        QTest::addColumn<QRect>("source");

        const QSize usual(81, 25);
        QTest::newRow("81x25 top-left") << usual << 0 << QRect(0, 0, 3, 3) << QRect(0, 0, 3, 3);
        QTest::newRow("81x25 top-right") << usual << 1 << QRect(78, 0, 3, 3) << QRect(15, 0, 3, 3);
        QTest::newRow("81x25 bottom-right")
            << usual << 2 << QRect(78, 22, 3, 3) << QRect(15, 18, 3, 3);
        QTest::newRow("81x25 bottom-left")
            << usual << 3 << QRect(0, 22, 3, 3) << QRect(0, 18, 3, 3);
        QTest::newRow("81x25 top edge") << usual << 4 << QRect(3, 0, 75, 3) << QRect(3, 0, 12, 3);
        QTest::newRow("81x25 right edge")
            << usual << 5 << QRect(78, 3, 3, 19) << QRect(15, 3, 3, 15);
        QTest::newRow("81x25 left edge") << usual << 6 << QRect(0, 3, 3, 19) << QRect(0, 3, 3, 15);
        QTest::newRow("81x25 bottom edge")
            << usual << 7 << QRect(3, 22, 75, 3) << QRect(3, 18, 12, 3);
        QTest::newRow("81x25 centre") << usual << 8 << QRect(3, 3, 75, 19) << QRect(3, 3, 12, 15);
        QTest::newRow("129x25 top edge")
            << QSize(129, 25) << 4 << QRect(3, 0, 123, 3) << QRect(3, 0, 12, 3);
        QTest::newRow("129x25 bottom-right")
            << QSize(129, 25) << 2 << QRect(126, 22, 3, 3) << QRect(15, 18, 3, 3);
        // At 18 x 21 the centre target equals its 12 x 15 source, so nothing is stretched, which
        // paintsCellsFromTheSkins relies on at the cell's own size.
        QTest::newRow("18x21 centre is the cell's")
            << QSize(18, 21) << 8 << QRect(3, 3, 12, 15) << QRect(3, 3, 12, 15);
        // At 6 x 6 the four corners fill the whole button. The centre and edges get zero-sized
        // targets while their sources stay the same.
        QTest::newRow("6x6 bottom-right")
            << QSize(6, 6) << 2 << QRect(3, 3, 3, 3) << QRect(15, 18, 3, 3);
        QTest::newRow("6x6 centre empty")
            << QSize(6, 6) << 8 << QRect(3, 3, 0, 0) << QRect(3, 3, 12, 15);
        QTest::newRow("6x6 right edge empty")
            << QSize(6, 6) << 5 << QRect(3, 3, 3, 0) << QRect(15, 3, 3, 15);
    }

    void nineSlicePieces() {
        QFETCH(QSize, size);
        QFETCH(int, step);
        QFETCH(QRect, target);
        QFETCH(QRect, source);
        // A static call on a width and height, so no widget is needed.
        const auto pieces = VistaButton::nineSlice(size.width(), size.height());
        QCOMPARE(pieces.size(), 9);
        QCOMPARE(pieces.at(step).target, target);
        QCOMPARE(pieces.at(step).source, source);
    }

    void paintsCellsFromTheSkins() {
        TestEnv env;
        Host h;
        QVERIFY(QTest::qWaitForWindowExposed(&h.window));
        // An empty caption keeps the label from covering the pixels compared below.
        h.button->setCaption(QString());

        // At the cell's own size the face is the cell, pixel for pixel.
        h.button->resize(VistaButton::kCellWidth, VistaButton::kCellHeight);
        QCOMPARE(h.button->grab().toImage().convertToFormat(QImage::Format_RGB32),
                 skinCell("pc", 0));
        h.hoverIn();
        QCOMPARE(h.button->grab().toImage().convertToFormat(QImage::Format_RGB32),
                 skinCell("moves", 4));

        // At 6 x 6 only the four corners are painted.
        h.button->resize(6, 6);
        // State 1 gives "pc 4", the cell the expected corners are cut from.
        h.button->setState(1);
        const QImage cell = skinCell("pc", 4);
        // The expected 6 x 6 image is built from the cell's corners at source x 0 and 15 and y 0
        // and 18, matching the nine-slice sources.
        QImage corners(6, 6, QImage::Format_RGB32);
        QPainter p(&corners);
        p.drawImage(0, 0, cell.copy(0, 0, 3, 3));
        p.drawImage(3, 0, cell.copy(15, 0, 3, 3));
        p.drawImage(0, 3, cell.copy(0, 18, 3, 3));
        p.drawImage(3, 3, cell.copy(15, 18, 3, 3));
        p.end();
        QCOMPARE(h.button->grab().toImage().convertToFormat(QImage::Format_RGB32), corners);

        // Wider and taller: corners unstretched, body stretched.
        h.button->resize(129, 25);
        const QImage wide = h.button->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(wide.pixel(0, 0), cell.pixel(0, 0));
        // (128, 24) is the last pixel of the 129 x 25 button and maps to the cell's last pixel,
        // (17, 20), because corners are not scaled.
        QCOMPARE(wide.pixel(128, 24), cell.pixel(17, 20));
        QCOMPARE(wide.pixel(64, 1), cell.pixel(9, 1));   // inner line
        // The face table makes column 9 one colour over rows 2 to 9 and another over rows 10 to
        // 18. So any stretched row inside each band matches, here source rows 5 and 16.
        QCOMPARE(wide.pixel(64, 5), cell.pixel(9, 5));   // upper body
        QCOMPARE(wide.pixel(64, 20), cell.pixel(9, 16)); // lower body
    }

    // Every cell of the three strips against the face table: the outline all round, the
    // upper and lower body, and the four pixels outside the rounded corners.
    void skinCellsFollowTheFaceTable_data() {
        QTest::addColumn<QString>("strip");
        QTest::addColumn<int>("cell");
        QTest::addColumn<QList<QRgb>>("outline"); // left and right side, top, bottom
        QTest::addColumn<QRgb>("upper");          // 0: in-between frame, see below
        QTest::addColumn<QRgb>("lower");
        QTest::addColumn<QList<QRgb>>("corners"); // top-left, top-right, bottom-left, -right
        const QList<QRgb> beige{0xDDD7C5, 0xE1DCCA, 0xECEAD9, 0xF9F8F2};
        const QList<QRgb> white{0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
        auto all = [](QRgb c) { return QList<QRgb>{c, c, c}; };
        // The pressed outline is shared by "pc 1" and "downs 0", whose bodies also match.
        const QList<QRgb> pressed{0x214968, 0x1D415C, 0x2C628B};
        QTest::newRow("pc 0 normal")
            << "pc" << 0 << all(0x8E8F8F) << 0xF0F0F0u << 0xD8D8D8u << beige;
        QTest::newRow("pc 1 pressed") << "pc" << 1 << pressed << 0xC1E3F6u << 0x97D1F0u << beige;
        QTest::newRow("pc 2 disabled")
            << "pc" << 2 << all(0xADB2B5) << 0xF4F4F4u << 0xF4F4F4u << white;
        QTest::newRow("pc 3 hot") << "pc" << 3 << all(0x3C7FB1) << 0xDFF2FCu << 0xABDDF8u << beige;
        QTest::newRow("pc 4 default")
            << "pc" << 4 << all(0x8E8F8F) << 0xF2F2F2u << 0xDCDCDCu << beige;
        QTest::newRow("moves 0") << "moves" << 0 << all(0x8E8F8F) << 0xF0F0F0u << 0xD8D8D8u
                                 << white;
        QTest::newRow("moves 1") << "moves" << 1 << all(0x7A8B97) << 0u << 0u << white;
        QTest::newRow("moves 2") << "moves" << 2 << all(0x6387A1) << 0u << 0u << white;
        QTest::newRow("moves 3") << "moves" << 3 << all(0x4681AD) << 0u << 0u << white;
        QTest::newRow("moves 4") << "moves" << 4 << all(0x3C7FB1) << 0xDFF2FCu << 0xABDDF8u
                                 << white;
        QTest::newRow("downs 0") << "downs" << 0 << pressed << 0xC1E3F6u << 0x97D1F0u << white;
        QTest::newRow("downs 1") << "downs" << 1 << all(0x275679) << 0u << 0u << white;
        QTest::newRow("downs 2") << "downs" << 2 << all(0x2F658E) << 0u << 0u << white;
        QTest::newRow("downs 3") << "downs" << 3 << all(0x3978A8) << 0u << 0u << white;
        QTest::newRow("downs 4") << "downs" << 4 << all(0x3C7FB1) << 0xDFF2FCu << 0xABDDF8u
                                 << white;
    }

    // Reads each cell at fixed points: the sides at x 0 and 17 over rows 3 to 17, the top and
    // bottom at y 0 and 20 over columns 3 to 14, the body down column 9, and the four corner
    // pixels.
    void skinCellsFollowTheFaceTable() {
        QFETCH(QString, strip);
        QFETCH(int, cell);
        QFETCH(QList<QRgb>, outline);
        QFETCH(QRgb, upper);
        QFETCH(QRgb, lower);
        QFETCH(QList<QRgb>, corners);
        const QImage whole(QStringLiteral(":/skins/%1.png").arg(strip));
        // Every strip is 90 x 21 with no alpha channel.
        QCOMPARE(whole.size(), QSize(90, 21));
        QVERIFY(!whole.hasAlphaChannel());
        const QImage c = skinCell(strip, cell);
        auto at = [&c](int x, int y) { return hex(c.pixel(x, y)); };

        for (int y = 3; y <= 17; ++y) {
            QCOMPARE(at(0, y), hex(outline[0]));
            QCOMPARE(at(17, y), hex(outline[0]));
        }
        for (int x = 3; x <= 14; ++x) {
            QCOMPARE(at(x, 0), hex(outline[1]));
            QCOMPARE(at(x, 20), hex(outline[2]));
        }
        // Skipped for in-between frames, whose upper value in the table is 0.
        if (upper) {
            for (int y = 2; y <= 9; ++y)
                QCOMPARE(at(9, y), hex(upper));
            for (int y = 10; y <= 18; ++y)
                QCOMPARE(at(9, y), hex(lower));
        }
        QCOMPARE(at(0, 0), hex(corners[0]));
        QCOMPARE(at(17, 0), hex(corners[1]));
        QCOMPARE(at(0, 20), hex(corners[2]));
        QCOMPARE(at(17, 20), hex(corners[3]));
    }

    // The faces' particular lines, and the end frames of the animations: the static faces
    // they start and end on, all but the corners.
    void skinDetails() {
        // The default face has lines in #04CCFE at row 1 and, on both sides, at row 15. The
        // pressed face has #2B91C5 at the same side points.
        const QImage defaultFace = skinCell("pc", 4);
        QCOMPARE(hex(defaultFace.pixel(9, 1)), QStringLiteral("#04CCFE"));
        QCOMPARE(hex(defaultFace.pixel(1, 15)), QStringLiteral("#04CCFE"));
        QCOMPARE(hex(defaultFace.pixel(16, 15)), QStringLiteral("#04CCFE"));
        const QImage pressed = skinCell("pc", 1);
        QCOMPARE(hex(pressed.pixel(1, 15)), QStringLiteral("#2B91C5"));
        QCOMPARE(hex(pressed.pixel(16, 15)), QStringLiteral("#2B91C5"));
        // Darker towards the sides: the lower body lightens from the outline inwards.
        QVERIFY(qGray(pressed.pixel(2, 15)) < qGray(pressed.pixel(4, 15)));

        // Each end frame and the static face it must equal: "moves 0" is "pc 0", "moves 4" is the
        // hot "pc 3", "downs 0" is the pressed "pc 1", and "downs 4" is "pc 3".
        const struct {
            const char* strip;
            int cell;
            int face;
        } ends[] = {{"moves", 0, 0}, {"moves", 4, 3}, {"downs", 0, 1}, {"downs", 4, 3}};
        for (const auto& e : ends) {
            const QImage frame = skinCell(e.strip, e.cell);
            const QImage face = skinCell("pc", e.face);
            for (int y = 0; y < VistaButton::kCellHeight; ++y)
                for (int x = 0; x < VistaButton::kCellWidth; ++x) {
                    // The 2 x 2 square at each corner is skipped, since the face table gives the
                    // strips white corners and most static faces beige ones.
                    const bool corner = (x < 2 || x > 15) && (y < 2 || y > 18);
                    if (!corner)
                        QVERIFY2(frame.pixel(x, y) == face.pixel(x, y),
                                 qPrintable(QStringLiteral("%1 %2 at %3,%4")
                                                .arg(e.strip)
                                                .arg(e.cell)
                                                .arg(x)
                                                .arg(y)));
                }
        }
    }

    // Between the end frames the body moves step by step from one face to the other, every
    // colour channel one way; the hover frames grow bluer as they go.
    void inBetweenFramesBlend_data() {
        // Both animated strips are checked the same way, one row each.
        QTest::addColumn<QString>("strip");
        QTest::newRow("moves") << "moves";
        QTest::newRow("downs") << "downs";
    }

    void inBetweenFramesBlend() {
        QFETCH(QString, strip);
        // One point in the upper body and one in the lower.
        for (const QPoint body : {QPoint(9, 5), QPoint(9, 14)}) {
            QList<QRgb> frames;
            for (int n = 0; n < 5; ++n)
                frames << skinCell(strip, n).pixel(body);
            // For cells 1 to 3, each frame must differ from the one before it and, in every
            // channel, lie between its two neighbours. Together these steps cover frames 0 to 4.
            for (int n = 1; n < 4; ++n) {
                QVERIFY(frames[n] != frames[n - 1]);
                using Channel = int (*)(QRgb);
                for (const Channel channel : {Channel(qRed), Channel(qGreen), Channel(qBlue)}) {
                    const int before = channel(frames[n - 1]);
                    const int here = channel(frames[n]);
                    const int after = channel(frames[n + 1]);
                    QVERIFY2((before <= here && here <= after) || (before >= here && here >= after),
                             qPrintable(QStringLiteral("%1 cell %2").arg(strip).arg(n)));
                }
                // For the hover strip only, blue minus red must grow at every step from cell 0 to
                // cell 3.
                if (strip == QLatin1String("moves"))
                    QVERIFY(qBlue(frames[n]) - qRed(frames[n]) >
                            qBlue(frames[n - 1]) - qRed(frames[n - 1]));
            }
        }
    }
};

// QTEST_MAIN is needed here, not the GUI-less main, because the tests create and show widgets.
QTEST_MAIN(TestVistaButton)
#include "test_vista_button.moc"
