/*
 * Shows a start-up window that begins one pixel in size, centred on the screen, and grows by fixed
 * twip steps every 10 ms until it reaches the logo's full size, re-centring on each step. At full
 * size Timer2 starts. Its first tick, or an earlier left click on the logo, calls handOver.
 * handOver stops both timers, closes the window and emits handedOver once. Form_Load runs from
 * setVisible on the first show: it resets the size, applies the stored transparency and topmost
 * setting, then starts the growth.
 */
#include "gui/windows/frmLogo.h"

#include "base/platform/APIandFunc.h"
#include "base/settings/INI.h"
#include "gui/toolkit/Resources.h"
#include "gui/toolkit/Twips.h"
#include "gui/toolkit/WindowEffects.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

frmLogo::frmLogo(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("frmLogo"));
    initVantrelicImages();

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    // The label is full size from the start; only the window grows, so the logo is clipped to the
    // window's current size.
    Image1->setGeometry(0, 0, Twips::px(kTargetWidthTw), Twips::px(kTargetHeightTw));
    Image1->setPixmap(QPixmap(QStringLiteral(":/images/logo.png")));
    Image1->installEventFilter(this);
    Image1->setAccessibleName(QStringLiteral("Vantrelic")); // the picture, for screen readers

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Width gains 250 twips a tick and reaches 6000 in 24 ticks; height gains 150 and reaches 3000
    // in 20, after which only the width keeps growing.
    Timer1->setInterval(10);
    connect(Timer1, &QTimer::timeout, this, &frmLogo::Timer1_Timer);

    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    // Timer2 repeats, but handOver stops it at its first tick, so it works as a single 100 ms
    // pause.
    Timer2->setInterval(100);
    connect(Timer2, &QTimer::timeout, this, &frmLogo::Timer2_Timer);
}

frmLogo::~frmLogo() = default;

void frmLogo::setVisible(bool visible) {
    // Loading before the base show sizes and places the window before it first appears.
    if (visible && !m_loaded)
        Form_Load();
    QWidget::setVisible(visible);
}

void frmLogo::Form_Load() {
    m_loaded = true;
    m_widthTw = 0;
    m_heightTw = 0;
    applySize();
    GetSettingLogo();
    Timer1->start();
}

void frmLogo::GetSettingLogo() {
    SetTransparency(this, TransparencyLevel());
    // A missing OnTop key is read as "False", so the splash becomes topmost only when the setting
    // is stored as on.
    if (INI::ToFlag(ReadIni(QStringLiteral("OnTop"), QStringLiteral("False")), false))
        SetTopmost(this);
}

void frmLogo::applySize() {
    // A window cannot be mapped at no size at all; the first pixel stands in for zero.
    const int w = qMax(1, Twips::px(m_widthTw));
    const int h = qMax(1, Twips::px(m_heightTw));
    resize(w, h);
    // This fallback is used only when the window has no screen; otherwise the screen's geometry,
    // including its offset on a multi-screen desktop, is used.
    QRect screenRect(0, 0, 1024, 768);
    if (QScreen* s = screen())
        screenRect = s->geometry();
    // Centring on every resize makes the growth spread from the middle: on a 1920x1080 screen at
    // w=h=1, 1/2 is 0, so the window goes to 960,540.
    move(screenRect.x() + screenRect.width() / 2 - w / 2,
         screenRect.y() + screenRect.height() / 2 - h / 2);
}

void frmLogo::Timer1_Timer() {
    // Each step ends at the target at most, so full size is always reached exactly.
    if (m_widthTw != kTargetWidthTw)
        m_widthTw = qMin(m_widthTw + kStepWidthTw, kTargetWidthTw);
    if (m_heightTw != kTargetHeightTw)
        m_heightTw = qMin(m_heightTw + kStepHeightTw, kTargetHeightTw);
    applySize();
    // The isActive check stops each later tick from restarting the pause, which would put the
    // hand-over back 10 ms every time, since Timer1 keeps ticking at full size.
    if (m_widthTw == kTargetWidthTw && m_heightTw == kTargetHeightTw && !Timer2->isActive())
        Timer2->start();
}

void frmLogo::Timer2_Timer() {
    handOver();
}

void frmLogo::Image1_Click() {
    handOver();
}

void frmLogo::handOver() {
    // A click and the last tick may both arrive; the main window opens once.
    if (m_handedOver)
        return;
    m_handedOver = true;
    // Timer1 is still running at this point, so both timers must be stopped here.
    Timer1->stop();
    Timer2->stop();
    close();
    // Emitted after close, so the receiver finds the splash already hidden.
    emit handedOver();
}

bool frmLogo::eventFilter(QObject* watched, QEvent* event) {
    // Only a left-button release on the logo skips the wait; other events go on to the base
    // filter.
    if (watched == Image1 && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        Image1_Click();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
