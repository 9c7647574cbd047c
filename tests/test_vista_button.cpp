#include "support/TestEnv.h"
#include "ui/VistaButton.h"

#include <QImage>
#include <QLabel>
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
    std::optional<QPoint> cursor;

protected:
    QPoint cursorPosition() const override {
        return cursor ? *cursor : VistaButton::cursorPosition();
    }
};

QString face(const VistaButton* b) {
    return b->lastStrip() + QLatin1Char(' ') + QString::number(b->lastCell());
}

// Runs n animation ticks and returns the face after each.
QStringList ticks(VistaButton* b, int n) {
    QStringList faces;
    for (int i = 0; i < n; ++i) {
        b->MoveIn_Timer();
        faces << face(b);
    }
    return faces;
}

QStringList cells(const QString& strip, std::initializer_list<int> numbers) {
    QStringList out;
    for (int n : numbers)
        out << strip + QLatin1Char(' ') + QString::number(n);
    return out;
}

QImage skinCell(const QString& strip, int cell) {
    return QImage(QStringLiteral(":/skins/%1.png").arg(strip))
        .copy(cell * VistaButton::kCellWidth, 0, VistaButton::kCellWidth, VistaButton::kCellHeight)
        .convertToFormat(QImage::Format_RGB32);
}

} // namespace

class TestVistaButton : public QObject {
    Q_OBJECT

