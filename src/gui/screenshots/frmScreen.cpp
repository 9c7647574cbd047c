/*
 * Shows one screenshot in a frameless window that is sized to the picture and centred. Open builds
 * the window and calls Form_Load, which checks and reads the file before changing the window, so a
 * failure deletes it unseen; only then is it shown modally. When a ShotList is given, Form_Load
 * takes the starting and last index from it. The arrow keys then go through stepTo, which reads
 * the next file by name from that list and resizes and recentres the window. Space, Escape or a
 * left click on the picture closes it; the click arrives through an event filter on the label.
 */
#include "gui/screenshots/frmScreen.h"

#include "base/platform/APIandFunc.h"
#include "base/platform/GlobalMain.h"
#include "base/platform/KeyCodes.h"
#include "base/screenshots/ScreenshotStore.h"
#include "base/settings/INI.h"
#include "gui/screenshots/ScreenshotState.h"
#include "gui/toolkit/Dialogs.h"
#include "gui/toolkit/WindowEffects.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <QtMath>

using Dialogs::Buttons;
using Dialogs::Icon;

namespace {

// Reads the picture of a file, or says in a box over owner why it cannot be shown.
QImage readOrComplain(const QString& path, QWidget* owner) {
    // Stays null on any failure, so after the box callers only need to test isNull.
    QImage picture;
    switch (ScreenshotStore::readPicture(path, &picture)) {
    case ScreenshotStore::Picture::Readable:
        break;
    case ScreenshotStore::Picture::NotAPicture:
        MsgBox(ScreenshotStore::kCannotShow + path, Icon::Exclamation, Buttons::Ok, QString(),
               owner);
        break;
    case ScreenshotStore::Picture::TooLarge:
        MsgBox(ScreenshotStore::kTooLarge + path, Icon::Exclamation, Buttons::Ok, QString(), owner);
        break;
    }
    return picture;
}

} // namespace

frmScreen::frmScreen(QWidget* owner, ScreenshotState& state, const ShotList* shots)
    : QWidget(owner, Qt::Dialog), m_state(state), m_shots(shots) {
    setObjectName(QStringLiteral("frmScreen"));
    setFocusPolicy(Qt::StrongFocus);
    resize(320, 240);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFocusPolicy(Qt::NoFocus);
    Image1->setAccessibleName(QStringLiteral("Скриншот"));
    Image1->move(0, 0);
    Image1->installEventFilter(this);
}

void frmScreen::Open(QWidget* owner, ScreenshotState& state, const ShotList* shots) {
    auto* window = new frmScreen(owner, state, shots);
    window->setAttribute(Qt::WA_DeleteOnClose);
    // The window was never shown, so it is deleted directly instead of through close.
    if (!window->Form_Load()) {
        delete window;
        return;
    }
    ShowModal(window);
}

bool frmScreen::Form_Load() {
    const ScreenshotState& state = m_state;
    const ShotList* list = manager();
    // When opened from the manager, the selected row and the list's last index bound the stepping;
    // with three files, m_lastShot is 2.
    if (state.FromSelectList && list) {
        m_shotIndex = qint16(list->ListIndex());
        m_lastShot = qint16(list->ListCount() - 1);
    }
    // The path names one file; characters like "*" in it are part of the name.
    if (!QFileInfo(state.ScreenShotPath).isFile())
        return false;
    // The picture is read before the window changes, so that a file holding no picture we
    // can read ends in a message rather than an empty window without a title bar.
    const QImage picture = readOrComplain(state.ScreenShotPath, parentWidget());
    if (picture.isNull())
        return false;

    HideTitleBar(this);
    // The outer size is measured before and after the caption is set. The difference is kept and
    // added to the picture size whenever the window is fitted to it.
    const QSize before = frameGeometry().size();
    const QString prefix = ReadIni(QStringLiteral("Lang"), QString()) == QStringLiteral("падонак")
                               ? QStringLiteral("Малюног к ")
                               : QStringLiteral("Скриншот к ");
    setWindowTitle(prefix + state.CurrentItemName);
    const QSize after = frameGeometry().size();
    m_extraWidth = after.width() - before.width();
    m_extraHeight = after.height() - before.height();

    showPicture(picture, state.ScreenShotPath);
    setOuterSize(Image1->width() + m_extraWidth, Image1->height() + m_extraHeight);
    Image1->move(0, 0);

    // Centres the outer rectangle on the whole screen; for example, a 660-pixel-wide window on a
    // 1920-pixel screen starts at x 630.
    const QRect screenRect = screen()->geometry();
    const QRect outer = frameGeometry();
    moveOuterTo(screenRect.x() + (screenRect.width() - outer.width()) / 2,
                screenRect.y() + (screenRect.height() - outer.height()) / 2);

    GetSettingScreen();
    return true;
}

