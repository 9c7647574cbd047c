/*
 * Checks that the style from CreateInterfaceStyle paints scroll bars and the main window pixel for
 * pixel as Qt's Fusion style does. The draw helper renders a scroll bar described by a Bar into an
 * image. The data-driven test compares whole renders, then partial repaints over a bar that Fusion
 * first drew at another value. The last test grabs the main window under each application style
 * and compares the two pictures.
 */
#include "gui/toolkit/InterfaceStyle.h"

#include "support/MainWindowFixture.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QImage>
#include <QListView>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QtTest>

#include <memory>

namespace {

// One scroll bar to render: its range runs from 0 to maximum, and value places the handle within
// it.
struct Bar {
    Qt::Orientation orientation;
    QSize size;
    int value;
    int maximum;
    bool enabled;
};

// A scroll bar drawn by the given style, whole or only within a region, over what the
// picture holds.
void draw(QStyle* style, const Bar& b, QImage* image, const QRegion& region = QRegion()) {
    QScrollBar bar(b.orientation);
    bar.setStyle(style);
    bar.setPalette(style->standardPalette());
    bar.resize(b.size);
    bar.setRange(0, b.maximum);
    // The page step is fixed so that both styles size the handle from the same input.
    bar.setPageStep(20);
    bar.setValue(b.value);
    bar.setEnabled(b.enabled);
    // An empty region stands for the whole bar. Render paints over the image without clearing it,
    // so pixels outside the region keep what the image held.
    bar.render(image, QPoint(), region.isEmpty() ? QRegion(bar.rect()) : region);
}

} // namespace

class TestInterfaceStyle : public QObject {
    Q_OBJECT

private slots:
    void scrollBarsLookAsInFusion_data();
    void scrollBarsLookAsInFusion();
    void mainWindowLooksAsInFusion();
};

void TestInterfaceStyle::scrollBarsLookAsInFusion_data() {
    // Orientation is stored as an int and cast back to Qt::Orientation when the Bar is built.
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<bool>("enabled");
    // Heights around one band of rows and many; handles at the ends, mid-band and across a
    // band's edge; nothing to scroll; disabled.
    QTest::newRow("short") << int(Qt::Vertical) << QSize(17, 40) << 3 << 10 << true;
    QTest::newRow("one band") << int(Qt::Vertical) << QSize(17, 64) << 5 << 10 << true;
    QTest::newRow("a row over a band") << int(Qt::Vertical) << QSize(17, 65) << 10 << 10 << true;
    QTest::newRow("main text box") << int(Qt::Vertical) << QSize(17, 485) << 37 << 400 << true;
    QTest::newRow("top") << int(Qt::Vertical) << QSize(17, 485) << 0 << 100000 << true;
    QTest::newRow("bottom") << int(Qt::Vertical) << QSize(17, 485) << 100000 << 100000 << true;
    QTest::newRow("handle across a band edge")
        << int(Qt::Vertical) << QSize(17, 300) << 21 << 100 << true;
    QTest::newRow("nothing to scroll") << int(Qt::Vertical) << QSize(17, 485) << 0 << 0 << true;
    QTest::newRow("disabled") << int(Qt::Vertical) << QSize(17, 485) << 50 << 100 << false;
    QTest::newRow("tall") << int(Qt::Vertical) << QSize(23, 1500) << 700 << 1000 << true;
    QTest::newRow("horizontal") << int(Qt::Horizontal) << QSize(441, 17) << 30 << 100 << true;
}

// Drawn in bands or at once, a scroll bar has the same pixels: whole, and when only parts of
// it are repainted over an earlier state.
void TestInterfaceStyle::scrollBarsLookAsInFusion() {
    QFETCH(int, orientation);
    QFETCH(QSize, size);
    QFETCH(int, value);
    QFETCH(int, maximum);
    QFETCH(bool, enabled);
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    std::unique_ptr<QStyle> ours(CreateInterfaceStyle());
    const Bar bar{Qt::Orientation(orientation), size, value, maximum, enabled};

    QImage expected(size, QImage::Format_ARGB32_Premultiplied);
    QImage actual(size, QImage::Format_ARGB32_Premultiplied);
    // The magenta fill makes any pixel a style leaves unpainted show up the same way in both
    // images.
    expected.fill(Qt::magenta);
    actual.fill(Qt::magenta);
    draw(fusion.get(), bar, &expected);
    draw(ours.get(), bar, &actual);
    QCOMPARE(actual, expected);

    Bar before = bar;
    // For "main text box" the earlier value is 400 / 3 = 133; when maximum is 0 it stays 0.
    before.value = maximum / 3;
    // For a height of 485 this covers rows 0 to 96 and rows 242 to 402: a top fifth and a third
    // starting at the middle.
    const QRegion parts = QRegion(0, 0, size.width(), size.height() / 5) +
                          QRegion(0, size.height() / 2, size.width(), size.height() / 3);
    // Both images start from the same Fusion drawing of the earlier state, so only the repainted
    // parts can differ.
    for (QImage* image : {&expected, &actual}) {
        image->fill(Qt::magenta);
        draw(fusion.get(), before, image);
    }
    draw(fusion.get(), bar, &expected, parts);
    draw(ours.get(), bar, &actual, parts);
    QCOMPARE(actual, expected);
}

// The main window with both its scroll bars in use, under each style.
void TestInterfaceStyle::mainWindowLooksAsInFusion() {
    TestEnv env;
    QStringList names;
    // This yields zero-padded names from "Запись 000" to "Запись 299", enough rows for the list to
    // scroll.
    for (int i = 0; i < 300; ++i)
        names << QStringLiteral("Запись %1").arg(i, 3, 10, QLatin1Char('0'));
    Rows rows = named(names);
    // Eighty repeated lines give the text box a vertical scroll range, which the test checks
    // below.
    rows[150].second = QStringLiteral("Строка текста, длинная и не одна.\r\n").repeated(80);
    MainWindowFixture f(rows);
    f.w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.w));
    f.select(names.at(150));
    QVERIFY(f.w.txtText->verticalScrollBar()->maximum() > 0);
    QVERIFY(f.w.List1->verticalScrollBar()->value() > 0);

    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // Processing events lets the style change reach every widget before the grab.
    QCoreApplication::processEvents();
    const QImage fusion = f.w.grab().toImage();
    QApplication::setStyle(CreateInterfaceStyle());
    QCoreApplication::processEvents();
    const QImage ours = f.w.grab().toImage();
    // Fusion is set again before QCOMPARE, which returns early on a mismatch, so the style is
    // restored whether the test passes or fails.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QCOMPARE(ours, fusion);
}

QTEST_MAIN(TestInterfaceStyle)
#include "test_interface_style.moc"
