/*
 * Places every row from one measured item size, cached in m_itemSize. The size is measured from
 * the last row's delegate and dropped whenever a new model, reset, inserted, removed or changed
 * rows, a resize, a font or a style change could alter it. The vertical scroll bar counts rows,
 * not pixels. The top row is its value, and visualRect, indexAt, scrolling, selection and painting
 * all work out places as (row − top row) × row height. Painting touches only the rows that cross
 * the exposed area. The row under the mouse comes from a point that the viewport's hover events
 * keep in m_hover.
 */
#include "gui/main/CategoryListView.h"

#include <QEvent>
#include <QHoverEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>

#include <algorithm>
#include <cmath>

CategoryListView::CategoryListView(QWidget* parent) : QListView(parent) {
    // Matches the rule the rest of the class keeps: every row is as tall as the one measured item.
    setUniformItemSizes(true);
}

int CategoryListView::rows() const {
    // With no model there are no rows, so each caller treats a missing model as an empty list.
    return model() ? model()->rowCount(rootIndex()) : 0;
}

QSize CategoryListView::itemSize() const {
    // Measured only while nothing is cached and rows exist. With no rows the invalid size (−1 ×
    // −1) is returned. Without a delegate nothing is cached, and the next call tries again.
    if (!m_itemSize.isValid() && rows() > 0) {
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        const QModelIndex sample = model()->index(rows() - 1, 0, rootIndex());
        if (QAbstractItemDelegate* delegate = itemDelegateForIndex(sample))
            m_itemSize = delegate->sizeHint(option, sample);
    }
    return m_itemSize;
}

void CategoryListView::forgetItemSize() {
    m_itemSize = QSize();
}

int CategoryListView::rowHeight() const {
    // Never below 1, so the divisions in pageRows, rowAtY and indexAt cannot divide by zero before
    // anything is measured.
    return std::max(1, itemSize().height());
}

int CategoryListView::pageRows() const {
    // For example, a 485-pixel viewport with 17-pixel rows gives 485 / 17 = 28 whole rows; a
    // viewport shorter than one row still counts as 1.
    return std::max(1, viewport()->height() / rowHeight());
}

int CategoryListView::topRow() const {
    // The scroll bar's value is a row number, since updateGeometries steps it one row at a time.
    return verticalScrollBar()->value();
}

int CategoryListView::rowAtY(int y) const {
    // floor rather than integer division, so points above the viewport give rows above the top
    // one. With a row height of 17 and y = −1 the answer is top row − 1; truncation would give the
    // top row.
    return topRow() + int(std::floor(double(y) / rowHeight()));
}

int CategoryListView::horizontalOffset() const {
    return horizontalScrollBar()->value();
}

int CategoryListView::verticalOffset() const {
    // In pixels: with top row 10 and height 17 the contents are offset by 170.
    return topRow() * rowHeight();
}

QRect CategoryListView::visualRect(const QModelIndex& index) const {
    // Only column 0 of the root's children within the row count has a place. Anything else gets a
    // null rect, which scrollTo takes as nothing to do.
    if (!index.isValid() || index.parent() != rootIndex() || index.column() != 0 ||
        index.row() >= rows())
        return QRect();
    const int h = rowHeight();
    // As wide as the viewport, or as the item when that is wider.
    const int w = std::max(itemSize().width(), viewport()->width());
    // Rows above the top one get negative y. For example, row 12 with top row 10 and height 17
    // starts at y = 34.
    return QRect(-horizontalOffset(), (index.row() - topRow()) * h, w, h);
}

QModelIndex CategoryListView::indexAt(const QPoint& point) const {
    // In contents coordinates, so a point just above the viewport finds the row there.
    const int y = point.y() + verticalOffset();
    if (y < 0 || rows() == 0)
        return QModelIndex();
    const int row = y / rowHeight();
    if (row >= rows())
        return QModelIndex();
    return model()->index(row, 0, rootIndex());
}

void CategoryListView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    const QRect rect = visualRect(index);
    if (!rect.isValid())
        return;
    // A row already wholly shown is only repainted; the list does not move.
    if (hint == EnsureVisible && viewport()->rect().contains(rect)) {
        viewport()->update(rect);
        return;
    }
    const int row = index.row();
    const int page = pageRows();
    int top = topRow();
    switch (hint) {
    case EnsureVisible:
        // For example, with 28 rows a page and top row 10, row 40 gives top 13, making row 40 the
        // last whole row shown.
        if (row < top)
            top = row;
        else if (row >= top + page)
            top = row - page + 1;
        break;
    case PositionAtTop:
        top = row;
        break;
    case PositionAtBottom:
        top = row - page + 1;
        break;
    case PositionAtCenter:
        top = row - page / 2;
        break;
    }
    // The scroll bar clamps the value to its range, so negative tops near the start, or tops past
    // the end, land on the nearest possible row.
    verticalScrollBar()->setValue(top);
}

