/*
 * Builds a borderless tool window that paints one pixmap from its top-left corner, with a wrapped
 * label across the bottom, and closes on a left-button release over either the window or the
 * label. showFor raises an instance already visible among the top-level widgets, or else makes a
 * new one that deletes itself on close. setVisible centres the window on its first show only. The
 * label's click is caught through eventFilter, since the label has no click handler of its own.
 */
#include "gui/windows/frmHiddenPicture.h"

#include "gui/toolkit/ClassicControls.h"
#include "gui/toolkit/InterfaceFont.h"
#include "gui/toolkit/Resources.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

using ClassicControls::px;

frmHiddenPicture::frmHiddenPicture(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("frmHiddenPicture"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("qeb"));
    setFont(InterfaceFont());
    // Sizes are in twips converted by px; the label starts at 4560 of the 6180 twips of height and
    // takes the bottom 1575.
    setFixedSize(px(2325), px(6180));
    initVantrelicImages();
    m_picture = QPixmap(QStringLiteral(":/images/hiddenpicture.jpg"));

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(0, px(4560), px(2295), px(1575));
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label1->setText(QStringLiteral(
        "Согласно правилам лицензионного соглашения, т.к. запрещается просматривать исходный "
        "код программы, то этот рисунок никто не сможет увидеть, т.к. нет документированной "
        "процедуры его вызова."));
    Label1->installEventFilter(this);
}

frmHiddenPicture::~frmHiddenPicture() = default;

// Only a visible instance counts: a hidden one still alive is passed over and a second window is
// made.
frmHiddenPicture* frmHiddenPicture::showFor(QWidget* owner) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* open = qobject_cast<frmHiddenPicture*>(w); open && open->isVisible()) {
            open->raise();
            return open;
        }
    }
    auto* picture = new frmHiddenPicture(owner);
    picture->show();
    return picture;
}

void frmHiddenPicture::setVisible(bool visible) {
    // m_loaded limits centring to the first show, so showing the window again does not pull it
    // back to the middle.
    if (visible && !m_loaded) {
        m_loaded = true;
        ClassicControls::centreOnScreen(this);
    }
    QWidget::setVisible(visible);
}

void frmHiddenPicture::Form_Click() {
    close();
}

void frmHiddenPicture::Label1_Click() {
    close();
}

// The label is a child widget, so it is painted after this and sits over the pixmap where they
// meet.
void frmHiddenPicture::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    QPainter p(this);
    p.drawPixmap(0, 0, m_picture);
}

void frmHiddenPicture::mouseReleaseEvent(QMouseEvent* event) {
    // The rect() check keeps a press dragged off the window before release from closing it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Form_Click();
}

bool frmHiddenPicture::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Label1 && event->type() == QEvent::MouseButtonRelease) {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::LeftButton && Label1->rect().contains(e->position().toPoint())) {
            Label1_Click();
            // Consuming the release keeps it from reaching the label and passing on to the
            // window's mouseReleaseEvent, which would close a second time.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