void frmScreen::GetSettingScreen() {
    ApplyWindowSettings(this);
}

void frmScreen::HideTitleBar(QWidget* form) {
    const QRect outer = form->frameGeometry();
    const bool wasVisible = form->isVisible();
    form->setProperty("Tag", form->windowTitle());
    form->setWindowTitle(QString());
    form->setWindowFlags(form->windowFlags() | Qt::FramelessWindowHint);
    // Without a frame the window's own rectangle is its outer one: it stays where it was.
    form->setGeometry(outer);
    if (wasVisible)
        form->show();
    form->update();
}

void frmScreen::showPicture(const QImage& picture, const QString& file) {
    Image1->setPixmap(QPixmap::fromImage(picture));
    Image1->resize(picture.size());
    m_shownFile = file;
}

// The frame thickness is the outer size minus the client size; for example, an outer width of 656
// with a 16-pixel frame gives a client width of 640.
void frmScreen::setOuterSize(int width, int height) {
    const QSize frame = frameGeometry().size() - size();
    resize(width - frame.width(), height - frame.height());
}

void frmScreen::moveOuterTo(int left, int top) {
    // A window's position is that of its outer rectangle.
    move(left, top);
}

bool frmScreen::Form_KeyDown(int KeyCode, int) {
    switch (KeyCode) {
    // The codes are Windows virtual keys from WindowsKeyCode. Space and Escape close, right and
    // down step forward, left and up step back. The arrows are taken even outside the manager, so
    // they never reach the base class.
    case 32:
    case 27:
        close();
        return true;
    case 39:
    case 40:
        if (m_state.FromSelectList)
            ShowNextShot();
        return true;
    case 37:
    case 38:
        if (m_state.FromSelectList)
            ShowPrevShot();
        return true;
    default:
        return false;
    }
}

void frmScreen::Image1_Click() {
    close();
}

void frmScreen::ShowNextShot() {
    // Stepping past the last shot wraps to the first: with m_lastShot 2, index 2 goes to 0.
    int index = m_shotIndex + 1;
    if (index > m_lastShot)
        index = 0;
    stepTo(index);
}

void frmScreen::ShowPrevShot() {
    // Stepping back from the first shot wraps to the last; an empty list gives a last index of -1,
    // which is held at 0.
    int index = m_shotIndex == 0 ? m_lastShot : m_shotIndex - 1;
    if (index < 0)
        index = 0;
    stepTo(index);
}

void frmScreen::stepTo(int index) {
    const ShotList* list = manager();
    if (!list)
        return;
    m_shotIndex = qint16(index);
    // The list holds bare file names, which are joined here to the store's folder.
    const QString file = ScreenshotStore::folderPath() + list->List(index);
    // Gone, unreadable or too large: say so and keep the picture shown; the next step moves
    // on.
    const QImage picture = readOrComplain(file, this);
    if (picture.isNull())
        return;
    showPicture(picture, file);
    setOuterSize(Image1->width() + m_extraWidth, Image1->height() + m_extraHeight);

    const QRect screenRect = screen()->geometry();
    const QRect outer = frameGeometry();
    // The halves are taken in floating point and then rounded to whole pixels.
    const double top = screenRect.height() / 2.0 - (outer.height() + m_extraHeight) / 2.0;
    const double left = screenRect.width() / 2.0 - (outer.width() + m_extraWidth) / 2.0;
    moveOuterTo(screenRect.x() + qRound(left), screenRect.y() + qRound(top));
}

void frmScreen::keyPressEvent(QKeyEvent* event) {
    if (!Form_KeyDown(WindowsKeyCode(event->key()), WindowsShiftMask(event->modifiers())))
        QWidget::keyPressEvent(event);
}

void frmScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Every key is the window's own: it takes the focus as it appears.
    activateWindow();
    setFocus(Qt::ActiveWindowFocusReason);
}

bool frmScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Image1 && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Only a left release inside the label closes the window, so pressing and dragging off the
        // picture keeps it open.
        if (mouse->button() == Qt::LeftButton &&
            Image1->rect().contains(mouse->position().toPoint())) {
            Image1_Click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
