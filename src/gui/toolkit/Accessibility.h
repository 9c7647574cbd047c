#pragma once

#include <QAccessible>
#include <QString>

#include <initializer_list>

class QLabel;
class QPainter;
class QRect;
class QWidget;

// What assistive technology (screen readers through AT-SPI) and the keyboard need beyond what
// Qt gives standard controls: an interface for the skinned button, and pictures or words that
// act on a click made reachable with Tab and pressable with Space or Enter.
namespace Accessibility {

// Registers the program's accessible interfaces with Qt. Safe to call more than once;
// called again once the application object exists.
void install();

// Drops an accessible interface already made for `object`, so that the next one asked for
// is made by the program's factory.
void forgetInterface(QObject* object);

// Makes a label that acts on a left click a control of its own: it takes Tab focus, shows a
// focus frame, and Space, Enter or the accessibility "Press" action click it at its centre,
// so the window's own click path runs. Named `name` for screen readers (empty: its text),
// with `role`.
void makePressable(QLabel* label, const QString& name = QString(),
                   QAccessible::Role role = QAccessible::Link);

// Chains the widgets' Tab order in the order given: the window's reading order.
void setTabOrder(std::initializer_list<QWidget*> widgets);

// The dotted frame a control with keyboard focus shows inside `rect`.
void drawFocusFrame(QPainter& painter, const QRect& rect);

} // namespace Accessibility