    // A host window with one button at (10, 10), 81 x 25, shown.
    struct Host {
        QWidget window;
        ProbeButton* button;
        Host() : button(new ProbeButton(&window)) {
            window.resize(200, 80);
            button->setObjectName(QStringLiteral("cmdAddItem"));
            button->setGeometry(10, 10, 81, 25);
            button->cursor = QPoint(5, 5);
            window.show();
        }
        QTimer* moveIn() const { return button->findChild<QTimer*>(QStringLiteral("MoveIn")); }
        QTimer* poll() const { return button->findChild<QTimer*>(QStringLiteral("Timer1")); }
        // Moves over the button with no button held, then lets the glow run to its end.
        void hoverIn() {
            QTest::mouseMove(button, QPoint(20, 12));
            ticks(button, 5);
        }
    };

private slots:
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
        h.button->setCaption(QStringLiteral("Добавить запись"));
        h.button->setObjectName(QStringLiteral("other"));
        QCOMPARE(h.button->Caption(), QStringLiteral("Добавить запись"));
    }

    void hoverInThenOut() {
        TestEnv env;
        Host h;
        QVERIFY(QTest::qWaitForWindowExposed(&h.window));
        QSignalSpy moves(h.button, &VistaButton::MouseMove);
        QSignalSpy outs(h.button, &VistaButton::MouseOut);

        QTest::mouseMove(h.button, QPoint(2, 3)); // beside the caption
        QCOMPARE(moves.count(), 1);
        QCOMPARE(moves.at(0).at(0).toInt(), 0); // no button held
        QCOMPARE(moves.at(0).at(2).toFloat(), 2.0f);
        QCOMPARE(moves.at(0).at(3).toFloat(), 3.0f);
        QVERIFY(h.moveIn()->isActive());
        QVERIFY(h.poll()->isActive());
        QCOMPARE(ticks(h.button, 5), cells("moves", {0, 1, 2, 3, 4}));
        QVERIFY(!h.moveIn()->isActive());

        // Further moves inside do not restart the glow.
        QTest::mouseMove(h.button, QPoint(30, 12));
        QVERIFY(!h.moveIn()->isActive());

        // The far edges still count as inside.
        h.button->cursor = QPoint(81, 25);
        h.button->Timer1_Timer();
        QCOMPARE(outs.count(), 0);
        QVERIFY(h.poll()->isActive());

        h.button->cursor = QPoint(82, 10);
        h.button->Timer1_Timer();
        QCOMPARE(outs.count(), 1);
        QVERIFY(!h.poll()->isActive());
        QCOMPARE(ticks(h.button, 5), cells("moves", {4, 3, 2, 1, 0}));
        QVERIFY(!h.moveIn()->isActive());
    }

    void quickLeaveFadesOutFromHotFace() {
        TestEnv env;
        Host h;
        QVERIFY(QTest::qWaitForWindowExposed(&h.window));
        QTest::mouseMove(h.button, QPoint(20, 12));
        QCOMPARE(ticks(h.button, 2), cells("moves", {0, 1}));
        h.button->cursor = QPoint(-1, 10);
        h.button->Timer1_Timer();
        QCOMPARE(ticks(h.button, 5), cells("moves", {4, 3, 2, 1, 0}));
        // Back in: the glow starts over from the normal face.
        h.button->cursor = QPoint(5, 5);
        QTest::mouseMove(h.button, QPoint(25, 12));
        QCOMPARE(ticks(h.button, 1), cells("moves", {0}));
    }

    void pressAndRelease() {
        TestEnv env;
        Host h;
        QVERIFY(QTest::qWaitForWindowExposed(&h.window));
        h.hoverIn();
        QCOMPARE(face(h.button), QStringLiteral("moves 4"));

        // Hosts hear of the press and the release before the face changes.
        QStringList seen;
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

        QTest::mousePress(h.button, Qt::LeftButton, Qt::ShiftModifier, QPoint(40, 12));
        QCOMPARE(face(h.button), QStringLiteral("pc 1"));
        QVERIFY(!h.moveIn()->isActive());
        // Holding the left button over the button keeps the pressed face.
        QTest::mouseMove(h.button, QPoint(41, 13));
        QCOMPARE(face(h.button), QStringLiteral("pc 1"));

        QTest::mouseRelease(h.button, Qt::LeftButton, {}, QPoint(41, 13));
        QCOMPARE(seen,
                 QStringList({QStringLiteral("down 1 1 40,12 on moves 4"),
                              QStringLiteral("up 1 on pc 1"), QStringLiteral("click on pc 1")}));
        QVERIFY(h.moveIn()->isActive());
        QCOMPARE(ticks(h.button, 5), cells("downs", {0, 1, 2, 3, 4}));
        QVERIFY(!h.moveIn()->isActive());
    }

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
        QCOMPARE(face(h.button), QStringLiteral("moves 0"));

        QTest::mouseRelease(h.button, Qt::LeftButton, {}, QPoint(120, 40));
        QCOMPARE(ticks(h.button, 5), cells("downs", {0, 1, 2, 3, 4}));
        // The hot face stays although the cursor is away; coming back glows in from the start.
        h.button->cursor = QPoint(5, 5);
        QTest::mouseMove(h.button, QPoint(30, 12));
        QVERIFY(h.moveIn()->isActive());
        QCOMPARE(ticks(h.button, 1), cells("moves", {0}));
    }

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
            QCOMPARE(h.button->State(), s.state);
            QCOMPARE(face(h.button), QString::fromLatin1(s.face));
        }
    }

    void disabledFaceAndCaption() {
        TestEnv env;
        Host h;
        QVERIFY(QTest::qWaitForWindowExposed(&h.window));
        auto* label = h.button->findChild<QLabel*>(QStringLiteral("lbl"));
        h.button->setState(1);

        h.button->setEnabled(false);
        QVERIFY(!h.button->Enabled());
        QCOMPARE(face(h.button), QStringLiteral("pc 2"));
        QCOMPARE(label->palette().color(QPalette::Disabled, QPalette::WindowText),
                 QColor(161, 161, 146));

        // The plain QWidget call works the same way.
        h.button->QWidget::setEnabled(true);
        QVERIFY(h.button->Enabled());
        QCOMPARE(face(h.button), QStringLiteral("pc 4"));
        QCOMPARE(label->palette().color(QPalette::Active, QPalette::WindowText), QColor(0, 0, 0));
        h.button->QWidget::setEnabled(false);
        QCOMPARE(face(h.button), QStringLiteral("pc 2"));
    }

    void disabledWhileHoveredKeepsDisabledFace() {
        TestEnv env;
        Host h;
        QVERIFY(QTest::qWaitForWindowExposed(&h.window));
        QSignalSpy outs(h.button, &VistaButton::MouseOut);
        h.hoverIn();
        h.button->setEnabled(false);
        QCOMPARE(face(h.button), QStringLiteral("pc 2"));
        h.button->cursor = QPoint(-5, -5);
        h.button->Timer1_Timer();
        QCOMPARE(outs.count(), 1);
        QCOMPARE(ticks(h.button, 1), cells("pc", {2}));
        QVERIFY(!h.moveIn()->isActive());
    }

    void clickOnCaptionIsOneClick() {
        TestEnv env;
        Host h;
        QVERIFY(QTest::qWaitForWindowExposed(&h.window));
        h.button->setCaption(QStringLiteral("Добавить"));
        auto* label = h.button->findChild<QLabel*>(QStringLiteral("lbl"));
        QSignalSpy clicks(h.button, &VistaButton::Click);
        QSignalSpy downs(h.button, &VistaButton::MouseDown);
        QSignalSpy moves(h.button, &VistaButton::MouseMove);

        QTest::mouseMove(label, QPoint(3, 4));
        QCOMPARE(moves.count(), 1);
        QVERIFY(h.moveIn()->isActive());
        QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(3, 4));
        QCOMPARE(clicks.count(), 1);
        // The label's own coordinates are passed on.
        QCOMPARE(downs.at(0).at(2).toFloat(), 3.0f);
        QCOMPARE(downs.at(0).at(3).toFloat(), 4.0f);
        QCOMPARE(moves.at(0).at(2).toFloat(), 3.0f);
    }

    void keysAreForwardedButNeverClick() {
        TestEnv env;
        Host h;
        QVERIFY(QTest::qWaitForWindowExposed(&h.window));
        QSignalSpy clicks(h.button, &VistaButton::Click);
        QSignalSpy keyDowns(h.button, &VistaButton::KeyDown);
        QSignalSpy keyPresses(h.button, &VistaButton::KeyPress);
        QSignalSpy keyUps(h.button, &VistaButton::KeyUp);

        QTest::keyClick(h.button, Qt::Key_Space);
        QTest::keyClick(h.button, Qt::Key_Return);
        QTest::keyClick(h.button, 'A', Qt::ShiftModifier);
        QCOMPARE(clicks.count(), 0);
        QList<int> codes;
        for (const auto& args : keyDowns)
            codes << args.at(0).toInt();
        QCOMPARE(codes, QList<int>({32, 13, 16, 65})); // Shift goes down before the letter
        QCOMPARE(keyDowns.at(3).at(1).toInt(), 1);
        QCOMPARE(keyPresses.count(), 3);
        QCOMPARE(keyPresses.at(0).at(0).toInt(), 32);
        QCOMPARE(keyPresses.at(1).at(0).toInt(), 13);
        QCOMPARE(keyPresses.at(2).at(0).toInt(), int('A'));
        QCOMPARE(keyUps.count(), 4);
        QCOMPARE(face(h.button), QStringLiteral("pc 0"));
    }

    void accessKeyClicks() {
        TestEnv env;
        Host h;
        h.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&h.window));
        h.button->setCaption(QStringLiteral("&Ok"));
        QSignalSpy clicks(h.button, &VistaButton::Click);
        QTest::keyClick(&h.window, Qt::Key_O, Qt::AltModifier);
        QCOMPARE(clicks.count(), 1);
    }

    void captionStaysCentred() {
        TestEnv env;
        Host h;
        QVERIFY(QTest::qWaitForWindowExposed(&h.window));
        auto* label = h.button->findChild<QLabel*>(QStringLiteral("lbl"));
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
        QFont big = h.button->Font();
        big.setPointSize(big.pointSize() * 2);
        h.button->setFont(big);
        QCOMPARE(h.button->Font().pointSize(), big.pointSize());
        QCOMPARE(label->font().pointSize(), big.pointSize());
        QVERIFY(label->height() > smallHeight);
        QVERIFY(centred());
        QCOMPARE(face(h.button), QStringLiteral("pc 0"));

        h.button->resize(129, 40);
        QVERIFY(centred());
    }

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
        QTest::newRow("18x21 centre is the cell's")
            << QSize(18, 21) << 8 << QRect(3, 3, 12, 15) << QRect(3, 3, 12, 15);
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
        const auto pieces = VistaButton::nineSlice(size.width(), size.height());
        QCOMPARE(pieces.size(), 9);
        QCOMPARE(pieces.at(step).target, target);
        QCOMPARE(pieces.at(step).source, source);
    }

    void paintsCellsFromTheSkins() {
        TestEnv env;
        Host h;
        QVERIFY(QTest::qWaitForWindowExposed(&h.window));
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
        h.button->setState(1);
        const QImage cell = skinCell("pc", 4);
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
        QCOMPARE(wide.pixel(128, 24), cell.pixel(17, 20));
        QCOMPARE(wide.pixel(64, 1), cell.pixel(9, 1));   // inner line
        QCOMPARE(wide.pixel(64, 5), cell.pixel(9, 5));   // upper body
        QCOMPARE(wide.pixel(64, 20), cell.pixel(9, 16)); // lower body
    }

    void skinsFollowTheFaceColours() {
        const QImage pc = QImage(QStringLiteral(":/skins/pc.png"));
        QCOMPARE(pc.size(), QSize(90, 21));
        QVERIFY(!pc.hasAlphaChannel());
        struct Expect {
            const char* strip;
            int cell;
            QRgb outline, upper, lower, topLeft;
        };
        const Expect expects[] = {
            {"pc", 0, 0x8E8F8F, 0xF0F0F0, 0xD8D8D8, 0xDDD7C5},
            {"pc", 1, 0x214968, 0xC1E3F6, 0x97D1F0, 0xDDD7C5},
            {"pc", 2, 0xADB2B5, 0xF4F4F4, 0xF4F4F4, 0xFFFFFF},
            {"pc", 3, 0x3C7FB1, 0xDFF2FC, 0xABDDF8, 0xDDD7C5},
            {"pc", 4, 0x8E8F8F, 0xF2F2F2, 0xDCDCDC, 0xDDD7C5},
            {"moves", 0, 0x8E8F8F, 0xF0F0F0, 0xD8D8D8, 0xFFFFFF},
            {"moves", 2, 0x6387A1, 0, 0, 0xFFFFFF},
            {"moves", 4, 0x3C7FB1, 0xDFF2FC, 0xABDDF8, 0xFFFFFF},
            {"downs", 0, 0x214968, 0xC1E3F6, 0x97D1F0, 0xFFFFFF},
            {"downs", 3, 0x3978A8, 0, 0, 0xFFFFFF},
        };
        for (const Expect& e : expects) {
            const QImage cell = skinCell(QString::fromLatin1(e.strip), e.cell);
            const QByteArray what = QByteArray(e.strip) + ' ' + QByteArray::number(e.cell);
            QVERIFY2((cell.pixel(0, 10) & 0xFFFFFF) == e.outline, what);
            if (e.upper)
                QVERIFY2((cell.pixel(9, 5) & 0xFFFFFF) == e.upper, what);
            if (e.lower)
                QVERIFY2((cell.pixel(9, 15) & 0xFFFFFF) == e.lower, what);
            QVERIFY2((cell.pixel(0, 0) & 0xFFFFFF) == e.topLeft, what);
        }
        // The default face's inner line is cyan; the pressed face darkens towards its sides.
        QCOMPARE(skinCell("pc", 4).pixel(9, 1) & 0xFFFFFF, 0x04CCFEu);
        // ...and frames the whole face, down both sides of the lower body too.
        QCOMPARE(skinCell("pc", 4).pixel(1, 15) & 0xFFFFFF, 0x04CCFEu);
        QCOMPARE(skinCell("pc", 4).pixel(16, 15) & 0xFFFFFF, 0x04CCFEu);
        QCOMPARE(skinCell("pc", 1).pixel(1, 15) & 0xFFFFFF, 0x2B91C5u);
    }
};

QTEST_MAIN(TestVistaButton)
#include "test_vista_button.moc"
