#include "ui/ElidingRows.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QHelpEvent>
#include <QListView>
#include <QPointer>
#include <QResizeEvent>
#include <QStyledItemDelegate>
#include <QToolTip>

namespace {

class FullWidthRows : public QStyledItemDelegate {
public:
    explicit FullWidthRows(QListView* list)
        : QStyledItemDelegate(list), m_list(list), m_viewport(list->viewport()) {
        m_viewport->installEventFilter(this);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setWidth(m_list->viewport()->width());
        return size;
    }

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        if (event->type() != QEvent::ToolTip || !index.isValid())
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        const QWidget* widget = view->viewport();
        const QRect textRect =
            widget->style()->subElementRect(QStyle::SE_ItemViewItemText, &item, widget);
        // Only a name that is cut needs its whole text shown.
        const int margin =
            widget->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        if (item.fontMetrics.horizontalAdvance(item.text) > textRect.width() - 2 * margin) {
            QToolTip::showText(event->globalPos(), item.text, view, option.rect);
        } else {
            QToolTip::hideText();
        }
        return true;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The rows follow the list's width (a vertical scroll bar coming or going changes
        // it); the list lays out again only when its height changes.
        // The viewport is compared as a pointer: its events keep coming while the list is
        // destroyed, and by then the list is no longer one to ask for its viewport.
        if (watched == m_viewport && event->type() == QEvent::Resize) {
            const auto* resize = static_cast<QResizeEvent*>(event);
            if (resize->size().width() != resize->oldSize().width()) {
                // Queued: the resize may come from within a layout of the list.
                QMetaObject::invokeMethod(
                    m_list,
                    [list = QPointer<QListView>(m_list)] {
                        if (list)
                            list->doItemsLayout();
                    },
                    Qt::QueuedConnection);
            }
        }
        return QStyledItemDelegate::eventFilter(watched, event);
    }

private:
    QListView* m_list;
    QObject* m_viewport;
};

} // namespace

void ElideLongRows(QListView* list) {
    list->setItemDelegate(new FullWidthRows(list));
    list->setTextElideMode(Qt::ElideRight);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}
