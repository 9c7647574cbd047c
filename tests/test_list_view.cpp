/*
 * Checks that CategoryListView moves, lays out, hit-tests and paints its rows as a QListView with
 * uniform item sizes does. Pair puts both views on one QStringListModel in windows of the same
 * size, and each test drives the two alike and compares current rows, scroll bar values and visual
 * rectangles step by step. The painting test needs no Pair: it renders every row with a plain
 * QStyledItemDelegate and with the delegate the view holds after ElideLongRows, into two images
 * filled alike, and demands they match pixel for pixel. Both views must be shown and exposed
 * before anything is compared, because their scroll ranges and item sizes are only settled by
 * then.
 */
#include "gui/main/CategoryListView.h"
#include "gui/toolkit/ElidingRows.h"

#include <QApplication>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QtTest>

namespace {

// The main list's view beside the Qt list view it stands in for, on one model, in windows of
// the same size and font.
struct Pair {
    // Declared before the views, so it is built before they take it as their model and destroyed
    // only after both views are gone.
    QStringListModel model;
    QListView reference;
    CategoryListView view;

    // The default size is the one List1 has in the main window's layout, so page steps match what
    // a user sees.
    explicit Pair(int rows, QSize size = {257, 485}) {
        QStringList names;
        for (int i = 0; i < rows; ++i)
            names << QStringLiteral("Запись %1").arg(i);
        // The last name sets the items' width, as with uniform item sizes.
        if (rows > 0)
            names.last() = QStringLiteral("Очень длинное название последней записи списка");
        model.setStringList(names);
        // Only the reference needs asking: the comparison assumes CategoryListView lays out as a
        // list view with uniform sizes does, taking every row's size from one item.
        reference.setUniformItemSizes(true);
        // Every setting goes to both views in the same order, so any difference seen later comes
        // from the views themselves.
        for (QAbstractItemView* v : {static_cast<QAbstractItemView*>(&reference),
                                     static_cast<QAbstractItemView*>(&view)}) {
            v->setModel(&model);
            v->setSelectionMode(QAbstractItemView::SingleSelection);
            v->resize(size);
            v->show();
        }
        // Geometry, scroll ranges and page steps are compared right after construction, so both
        // windows must be on screen first.
        QVERIFY(QTest::qWaitForWindowExposed(&reference));
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Flushes the layout work queued by show() and resize() before the first comparison.
        QCoreApplication::processEvents();
    }

    // The first row current in both, as focus would make it.
    void startAtTop() {
        // An empty model has no index 0; both views are left with no current row, which reads as
        // row -1 in each.
        if (model.rowCount() == 0)
            return;
        // Set directly instead of by focus, so both start from the same row whatever focus the
        // platform gives.
        reference.setCurrentIndex(model.index(0));
        view.setCurrentIndex(model.index(0));
    }

    // Takes an int because the test data keeps keys as QList<int>; the same key reaches each view
    // and pending scrolls finish before the caller compares.
    void key(int key) {
        QTest::keyClick(&reference, Qt::Key(key));
        QTest::keyClick(&view, Qt::Key(key));
        QCoreApplication::processEvents();
    }
};

// A list view that hands out the options it draws its items with.
class OptionsView : public QListView {
public:
    // initViewItemOption is protected in QAbstractItemView, so this subclass exposes it to give
    // the paint test the font, palette and widget the view would draw with.
    QStyleOptionViewItem optionFor(const QModelIndex& index) {
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        // The paint test overwrites this rectangle; it is set so the option is complete when used
        // as it stands.
        option.rect = visualRect(index);
        return option;
    }
};

} // namespace

class TestListView : public QObject {
    Q_OBJECT

private slots:
    void keysMoveAsInAListView_data();
    void keysMoveAsInAListView();
    void rowsAreWhereAListViewPutsThem();
    void clickSelectsTheRowUnderTheMouse();
    void rowsLookAsTheStandardDelegateDrawsThem_data();
    void rowsLookAsTheStandardDelegateDrawsThem();
};