QModelIndex CategoryListView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers) {
    const int count = rows();
    if (count == 0)
        return QModelIndex();
    const QModelIndex current = currentIndex();
    // With no current row, every move goes to the first row.
    if (!current.isValid())
        return model()->index(0, 0, rootIndex());
    const int row = current.row();
    // A page moves by the rows that fit in the viewport, less the one kept in view.
    const int height = rowHeight();
    // For example, a 485-pixel viewport with 17-pixel rows gives ceil(486 / 17) − 2 = 29 − 2 = 27
    // rows per page.
    const int pageStep = int(std::ceil(double(viewport()->height() + 1) / height)) - 2;
    int target = row;
    switch (cursorAction) {
    case MoveUp:
    case MovePrevious:
        target = row - 1;
        break;
    case MoveDown:
    case MoveNext:
        target = row + 1;
        break;
    case MovePageUp:
        // When one row is at least as tall as the viewport, a page moves a single row. Clamping
        // makes Page Up from row 3 land on row 0.
        target = height >= viewport()->height() ? row - 1 : row - std::max(1, pageStep);
        target = std::max(target, 0);
        break;
    case MovePageDown:
        target = height >= viewport()->height() ? row + 1 : row + std::max(1, pageStep);
        target = std::min(target, count - 1);
        break;
    case MoveHome:
        target = 0;
        break;
    case MoveEnd:
        target = count - 1;
        break;
    case MoveLeft:
    case MoveRight:
        break;
    }
    // Up from row 0, or down from the last row, leaves the current row as it is.
    if (target < 0 || target >= count)
        return current;
    return model()->index(target, 0, rootIndex());
}

void CategoryListView::setSelection(const QRect& rect,
                                    QItemSelectionModel::SelectionFlags command) {
    if (!selectionModel())
        return;
    const QRect r = rect.normalized();
    QItemSelection selection;
    // A 1 × 1 rect is a click: it selects the row under that point, or nothing.
    if (r.width() == 1 && r.height() == 1) {
        const QModelIndex at = indexAt(r.topLeft());
        if (at.isValid())
            selection.select(at, at);
    } else if (state() == DragSelectingState) {
        // Dragging selects every row the rect spans, clamped to the rows there are, so a drag past
        // the end stops at the last row.
        const int last = rows() - 1;
        const int first = std::max(0, rowAtY(r.top()));
        const int end = std::min(last, rowAtY(r.bottom()));
        if (first <= end)
            selection.select(model()->index(first, 0, rootIndex()),
                             model()->index(end, 0, rootIndex()));
    } else {
        // Otherwise both corners must fall on rows; the range is ordered top to bottom whichever
        // corner is higher.
        const QModelIndex top = indexAt(r.topLeft());
        const QModelIndex bottom = indexAt(r.bottomRight());
        if (top.isValid() && bottom.isValid())
            selection.select(top.row() <= bottom.row() ? top : bottom,
                             top.row() <= bottom.row() ? bottom : top);
    }
    // An empty selection is still passed on, so a command that clears still clears when no row was
    // hit.
    selectionModel()->select(selection, command);
}

QRegion CategoryListView::visualRegionForSelection(const QItemSelection& selection) const {
    QRegion region;
    const QRect area = viewport()->rect();
    for (const QItemSelectionRange& range : selection) {
        // Skips ranges under another parent and ranges that do not cover column 0, the only column
        // drawn.
        if (!range.isValid() || range.parent() != rootIndex() || range.left() > 0 ||
            range.right() < 0)
            continue;
        const QRect top = visualRect(model()->index(range.top(), 0, rootIndex()));
        const QRect bottom = visualRect(model()->index(range.bottom(), 0, rootIndex()));
        // Spans from the first row's top-left to the last row's bottom-right, clipped to the
        // viewport, so a range wholly off screen adds nothing.
        const QRect rect(top.topLeft(), bottom.bottomRight());
        if (area.intersects(rect))
            region += rect & area;
    }
    return region;
}

