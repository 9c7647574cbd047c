#include "gui/toolkit/Accessibility.h"

#include "gui/toolkit/VistaButton.h"

#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace {

constexpr char kPressable[] = "vantrelicPressable";

// "&Ok" reads "Ok"; "&&" is a literal ampersand.
QString withoutAccessKey(const QString& caption) {
    QString out;
    out.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        const QChar c = caption.at(i);
        if (c == QLatin1Char('&')) {
            if (i + 1 < caption.size() && caption.at(i + 1) == QLatin1Char('&')) {
                out += c;
                ++i;
            }
            continue;
        }
        out += c;
    }
    return out;
}

// A left press and release at the widget's centre: whatever the window does on a click runs.
void clickAtCentre(QWidget* widget) {
    QPointer<QWidget> w(widget);
    const QPointF centre = QRectF(w->rect()).center();
    const QPointF global = w->mapToGlobal(centre);
    QMouseEvent press(QEvent::MouseButtonPress, centre, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    if (!w)
        return;
    QMouseEvent release(QEvent::MouseButtonRelease, centre, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(w, &release);
}

// Actions that may open a window with an event loop of its own run after the accessibility
// call has returned, or the screen reader would wait until that window closed.
template <typename F> void later(QObject* context, F f) {
    QMetaObject::invokeMethod(context, std::move(f), Qt::QueuedConnection);
}

// A control that acts when pressed and has no parts of its own for a screen reader: its
// caption or picture is its name, not a child.
class PressableInterface : public QAccessibleWidget {
public:
    using QAccessibleWidget::QAccessibleWidget;

    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QStringList actionNames() const override {
        if (!widget()->isEnabled())
            return {};
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override {
        if (action != pressAction()) {
            QAccessibleWidget::doAction(action);
            return;
        }
        if (widget()->isEnabled())
            pressLater();
    }

protected:
    virtual void pressLater() = 0;
};

class VistaButtonInterface : public PressableInterface {
public:
    explicit VistaButtonInterface(VistaButton* button)
        : PressableInterface(button, QAccessible::Button) {}

    VistaButton* button() const { return static_cast<VistaButton*>(widget()); }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            const QString name = widget()->accessibleName();
            return name.isEmpty() ? withoutAccessKey(button()->Caption()) : name;
        }
        return QAccessibleWidget::text(t);
    }

protected:
    void pressLater() override {
        later(button(), [b = button()] { b->press(); });
    }
};

class PressableLabelInterface : public PressableInterface {
public:
    PressableLabelInterface(QLabel* label, QAccessible::Role role)
        : PressableInterface(label, role) {}

    QString text(QAccessible::Text t) const override {
        // Words that act read as themselves; a picture has the name it was given.
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<QLabel*>(widget())->text();
        if (t == QAccessible::Description && widget()->accessibleDescription().isEmpty())
            return widget()->toolTip();
        return QAccessibleWidget::text(t);
    }

protected:
    void pressLater() override {
        later(widget(), [w = QPointer<QWidget>(widget())] {
            if (w)
                clickAtCentre(w);
        });
    }
};

QAccessibleInterface* factory(const QString& className, QObject* object) {
    if (!object || !object->isWidgetType())
        return nullptr;
    if (className == QLatin1String("VistaButton"))
        return new VistaButtonInterface(static_cast<VistaButton*>(object));
    const QVariant role = object->property(kPressable);
    if (role.isValid()) {
        if (auto* label = qobject_cast<QLabel*>(object))
            return new PressableLabelInterface(label, QAccessible::Role(role.toInt()));
    }
    // The program's windows are plain widgets, which Qt presents as anonymous panes: they are
    // windows (dialogs where they are dialogs), so that a screen reader announces their
    // titles. Asked with the window's own class name, before Qt's classes are asked.
    auto* w = static_cast<QWidget*>(object);
    if (w->isWindow() && className == QLatin1String(object->metaObject()->className()) &&
        !className.startsWith(QLatin1Char('Q')) &&
        object->metaObject()->superClass() == &QWidget::staticMetaObject)
        return new QAccessibleWidget(w, w->windowType() == Qt::Dialog ? QAccessible::Dialog
                                                                      : QAccessible::Window);
    return nullptr;
}

// Registered before any window exists, so the first question about one is already ours.
[[maybe_unused]] const bool registered = (Accessibility::install(), true);

// Keys and the focus frame of a pressable label.
class PressableKeys : public QObject {
public:
    explicit PressableKeys(QLabel* label) : QObject(label), m_label(label) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched != m_label)
            return false;
        switch (e->type()) {
        case QEvent::KeyPress: {
            auto* ke = static_cast<QKeyEvent*>(e);
            const int key = ke->key();
            if ((key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) &&
                (ke->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
                if (!ke->isAutoRepeat())
                    clickAtCentre(m_label);
                return true;
            }
            return false;
        }
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            m_label->update();
            return false;
        case QEvent::Paint: {
            if (!m_label->hasFocus())
                return false;
            // The label paints itself first; the frame goes over it.
            m_label->removeEventFilter(this);
            static_cast<QObject*>(m_label)->event(e);
            m_label->installEventFilter(this);
            QPainter painter(m_label);
            Accessibility::drawFocusFrame(painter, m_label->rect());
            return true;
        }
        default:
            return false;
        }
    }

private:
    QLabel* m_label;
};

} // namespace

namespace Accessibility {

void install() {
    // Qt asks the factory installed last first, and installs its own for its widgets with
    // the application object: ours goes in again once that exists, or a plain label would
    // never be asked of us.
    static bool afterApplication = false;
    if (afterApplication)
        return;
    QAccessible::removeFactory(factory);
    QAccessible::installFactory(factory);
    afterApplication = QCoreApplication::instance() != nullptr;
}

void forgetInterface(QObject* object) {
    // An interface made before this object became what it is (while it was being built, or
    // before it was made pressable) is dropped, so the next question makes the right one.
    if (!QAccessible::isActive())
        return;
    if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
}

void makePressable(QLabel* label, const QString& name, QAccessible::Role role) {
    install();
    label->setProperty(kPressable, int(role));
    if (!name.isEmpty())
        label->setAccessibleName(name);
    // Tab reaches it; a click does not move the focus there, as it never did.
    label->setFocusPolicy(Qt::TabFocus);
    label->installEventFilter(new PressableKeys(label));
    forgetInterface(label);
}

void setTabOrder(std::initializer_list<QWidget*> widgets) {
    QWidget* previous = nullptr;
    for (QWidget* w : widgets) {
        if (previous)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

void drawFocusFrame(QPainter& painter, const QRect& rect) {
    painter.save();
    QPen pen(QColor(0, 0, 0));
    pen.setStyle(Qt::DotLine);
    pen.setCosmetic(true);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
    painter.restore();
}

} // namespace Accessibility