void TestListView::keysMoveAsInAListView_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<QList<int>>("keys");
    // The walk reaches both ends and presses on past them (Up and PageUp at the top, Down and
    // PageDown after End), so clamping is compared too; Right and Left are included because in a
    // single column they must move nothing differently.
    const QList<int> walk = {Qt::Key_Down,  Qt::Key_Down,    Qt::Key_PageDown, Qt::Key_PageDown,
                             Qt::Key_Up,    Qt::Key_PageUp,  Qt::Key_End,      Qt::Key_PageUp,
                             Qt::Key_Up,    Qt::Key_Home,    Qt::Key_Up,       Qt::Key_PageUp,
                             Qt::Key_Right, Qt::Key_Left,    Qt::Key_PageDown, Qt::Key_End,
                             Qt::Key_Down,  Qt::Key_PageDown};
    // Many pages, so PageDown and End scroll far.
    QTest::newRow("long list") << 1000 << walk;
    // Fewer rows than fit, so no key may scroll at all.
    QTest::newRow("shorter than the view") << 5 << walk;
    QTest::newRow("about a page") << 31 << walk;
    // No rows: the current row stays invalid, row -1 in both views, after every key.
    QTest::newRow("empty") << 0 << walk;
}

// Keys move the current row and scroll the list exactly as the list view does.
void TestListView::keysMoveAsInAListView() {
    QFETCH(int, rows);
    QFETCH(QList<int>, keys);
    Pair p(rows);
    p.startAtTop();
    // Page keys move by what fits in the viewport, so range and page step must agree before any
    // key is pressed.
    QCOMPARE(p.view.verticalScrollBar()->maximum(), p.reference.verticalScrollBar()->maximum());
    QCOMPARE(p.view.verticalScrollBar()->pageStep(), p.reference.verticalScrollBar()->pageStep());
    for (int i = 0; i < keys.size(); ++i) {
        p.key(keys[i]);
        const QString step = QStringLiteral("after key %1").arg(i);
        QVERIFY2(p.view.currentIndex().row() == p.reference.currentIndex().row(),
                 qPrintable(step + QStringLiteral(": row %1, list view %2")
                                       .arg(p.view.currentIndex().row())
                                       .arg(p.reference.currentIndex().row())));
        QVERIFY2(p.view.verticalScrollBar()->value() == p.reference.verticalScrollBar()->value(),
                 qPrintable(step + QStringLiteral(": top %1, list view %2")
                                       .arg(p.view.verticalScrollBar()->value())
                                       .arg(p.reference.verticalScrollBar()->value())));
    }
}

// Rows stand where the list view puts them, after scrolling too, and the point in a row
// finds it; the items are as wide as the last one or the viewport.
void TestListView::rowsAreWhereAListViewPutsThem() {
    Pair p(500);
    // The bars clamp 470 to their own maximum, which is why the maxima must agree for both views
    // to land on the same top.
    for (const int top : {0, 7, 470}) {
        p.reference.verticalScrollBar()->setValue(top);
        p.view.verticalScrollBar()->setValue(top);
        QCoreApplication::processEvents();
        // The first row, the top row, rows just below it and near the page's end, and the last
        // row; rows off screen are compared by rectangle as well.
        for (const int row : {0, top, top + 3, top + 29, 499}) {
            const QModelIndex index = p.model.index(row);
            QCOMPARE(p.view.visualRect(index), p.reference.visualRect(index));
            const QRect r = p.view.visualRect(index);
            // Only points inside the viewport are hit-tested, since a row scrolled away has no
            // place under the mouse.
            if (p.view.viewport()->rect().contains(r.center()))
                QCOMPARE(p.view.indexAt(r.center()), index);
        }
        // A point just above the viewport: whatever the list view answers there, the view must
        // answer the same.
        QCOMPARE(p.view.indexAt(QPoint(5, -1)), p.reference.indexAt(QPoint(5, -1)));
    }
    // The long last name sets the items' width, so the horizontal range shows whether both views
    // took it.
    QCOMPARE(p.view.horizontalScrollBar()->maximum(), p.reference.horizontalScrollBar()->maximum());
}

void TestListView::clickSelectsTheRowUnderTheMouse() {
    Pair p(100);
    // Scrolled first, so the click point is in scrolled coordinates and a view that ignored the
    // offset would pick another row.
    p.view.verticalScrollBar()->setValue(40);
    QCoreApplication::processEvents();
    const QModelIndex index = p.model.index(43);
    QTest::mouseClick(p.view.viewport(), Qt::LeftButton, {}, p.view.visualRect(index).center());
    QCOMPARE(p.view.currentIndex(), index);
    // Single selection: the click leaves exactly the clicked row selected.
    QCOMPARE(p.view.selectionModel()->selectedRows(), QModelIndexList{index});
    // Below the last row nothing is hit.
    Pair few(3);
    // Three rows fill only the top of the 485-pixel viewport, so y = 400 lies below every row.
    QTest::mouseClick(few.view.viewport(), Qt::LeftButton, {}, QPoint(10, 400));
    QVERIFY(few.view.selectionModel()->selectedRows().isEmpty());
}

