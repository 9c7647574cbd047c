/*
 * Shows the credits as a full-screen roll that scrolls upward and loops while music plays. The
 * hidden text box holds the credits; on first show the label receives that text, is sized to its
 * wrapped height and sits in a frame that a timer moves up by a fixed step in twips. A click or a
 * key closes the window, and the unload step stops the timer and the music. The label draws its
 * text into a cached picture once, so moving the frame does not lay the text out again.
 */
#include "gui/windows/frmTitles.h"

#include "base/platform/APIandFunc.h"
#include "gui/toolkit/WindowEffects.h"
#include "music/ModulePlayer.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTimer>

#include <climits>
#include <cmath>

namespace {

// Painting and measuring share these flags, so the height reserved for the label matches what is
// drawn.
constexpr int kTextFlags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;

int toPixels(int twips) {
    return Twips::pxFloor(twips);
}

} // namespace

// ---- the label ----

CastLabel::CastLabel(QWidget* parent) : QLabel(parent) {}

// Without turning CR LF into LF, each line end could be drawn as two breaks, which would leave the
// measured height and the picture out of step.
QString CastLabel::shownText() const {
    // Line ends as the text box keeps them; one break each on screen.
    QString t = text();
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return t;
}

// The rectangle is made tall enough that nothing is clipped, so the result is the full height the
// text needs at this width.
int CastLabel::textHeight(int width) const {
    return fontMetrics()
        .boundingRect(QRect(0, 0, width, INT_MAX / 2), kTextFlags, shownText())
        .height();
}

void CastLabel::paintEvent(QPaintEvent*) {
    const qreal ratio = devicePixelRatioF();
    // The picture is redrawn only when the label's size or text has changed. Moving the frame
    // changes neither, so scrolling just copies the cached pixmap.
    if (m_face.isNull() || m_face.deviceIndependentSize().toSize() != size() ||
        m_faceText != text()) {
        // The pixmap is sized in device pixels and tagged with the ratio, which keeps the text
        // sharp on high-density screens.
        m_face = QPixmap(size() * ratio);
        m_face.setDevicePixelRatio(ratio);
        m_face.fill(palette().color(QPalette::Window));
        QPainter p(&m_face);
        p.setFont(font());
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(rect(), kTextFlags, shownText());
        m_faceText = text();
        ++m_layouts;
    }
    QPainter p(this);
    p.drawPixmap(0, 0, m_face);
}

// ---- the window ----

QString frmTitles::creditsText() {
    const QStringList lines = {
        QStringLiteral("Команда Vantrelic представляет"),
        QString(),
        QString(),
        QStringLiteral("Автор - Кузьма Яйцеведов"),
        QString(),
        QStringLiteral("Программисты:"),
        QStringLiteral("Скорлупкин"),
        QStringLiteral("Желток"),
        QStringLiteral("Белок"),
        QStringLiteral("Крашенка"),
        QString(),
        QStringLiteral("Люди которые внесли свой вклад в развитие программы:"),
        QStringLiteral("Пасхальный_Кролик"),
        QStringLiteral("Шоколадка"),
        QStringLiteral("Зайчонок"),
        QStringLiteral("Бит-Яйцо"),
        QStringLiteral("Глазунья"),
        QStringLiteral("Омлетик"),
        QStringLiteral("Перепёлка"),
        QStringLiteral("Кулич"),
        QStringLiteral("Гнездо"),
        QStringLiteral("Пиксель"),
        QStringLiteral("Скворец"),
        QString(),
        QString(),
        QStringLiteral("Особые благодарности:"),
        QStringLiteral("Всем, кто присылал пасхалки"),
        QStringLiteral("Тестерам с форума"),
        QStringLiteral("Нашим мамам за терпение"),
        QStringLiteral("Тебе, раз ты дочитал до сюда"),
        QString(),
        QStringLiteral("Полезные сайты:"),
        QStringLiteral("vantrelic.example.org"),
        QStringLiteral("forum.vantrelic.example.org"),
        QStringLiteral("eggs.example.net"),
        QStringLiteral("secrets.example.com"),
        QStringLiteral("games.example.net"),
        QStringLiteral("soft.example.org"),
        QStringLiteral("partner.example.net"),
        QString(),
        QStringLiteral("Если кто то помогавший здесь не описан - обращайтесь ICQ: "),
        QStringLiteral("100200301"),
    };
    // Every line, the last one included, gets CR LF, so the text ends with a line break. The empty
    // entries become blank lines between groups.
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

frmTitles::frmTitles(QWidget* owner) : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("frmTitles"));
    // Closing deletes the window, so the destructor runs right after closeEvent. The m_unloaded
    // guard keeps the unload step from running twice.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("О программе"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setFocusPolicy(Qt::StrongFocus);

    fraCast = new QFrame(this);
    fraCast->setObjectName(QStringLiteral("fraCast"));
    fraCast->setFrameShape(QFrame::NoFrame);
    fraCast->setAutoFillBackground(true);
    QPalette framePal = fraCast->palette();
    framePal.setColor(QPalette::Window, QColor(6, 0, 0));
    fraCast->setPalette(framePal);

    Text1 = new QPlainTextEdit(fraCast);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setVisible(false);
    Text1->setPlainText(creditsText());

    lblCast = new CastLabel(fraCast);
    lblCast->setObjectName(QStringLiteral("lblCast"));
    lblCast->setText(QStringLiteral("Титры"));
    lblCast->setAutoFillBackground(true);
    QPalette labelPal = lblCast->palette();
    labelPal.setColor(QPalette::Window, Qt::black);
    labelPal.setColor(QPalette::WindowText, Qt::white);
    lblCast->setPalette(labelPal);
    QFont courier;
    courier.setFamilies({QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"),
                         QStringLiteral("Nimbus Mono PS"), QStringLiteral("DejaVu Sans Mono")});
    courier.setStyleHint(QFont::TypeWriter);
    courier.setPointSize(18);
    courier.setBold(true);
    lblCast->setFont(courier);
    // The label covers the frame, so clicks on it are caught here rather than by the window's own
    // mouse handlers.
    lblCast->installEventFilter(this);
    // A screen reader reads the roll whole.
    lblCast->setAccessibleName(QStringLiteral("Титры"));
    lblCast->setAccessibleDescription(Text1->toPlainText());

    tmrCast = new QTimer(this);
    tmrCast->setObjectName(QStringLiteral("tmrCast"));
    // The timer is only set up here; it starts in Form_Load, so nothing moves before the window is
    // first shown.
    tmrCast->setInterval(10);
    connect(tmrCast, &QTimer::timeout, this, &frmTitles::tmrCast_Timer);
}

