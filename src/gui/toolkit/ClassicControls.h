#pragma once

#include "gui/toolkit/Twips.h"

#include <QPushButton>

class QColor;
class QWidget;

// The look the small system-control windows share (with the compact face of every window,
// InterfaceFont): plain colour fills and placement in the middle of the screen.
namespace ClassicControls {

using Twips::px;

// Fills the widget's background with the colour (a label, a text box or a whole window).
void fillBackground(QWidget* widget, const QColor& colour);
// Puts the window in the middle of the screen it is on.
void centreOnScreen(QWidget* window);

} // namespace ClassicControls

// A system push button whose caption wraps onto several lines when it does not fit, as the
// captions of the old buttons did.
class WordWrapButton : public QPushButton {
    Q_OBJECT

public:
    explicit WordWrapButton(const QString& caption, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
