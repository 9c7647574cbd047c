#pragma once

#include <QListView>
#include <QPointF>

// The main window's list of names. Every row has the same height, so a row's place is its
// number times that height and nothing is laid out row by row: a category of a million names
// shows at once and costs the view no memory per row. (A QListView lays every row out, in
// batches over many event-loop turns, and keeps arrays of their positions.) It is a list view
// whose geometry is worked out here instead: it looks and behaves as a one-column list view
// with uniform item sizes, scrolled one row at a time, and its own layout never runs.
class CategoryListView : public QListView {
    Q_OBJECT

public:
    explicit CategoryListView(QWidget* parent = nullptr);

    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;
    void setModel(QAbstractItemModel* model) override;
    void reset() override;
    void doItemsLayout() override;

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;

private:
    int rows() const;
    // The size every item takes, from the last row as a list view with uniform sizes takes it.
    QSize itemSize() const;
    int rowHeight() const;
    // Rows the viewport shows whole.
    int pageRows() const;
    int topRow() const;
    // The row under a height of the viewport, not limited to the rows there are.
    int rowAtY(int y) const;
    void forgetItemSize();

    mutable QSize m_itemSize;
    QPointF m_hover; // where the mouse is over the viewport; null when it is not
};
