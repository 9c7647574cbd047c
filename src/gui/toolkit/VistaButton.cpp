#include "gui/toolkit/VistaButton.h"

#include "base/platform/KeyCodes.h"
#include "gui/toolkit/Accessibility.h"

#include <QAccessible>
#include <QCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>

// The skins live in a static library; their resource block has to be pulled in by name.
static void initSkinResources() {
    Q_INIT_RESOURCE(skins);
}

namespace {

const QColor kCaptionEnabled(0, 0, 0);
const QColor kCaptionDisabled(161, 161, 146);

} // namespace

VistaButton::VistaButton(QWidget* parent) : QWidget(parent) {
    initSkinResources();
    Accessibility::install();
    m_strips[int(Strip::pc)] = QPixmap(QStringLiteral(":/skins/pc.png"));
    m_strips[int(Strip::moves)] = QPixmap(QStringLiteral(":/skins/moves.png"));
    m_strips[int(Strip::downs)] = QPixmap(QStringLiteral(":/skins/downs.png"));

    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);

    lbl = new QLabel(this);
    lbl->setObjectName(QStringLiteral("lbl"));
    lbl->setAlignment(Qt::AlignCenter);
    lbl->setMouseTracking(true);
    // The label shows the access key underlined and reports it to us (see eventFilter).
    lbl->setBuddy(this);
    lbl->installEventFilter(this);
    lbl->setText(QStringLiteral("Vista Button"));

    MoveIn = new QTimer(this);
    MoveIn->setObjectName(QStringLiteral("MoveIn"));
    MoveIn->setInterval(100);
    connect(MoveIn, &QTimer::timeout, this, &VistaButton::MoveIn_Timer);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(10);
    connect(Timer1, &QTimer::timeout, this, &VistaButton::Timer1_Timer);

    // A button whose caption was never set shows its own name.
    connect(this, &QObject::objectNameChanged, this, [this](const QString& name) {
        if (!m_captionSet)
            setLabelText(name);
    });

    applyCaptionColour();
    resize(81, 25);
    UserControl_Resize();
    // Anything asked of the widget while it was still a plain QWidget is asked again.
    Accessibility::forgetInterface(this);
}

QString VistaButton::Caption() const {
    return lbl->text();
}

void VistaButton::setCaption(const QString& caption) {
    m_captionSet = true;
    setLabelText(caption);
}

void VistaButton::setLabelText(const QString& text) {
    lbl->setText(text);
    UserControl_Resize();
    // The caption is the button's accessible name.
    if (QAccessible::isActive() && accessibleName().isEmpty()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

QFont VistaButton::Font() const {
    return QWidget::font();
}

void VistaButton::setFont(const QFont& font) {
    QWidget::setFont(font);
    lbl->setFont(font);
    UserControl_Resize();
}

bool VistaButton::Enabled() const {
    return !testAttribute(Qt::WA_ForceDisabled);
}

void VistaButton::setEnabled(bool enabled) {
    QWidget::setEnabled(enabled);
    RefreshFace();
    applyCaptionColour();
}

int VistaButton::State() const {
    return m_state;
}

void VistaButton::setState(int state) {
    m_state = state;
    RefreshFace();
}

void VistaButton::RefreshFace() {
    if (m_state == 1)
        faceIndex = 4;
    else if (m_state == 0)
        faceIndex = 0;
    // Any other value keeps the face chosen before.
    DrawFace(isEnabled() ? faceIndex : 2);
}

QList<VistaButton::Piece> VistaButton::nineSlice(int w, int h) {
    return {
        {QRect(0, 0, 3, 3), QRect(0, 0, 3, 3)},           // top-left corner
        {QRect(w - 3, 0, 3, 3), QRect(15, 0, 3, 3)},      // top-right corner
        {QRect(w - 3, h - 3, 3, 3), QRect(15, 18, 3, 3)}, // bottom-right corner
        {QRect(0, h - 3, 3, 3), QRect(0, 18, 3, 3)},      // bottom-left corner
        {QRect(3, 0, w - 6, 3), QRect(3, 0, 12, 3)},      // top edge
        {QRect(w - 3, 3, 3, h - 6), QRect(15, 3, 3, 15)}, // right edge
        {QRect(0, 3, 3, h - 6), QRect(0, 3, 3, 15)},      // left edge
        {QRect(3, h - 3, w - 6, 3), QRect(3, 18, 12, 3)}, // bottom edge
        {QRect(3, 3, w - 6, h - 6), QRect(3, 3, 12, 15)}, // centre
    };
}

QString VistaButton::lastStrip() const {
    switch (m_strip) {
    case Strip::moves:
        return QStringLiteral("moves");
    case Strip::downs:
        return QStringLiteral("downs");
    case Strip::pc:
        break;
    }
    return QStringLiteral("pc");
}

void VistaButton::DrawFace(int cell) {
    showCell(Strip::pc, cell);
}

void VistaButton::showCell(Strip strip, int cell) {
    m_strip = strip;
    m_cell = qBound(0, cell, kCells - 1);
    update();
}

void VistaButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPixmap& skin = m_strips[int(m_strip)];
    const int cellLeft = m_cell * kCellWidth;
    for (const Piece& piece : nineSlice(width(), height())) {
        // Below 6 pixels the edges and the centre have no room; a negative size would mirror.
        if (piece.target.width() <= 0 || piece.target.height() <= 0)
            continue;
        painter.drawPixmap(piece.target, skin, piece.source.translated(cellLeft, 0));
    }
    // Inside the skin's 3-pixel border, as the classic buttons show the keyboard's focus.
    if (m_focusFrame && hasFocus() && width() > 8 && height() > 8)
        Accessibility::drawFocusFrame(painter, rect().adjusted(3, 3, -3, -3));
}

void VistaButton::UserControl_Resize() {
    RefreshFace();
    lbl->adjustSize();
    lbl->move((width() - lbl->width()) / 2, (height() - lbl->height()) / 2);
}

void VistaButton::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    UserControl_Resize();
}