frmTitles::~frmTitles() {
    // Whatever way the window goes, the music goes with it.
    Form_Unload();
}

void frmTitles::setVisible(bool visible) {
    // m_loaded makes this run only on the first show; hiding and showing again does not restart
    // the music or the roll.
    if (visible && !m_loaded)
        Form_Load();
    QWidget::setVisible(visible);
    // Keys go to the window itself: none of its controls takes the focus.
    if (visible)
        setFocus();
}

void frmTitles::Form_Load() {
    m_loaded = true;
    Music::play(1, 0, 0);

    lblCast->move(0, 0);
    SetTopmost(this);
    // The text keeps its CR LF line ends in the box; the label shows the same text.
    QString caption = Text1->toPlainText();
    // Removing every CR before turning each LF into CR LF yields exactly one CR LF per break,
    // whatever mix of line ends the box returns.
    caption.remove(QLatin1Char('\r'));
    lblCast->setText(caption.replace(QLatin1Char('\n'), QLatin1String("\r\n")));

    // If the window has no screen yet, this fixed size is used.
    QRect screenRect(0, 0, 1024, 768);
    if (QScreen* s = screen())
        screenRect = s->geometry();
    setGeometry(screenRect);
    m_screenHeightTw = screenRect.height() * kTwipsPerPixel;

    fraCast->setGeometry(0, fraCast->y(), screenRect.width(), fraCast->height());
    // The label's width has to be set before its height can be measured, because the height
    // depends on where the text wraps.
    lblCast->setGeometry(0, 0, fraCast->width(), lblCast->textHeight(fraCast->width()));
    // The roll starts just below the bottom of the screen. Its height in twips comes from the
    // pixel height of the label.
    m_topTw = m_screenHeightTw;
    m_heightTw = lblCast->height() * kTwipsPerPixel;
    fraCast->resize(fraCast->width(), lblCast->height());
    placeCast();

    tmrCast->start();
}

void frmTitles::placeCast() {
    fraCast->move(0, toPixels(m_topTw));
}

void frmTitles::tmrCast_Timer() {
    m_topTw -= kStepTw;
    // The roll starts over once its bottom has risen more than kRestartTw above the top of the
    // screen. For example, with a screen height of H twips and a block 12000 twips tall, the top
    // drops by 7 each tick and resets after the first tick where it falls below -12200.
    if (m_topTw + m_heightTw < -kRestartTw)
        m_topTw = m_screenHeightTw;
    placeCast();
}

void frmTitles::Form_Click() {
    close();
}

void frmTitles::lblCast_Click() {
    close();
}

void frmTitles::Form_KeyPress(int KeyAscii) {
    Q_UNUSED(KeyAscii);
    close();
}

void frmTitles::Form_Unload() {
    if (m_unloaded)
        return;
    m_unloaded = true;
    tmrCast->stop();
    // Music is stopped only if Form_Load started it, so destroying a window that was never shown
    // leaves any other music playing.
    if (m_loaded)
        Music::play(0, 0, 0);
}

void frmTitles::closeEvent(QCloseEvent* event) {
    Form_Unload();
    event->accept();
}

// A click is a press and a release within the window; a release alone (the end of the
// click that opened it) is none.
void frmTitles::mousePressEvent(QMouseEvent*) {
    m_pressed = true;
}

void frmTitles::mouseReleaseEvent(QMouseEvent*) {
    if (!m_pressed)
        return;
    m_pressed = false;
    Form_Click();
}

bool frmTitles::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lblCast) {
        // A double-click counts as a press, so the second click of a double-click can still close
        // the window. Consuming these events keeps QLabel from handling them.
        if (event->type() == QEvent::MouseButtonPress ||
            event->type() == QEvent::MouseButtonDblClick) {
            m_pressed = true;
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            if (m_pressed) {
                m_pressed = false;
                lblCast_Click();
            }
            // A release with no press before it is consumed as well, and it does nothing.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frmTitles::keyPressEvent(QKeyEvent* event) {
    // Only keys that produce a character close the roll; Enter, Escape and Backspace do.
    int ascii = 0;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        ascii = 13;
        break;
    case Qt::Key_Escape:
        ascii = 27;
        break;
    case Qt::Key_Backspace:
        ascii = 8;
        break;
    case Qt::Key_Tab:
        ascii = 9;
        break;
    default:
        // Delete produces character 127 and is not counted as a key that closes. A key that
        // produces no text goes to the base class.
        if (!event->text().isEmpty() && event->text().at(0) != QChar(127))
            ascii = event->text().at(0).unicode();
        break;
    }
    if (ascii != 0)
        Form_KeyPress(ascii);
    else
        QWidget::keyPressEvent(event);
}