void TestListView::rowsLookAsTheStandardDelegateDrawsThem_data() {
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("alignment");
    // The everyday state; the rows below add or drop one flag at a time.
    const int normal = int(QStyle::State_Enabled | QStyle::State_Active);
    QTest::newRow("plain") << normal << int(Qt::AlignLeft | Qt::AlignVCenter);
    QTest::newRow("selected") << (normal | int(QStyle::State_Selected))
                              << int(Qt::AlignLeft | Qt::AlignVCenter);
    QTest::newRow("selected with focus")
        << (normal | int(QStyle::State_Selected | QStyle::State_HasFocus))
        << int(Qt::AlignLeft | Qt::AlignVCenter);
    QTest::newRow("under the mouse")
        << (normal | int(QStyle::State_MouseOver)) << int(Qt::AlignLeft | Qt::AlignVCenter);
    // No State_Active: a selection in a window that is not active takes other colours.
    QTest::newRow("window inactive, selected")
        << int(QStyle::State_Enabled | QStyle::State_Selected)
        << int(Qt::AlignLeft | Qt::AlignVCenter);
    // Without State_Enabled the text takes the disabled colours.
    QTest::newRow("disabled") << int(QStyle::State_Active) << int(Qt::AlignLeft | Qt::AlignVCenter);
    // Top and bottom alignments move the text inside the rectangle, which the three row heights
    // make visible.
    QTest::newRow("top") << normal << int(Qt::AlignLeft | Qt::AlignTop);
    QTest::newRow("bottom, right") << normal << int(Qt::AlignRight | Qt::AlignBottom);
}

// The main list's rows are drawn more cheaply than the standard delegate draws them, and
// must look the same: short, cut and multi-line names, in every state of a row.
void TestListView::rowsLookAsTheStandardDelegateDrawsThem() {
    QFETCH(int, state);
    QFETCH(int, alignment);
    // A short name, one with non-ASCII punctuation, two wider than 220 pixels that must be cut,
    // one with a line break and one character.
    QStringListModel model({QStringLiteral("Doom"), QStringLiteral("Сапёр — «Ёжик» №7"),
                            QStringLiteral("Очень длинное название записи, которое не помещается"),
                            QStringLiteral("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"),
                            QStringLiteral("Две\nстроки"), QStringLiteral("x")});
    OptionsView view;
    view.setModel(&model);
    ElideLongRows(&view);
    view.resize(257, 485);
    QStyledItemDelegate standard;
    // Three cells per row, one for each of the row heights 14, 15 and 16.
    for (int cell = 0; cell < model.rowCount() * 3; ++cell) {
        const int row = cell / 3;
        const QModelIndex index = model.index(row);
        // Taken from the view so font, palette and widget match what it would draw with;
        // rectangle, state and alignment are then set by hand.
        QStyleOptionViewItem option = view.optionFor(index);
        // Rows of odd and even heights, the text's own among them.
        option.rect = QRect(3, 2, 220, 14 + cell % 3);
        option.state = QStyle::State(state);
        option.displayAlignment = Qt::Alignment(alignment);
        QImage expected(240, 20, QImage::Format_ARGB32_Premultiplied);
        QImage actual(expected.size(), expected.format());
        // Both images start from one colour that neither delegate draws, so a pixel painted by
        // only one of them, or outside the rectangle, differs.
        expected.fill(Qt::magenta);
        actual.fill(Qt::magenta);
        {
            // Each painter lives in its own block so it ends before the images are compared.
            QPainter p(&expected);
            standard.paint(&p, option, index);
        }
        {
            QPainter p(&actual);
            view.itemDelegate()->paint(&p, option, index);
        }
        // On a mismatch the row's name is printed to tell which text drew differently.
        QVERIFY2(actual == expected, qPrintable(model.index(row).data().toString()));
    }
}

// QTEST_MAIN creates a QApplication, which these widgets need.
QTEST_MAIN(TestListView)
#include "test_list_view.moc"