void VistaButton::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    RefreshFace();
}

void VistaButton::hideEvent(QHideEvent* e) {
    // A hidden button has no cursor to follow: no polling and no animation until shown again.
    QWidget::hideEvent(e);
    Timer1->stop();
    MoveIn->stop();
    hovering = false;
    releasing = false;
}

void VistaButton::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::EnabledChange) {
        RefreshFace();
        applyCaptionColour();
    } else if (e->type() == QEvent::FontChange) {
        UserControl_Resize();
    }
}

void VistaButton::applyCaptionColour() {
    QPalette palette = lbl->palette();
    palette.setColor(QPalette::WindowText, isEnabled() ? kCaptionEnabled : kCaptionDisabled);
    lbl->setPalette(palette);
}

void VistaButton::MoveIn_Timer() {
    if (frameIndex < 0 || frameIndex >= kCells) {
        MoveIn->stop();
        return;
    }
    // A button disabled while it glowed must not fade back into an enabled-looking face.
    if (!isEnabled()) {
        releasing = false;
        MoveIn->stop();
        RefreshFace();
        return;
    }
    showCell(releasing ? Strip::downs : Strip::moves, frameIndex);
    frameIndex += forward ? 1 : -1;
    if (frameIndex == kCells || frameIndex == -1) {
        releasing = false;
        MoveIn->stop();
    }
}

QPoint VistaButton::cursorPosition() const {
    return mapFromGlobal(QCursor::pos());
}

void VistaButton::Timer1_Timer() {
    const QPoint p = cursorPosition();
    if (p.x() >= 0 && p.y() >= 0 && p.x() <= width() && p.y() <= height())
        return;
    Timer1->stop();
    emit MouseOut();
    hovering = false;
    releasing = false;
    // Always from the hot face, even when the glow had not reached it yet.
    frameIndex = kCells - 1;
    forward = false;
    MoveIn->start();
}

void VistaButton::onMouseDown(QWidget* source, QMouseEvent* e) {
    const QPointF pos = e->position();
    emit MouseDown(WindowsMouseButton(e->button()), WindowsShiftMask(e->modifiers()),
                   float(pos.x()), float(pos.y()));
    if (e->button() == Qt::LeftButton)
        m_pressedOn = source;
    pressFace();
}

void VistaButton::pressFace() {
    MoveIn->stop();
    DrawFace(1);
}

void VistaButton::releaseFace() {
    if (MoveIn->isActive()) {
        releasing = false;
        MoveIn->stop();
        DrawFace(3);
    } else {
        frameIndex = 0;
        releasing = true;
        forward = true;
        MoveIn->start();
    }
}

