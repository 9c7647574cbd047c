#include "gui/toolkit/ElidingRows.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QStyledItemDelegate>
#include <QTextLayout>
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

    // A row of plain text drawn as the style draws an item view's item, with its text laid
    // out twice (for its place, and for the drawing; three times when it is cut). The style's
    // own way lays each name out four or five times (for the places of a check box, an icon
    // and the text, for the cut, for the drawing), and repainting the list is most of a
    // keystroke that scrolls it. Anything but plain text is left to the style.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        constexpr auto kOther = QStyleOptionViewItem::HasCheckIndicator |
                                QStyleOptionViewItem::HasDecoration |
                                QStyleOptionViewItem::WrapText;
        if ((opt.features & kOther) || opt.text.isEmpty() ||
            opt.text.contains(QChar::LineSeparator) || (opt.state & QStyle::State_Editing) ||
            opt.direction != Qt::LeftToRight) {
            style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
            return;
        }
        painter->save();
        painter->setClipRect(opt.rect);
        const QRect itemText = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);

        QPalette::ColorGroup cg =
            (opt.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
        if (cg == QPalette::Normal && !(opt.state & QStyle::State_Active))
            cg = QPalette::Inactive;
        painter->setPen(opt.palette.color(
            cg, (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));

        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        const QRect textRect = itemText.adjusted(margin, 0, -margin, 0);
        QTextOption textOption;
        textOption.setWrapMode(QTextOption::ManualWrap);
        textOption.setTextDirection(opt.direction);
        textOption.setAlignment(QStyle::visualAlignment(opt.direction, opt.displayAlignment));
        QTextLayout layout(opt.text, opt.font);
        layout.setTextOption(textOption);
        // One line as wide as the text's place, at the layout's origin.
        auto layOut = [&layout, width = textRect.width()] {
            layout.beginLayout();
            QTextLine line = layout.createLine();
            line.setLineWidth(width);
            line.setPosition(QPointF(0, 0));
            layout.endLayout();
            return line;
        };
        const QTextLine line = layOut();
        const qreal height = line.height();
        if (line.naturalTextWidth() > textRect.width()) {
            // Cut as the style cuts it, and laid out again as it lays the cut text out.
            layout.setText(
                QFontMetrics(opt.font).elidedText(opt.text, opt.textElideMode, textRect.width()));
            layOut();
        }
        layout.draw(painter,
                    QPointF(textRect.x(), linesTop(opt.displayAlignment, textRect, height)));

        if (opt.state & QStyle::State_HasFocus) {
            QStyleOptionFocusRect focus;
            focus.QStyleOption::operator=(opt);
            focus.rect = style->subElementRect(QStyle::SE_ItemViewItemFocusRect, &opt, widget);
            focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
            const QPalette::ColorGroup fg =
                (opt.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
            focus.backgroundColor = opt.palette.color(
                fg, (opt.state & QStyle::State_Selected) ? QPalette::Highlight : QPalette::Window);
            style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
        }
        painter->restore();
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
    // Where lines of that height start in the rect, by the vertical alignment.
    static qreal linesTop(Qt::Alignment alignment, const QRect& rect, qreal height) {
        switch (alignment & Qt::AlignVertical_Mask) {
        case Qt::AlignTop:
            return rect.top();
        case Qt::AlignBottom:
            return rect.top() + rect.height() - height;
        default:
            return (rect.top() + rect.bottom() - height) / 2;
        }
    }

    QListView* m_list;
    QObject* m_viewport;
};

} // namespace

void ElideLongRows(QListView* list) {
    list->setItemDelegate(new FullWidthRows(list));
    list->setTextElideMode(Qt::ElideRight);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}
