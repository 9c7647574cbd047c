#include "catalogue/CategoryListView.h"

#include <QApplication>
#include <QListView>
#include <QScrollBar>
#include <QStringListModel>
#include <QtTest>

namespace {

// The main list's view beside the Qt list view it stands in for, on one model, in windows of
// the same size and font.
struct Pair {
    QStringListModel model;
    QListView reference;
    CategoryListView view;

    explicit Pair(int rows, QSize size = {257, 485}) {
        QStringList names;
        for (int i = 0; i < rows; ++i)
            names << QStringLiteral("Запись %1").arg(i);
        // The last name sets the items' width, as with uniform item sizes.
        if (rows > 0)
            names.last() = QStringLiteral("Очень длинное название последней записи списка");
        model.setStringList(names);
        reference.setUniformItemSizes(true);
        for (QAbstractItemView* v : {static_cast<QAbstractItemView*>(&reference),
                                     static_cast<QAbstractItemView*>(&view)}) {
            v->setModel(&model);
            v->setSelectionMode(QAbstractItemView::SingleSelection);
            v->resize(size);
            v->show();
        }
        QVERIFY(QTest::qWaitForWindowExposed(&reference));
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCoreApplication::processEvents();
    }

    // The first row current in both, as focus would make it.
    void startAtTop() {
        if (model.rowCount() == 0)
            return;
        reference.setCurrentIndex(model.index(0));
        view.setCurrentIndex(model.index(0));
    }

    void key(int key) {
        QTest::keyClick(&reference, Qt::Key(key));
        QTest::keyClick(&view, Qt::Key(key));
        QCoreApplication::processEvents();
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
};

void TestListView::keysMoveAsInAListView_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<QList<int>>("keys");
    const QList<int> walk = {Qt::Key_Down,  Qt::Key_Down,    Qt::Key_PageDown, Qt::Key_PageDown,
                             Qt::Key_Up,    Qt::Key_PageUp,  Qt::Key_End,      Qt::Key_PageUp,
                             Qt::Key_Up,    Qt::Key_Home,    Qt::Key_Up,       Qt::Key_PageUp,
                             Qt::Key_Right, Qt::Key_Left,    Qt::Key_PageDown, Qt::Key_End,
                             Qt::Key_Down,  Qt::Key_PageDown};
    QTest::newRow("long list") << 1000 << walk;
    QTest::newRow("shorter than the view") << 5 << walk;
    QTest::newRow("about a page") << 31 << walk;
    QTest::newRow("empty") << 0 << walk;
}

// Keys move the current row and scroll the list exactly as the list view does.
void TestListView::keysMoveAsInAListView() {
    QFETCH(int, rows);
    QFETCH(QList<int>, keys);
    Pair p(rows);
    p.startAtTop();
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
    for (const int top : {0, 7, 470}) {
        p.reference.verticalScrollBar()->setValue(top);
        p.view.verticalScrollBar()->setValue(top);
        QCoreApplication::processEvents();
        for (const int row : {0, top, top + 3, top + 29, 499}) {
            const QModelIndex index = p.model.index(row);
            QCOMPARE(p.view.visualRect(index), p.reference.visualRect(index));
            const QRect r = p.view.visualRect(index);
            if (p.view.viewport()->rect().contains(r.center()))
                QCOMPARE(p.view.indexAt(r.center()), index);
        }
        QCOMPARE(p.view.indexAt(QPoint(5, -1)), p.reference.indexAt(QPoint(5, -1)));
    }
    QCOMPARE(p.view.horizontalScrollBar()->maximum(), p.reference.horizontalScrollBar()->maximum());
}

void TestListView::clickSelectsTheRowUnderTheMouse() {
    Pair p(100);
    p.view.verticalScrollBar()->setValue(40);
    QCoreApplication::processEvents();
    const QModelIndex index = p.model.index(43);
    QTest::mouseClick(p.view.viewport(), Qt::LeftButton, {}, p.view.visualRect(index).center());
    QCOMPARE(p.view.currentIndex(), index);
    QCOMPARE(p.view.selectionModel()->selectedRows(), QModelIndexList{index});
    // Below the last row nothing is hit.
    Pair few(3);
    QTest::mouseClick(few.view.viewport(), Qt::LeftButton, {}, QPoint(10, 400));
    QVERIFY(few.view.selectionModel()->selectedRows().isEmpty());
}

QTEST_MAIN(TestListView)
#include "test_list_view.moc"
