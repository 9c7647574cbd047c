/*
 * Fills and centres windows, and paints a push button whose caption wraps: the button draws the
 * style's face with its text removed, then draws the saved caption itself, wrapped, inside the
 * face's content rectangle.
 */
#include "gui/toolkit/ClassicControls.h"

#include <QColor>
#include <QPalette>
#include <QScreen>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QWidget>

namespace ClassicControls {

void fillBackground(QWidget* widget, const QColor& colour) {
    QPalette pal = widget->palette();
    // Base is set as well as Window, so text boxes, which paint Base, take the colour too.
    pal.setColor(QPalette::Window, colour);
    pal.setColor(QPalette::Base, colour);
    widget->setPalette(pal);
    widget->setAutoFillBackground(true);
}

void centreOnScreen(QWidget* window) {
    if (QScreen* s = window->screen()) {
        const QRect r = s->availableGeometry();
        // The frame, where the window system has told it already.
        const QSize outer = window->frameGeometry().size();
        // Half the frame size is taken off the centre: a 400×300 frame on a screen centred at
        // (960,540) moves to (760,390).
        window->move(r.center() - QPoint(outer.width() / 2, outer.height() / 2));
    }
}

} // namespace ClassicControls

WordWrapButton::WordWrapButton(const QString& caption, QWidget* parent)
    : QPushButton(caption, parent) {}

void WordWrapButton::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString caption = option.text;
    // The face without its text, then the text wrapped inside the face's content area.
    option.text.clear();
    p.drawControl(QStyle::CE_PushButton, option);
    const QRect area = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    // A disabled button takes the Disabled group's text colour, so its caption greys out.
    p.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    p.drawText(area, Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic, caption);
}