void CategoryListView::updateGeometries() {
    const int count = rows();
    if (count > 0) {
        // A list that fits pages by all its rows and one more, as list views count it.
        const bool fits = qint64(count) * rowHeight() <= viewport()->height();
        // For example, 10 rows that fit give a page of 11 and a range of 0..0, so nothing scrolls.
        // With 1000 rows and 28 per page the range is 0..972, and top row 972 shows rows 972 to
        // 999.
        const int page = fits ? count + 1 : pageRows();
        verticalScrollBar()->setSingleStep(1);
        verticalScrollBar()->setPageStep(page);
        verticalScrollBar()->setRange(0, std::max(0, count - page));
    } else {
        verticalScrollBar()->setRange(0, 0);
    }
    const int width = count > 0 ? itemSize().width() : 0;
    // The horizontal bar is in pixels. It scrolls only by what the item is wider than the
    // viewport, and an empty list gives it no range.
    horizontalScrollBar()->setSingleStep(std::max(1, rowHeight()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
    // The list view's own would lay out every row.
    QAbstractItemView::updateGeometries();
}

void CategoryListView::scrollContentsBy(int dx, int dy) {
    // dy arrives in rows, the scroll bar's unit, and the viewport is moved in pixels: 3 rows of 17
    // pixels scroll it by 51.
    QAbstractItemView::scrollContentsBy(dx, dy * rowHeight());
}

void CategoryListView::doItemsLayout() {
    // Nothing to lay out: the scroll bars and the viewport follow the rows.
    QAbstractItemView::doItemsLayout();
}

void CategoryListView::resizeEvent(QResizeEvent* event) {
    // An item may take its width from the viewport's.
    forgetItemSize();
    QAbstractItemView::resizeEvent(event);
}

void CategoryListView::paintEvent(QPaintEvent* event) {
    const int count = rows();
    // An empty list draws no rows at all.
    if (count == 0)
        return;
    QPainter painter(viewport());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QModelIndex current = currentIndex();
    // The row under the mouse is found again from the stored point at each paint, so it follows
    // scrolling.
    const QModelIndex hover = m_hover.isNull() ? QModelIndex() : indexAt(m_hover.toPoint());
    const bool focus = (hasFocus() || viewport()->hasFocus()) && current.isValid();
    const bool enabled = (option.state & QStyle::State_Enabled) != 0;
    const QStyle::State state = option.state;
    const QRect area = event->rect();
    // For example, an exposed area from y 0 to 484 with top row 10 and 17-pixel rows paints rows
    // 10 to 38, cut at the last row.
    const int first = std::max(0, rowAtY(area.top()));
    const int last = std::min(count - 1, rowAtY(area.bottom()));
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = model()->index(row, 0, rootIndex());
        option.rect = visualRect(index);
        // Each row starts again from the view's common state, so no selection, focus or hover flag
        // carries over from the row before.
        option.state = state;
        if (selectionModel() && selectionModel()->isSelected(index))
            option.state |= QStyle::State_Selected;
        // Only an enabled view lets an item's own flags choose its palette group; a disabled view
        // keeps the group it set up.
        if (enabled) {
            QPalette::ColorGroup cg;
            if ((model()->flags(index) & Qt::ItemIsEnabled) == 0) {
                option.state &= ~QStyle::State_Enabled;
                cg = QPalette::Disabled;
            } else {
                cg = QPalette::Normal;
            }
            option.palette.setCurrentColorGroup(cg);
        }
        if (focus && current == index)
            option.state |= QStyle::State_HasFocus;
        option.state.setFlag(QStyle::State_MouseOver, index == hover);
        // The row's own background first (without the selection), as list views draw it.
        const QStyle::State itemState = option.state;
        option.state &= ~QStyle::State_Selected;
        style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &option, &painter, this);
        option.state = itemState;
        // The delegate receives the full state, the selection included.
        itemDelegateForIndex(index)->paint(&painter, option, index);
    }
}

bool CategoryListView::event(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        // A new font or style can change the measured item, so the size is measured again and a
        // layout is scheduled.
        forgetItemSize();
        scheduleDelayedItemsLayout();
    }
    return QListView::event(event);
}

bool CategoryListView::viewportEvent(QEvent* event) {
    // The row under the mouse is drawn as such; its place is kept from the hover events
    // rather than asked of the window system at every paint.
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverMove: {
        const QPointF at = static_cast<QHoverEvent*>(event)->position();
        // Repaints only when the mouse reaches another row, or first enters; moving within one row
        // repaints nothing.
        if (indexAt(at.toPoint()) != indexAt(m_hover.toPoint()) || m_hover.isNull())
            viewport()->update();
        m_hover = at;
        break;
    }
    case QEvent::HoverLeave:
    case QEvent::Leave:
        if (!m_hover.isNull())
            viewport()->update();
        // A null point means the mouse is outside, and paintEvent then marks no row as hovered.
        m_hover = QPointF();
        break;
    default:
        break;
    }
    return QListView::viewportEvent(event);
}

void CategoryListView::setModel(QAbstractItemModel* model) {
    // A new model may size its items differently, so the cached size is dropped and measured again
    // when next needed.
    forgetItemSize();
    QListView::setModel(model);
}

void CategoryListView::reset() {
    forgetItemSize();
    QListView::reset();
}

void CategoryListView::rowsInserted(const QModelIndex& parent, int start, int end) {
    forgetItemSize();
    QListView::rowsInserted(parent, start, end);
}

void CategoryListView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) {
    // Dropped before the rows go, since the measured sample row may be among them.
    forgetItemSize();
    QListView::rowsAboutToBeRemoved(parent, start, end);
}

void CategoryListView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                   const QList<int>& roles) {
    // Changed data may change the last row's size hint.
    forgetItemSize();
    QListView::dataChanged(topLeft, bottomRight, roles);
}