void VistaButton::press() {
    if (!isEnabled())
        return;
    pressFace();
    releaseFace();
    emit Click();
}

void VistaButton::onMouseMove(QMouseEvent* e) {
    Timer1->start();
    const QPointF pos = e->position();
    if (pos.x() < 0 || pos.y() < 0 || pos.x() > width() || pos.y() > height())
        return;
    const int buttons = WindowsMouseButtons(e->buttons());
    emit MouseMove(buttons, WindowsShiftMask(e->modifiers()), float(pos.x()), float(pos.y()));
    if (buttons == 1) {
        DrawFace(1);
    } else if (!hovering) {
        hovering = true;
        frameIndex = 0;
        releasing = false;
        forward = true;
        MoveIn->start();
    }
}

void VistaButton::onMouseUp(QWidget* source, QMouseEvent* e) {
    const QPointF pos = e->position();
    emit MouseUp(WindowsMouseButton(e->button()), WindowsShiftMask(e->modifiers()), float(pos.x()),
                 float(pos.y()));
    releaseFace();
    // A click is a left press and release on the same part, released over it.
    const bool clicked = e->button() == Qt::LeftButton && m_pressedOn == source &&
                         source->rect().contains(pos.toPoint());
    if (e->button() == Qt::LeftButton)
        m_pressedOn = nullptr;
    if (clicked)
        emit Click();
}

void VistaButton::mousePressEvent(QMouseEvent* e) {
    onMouseDown(this, e);
}

void VistaButton::mouseMoveEvent(QMouseEvent* e) {
    onMouseMove(e);
}

void VistaButton::mouseReleaseEvent(QMouseEvent* e) {
    onMouseUp(this, e);
}

bool VistaButton::eventFilter(QObject* watched, QEvent* e) {
    if (watched != lbl)
        return QWidget::eventFilter(watched, e);
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        onMouseDown(lbl, static_cast<QMouseEvent*>(e));
        return true;
    case QEvent::MouseMove:
        onMouseMove(static_cast<QMouseEvent*>(e));
        return true;
    case QEvent::MouseButtonRelease:
        onMouseUp(lbl, static_cast<QMouseEvent*>(e));
        return true;
    case QEvent::Shortcut:
        // The caption's access key.
        emit Click();
        return true;
    default:
        return false;
    }
}

// Space presses the button while held and clicks when let go; Enter clicks at once. Hosts
// hear of every key all the same.
void VistaButton::keyPressEvent(QKeyEvent* e) {
    QPointer<VistaButton> self(this);
    emit KeyDown(WindowsKeyCode(e->key()), WindowsShiftMask(e->modifiers()));
    if (self && !e->text().isEmpty())
        emit KeyPress(e->text().at(0).unicode());
    if (!self || e->isAutoRepeat() || (e->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return;
    if (!m_focusFrame) {
        m_focusFrame = true;
        update();
    }
    if (e->key() == Qt::Key_Space && isEnabled()) {
        m_spaceDown = true;
        pressFace();
    } else if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        press();
    }
}

void VistaButton::keyReleaseEvent(QKeyEvent* e) {
    QPointer<VistaButton> self(this);
    emit KeyUp(WindowsKeyCode(e->key()), WindowsShiftMask(e->modifiers()));
    if (!self || e->isAutoRepeat() || e->key() != Qt::Key_Space || !m_spaceDown)
        return;
    m_spaceDown = false;
    if (!isEnabled())
        return;
    releaseFace();
    emit Click();
}

void VistaButton::focusInEvent(QFocusEvent* e) {
    QWidget::focusInEvent(e);
    // A click gives the focus without the frame; Tab, the access keys and code show it.
    // Coming back to the window, or from a menu, leaves it as it was; a window that opens
    // with the focus here shows none until a key is pressed.
    const Qt::FocusReason reason = e->reason();
    if (reason == Qt::MouseFocusReason)
        m_focusFrame = false;
    else if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
        m_focusFrame = true;
    update();
}

void VistaButton::focusOutEvent(QFocusEvent* e) {
    QWidget::focusOutEvent(e);
    // Space let go elsewhere clicks nothing.
    if (m_spaceDown) {
        m_spaceDown = false;
        RefreshFace();
    }
    update();
}
