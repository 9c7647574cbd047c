/*
 * Lists the current entry's screenshot files and lets the user open or delete one. Form_Load fixes
 * the folder and the entry once from the shared state, and every refresh rereads the folder with
 * them, leaving nothing selected. Viewing sets ScreenShotPath in the shared state and opens the
 * viewer with this window as its ShotList. The viewer then reads the selection and the file names
 * back through ListIndex, ListCount and List.
 */
#include "gui/screenshots/frmSelectScreenShot.h"

#include "base/platform/APIandFunc.h"
#include "base/platform/GlobalMain.h"
#include "base/screenshots/ScreenshotStore.h"
#include "gui/screenshots/ScreenshotState.h"
#include "gui/screenshots/frmScreen.h"
#include "gui/toolkit/Dialogs.h"
#include "gui/toolkit/InterfaceFont.h"
#include "gui/toolkit/LanguageWindows.h"
#include "gui/toolkit/VistaButton.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>

using Dialogs::Answer;
using Dialogs::Buttons;
using Dialogs::Icon;

frmSelectScreenShot::frmSelectScreenShot(QWidget* owner, ScreenshotState& state)
    : QWidget(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), m_state(state) {
    setObjectName(QStringLiteral("frmSelectScreenShot"));
    setWindowTitle(QStringLiteral("Выберите скриншот"));
    setFixedSize(281, 321);
    setFont(InterfaceFont());

    Label1 = new QLabel(QStringLiteral("Пожалуйста выберите нужный скриншот."), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(8, 8, 265, 17);

    File1 = new QListWidget(this);
    File1->setObjectName(QStringLiteral("File1"));
    File1->setGeometry(8, 28, 265, 249);
    File1->setSelectionMode(QAbstractItemView::SingleSelection);
    // The filter lets typed characters open the selection before the list can use them for its own
    // type-ahead.
    File1->installEventFilter(this);
    connect(File1, &QListWidget::itemDoubleClicked, this, [this] { File1_DblClick(); });

    VistaButton1 = new VistaButton(this);
    VistaButton1->setObjectName(QStringLiteral("VistaButton1"));
    VistaButton1->setCaption(QStringLiteral("Просмотр"));
    VistaButton1->setGeometry(8, 288, 129, 25);
    connect(VistaButton1, &VistaButton::Click, this, [this] { VistaButton1_Click(); });

    VistaButton2 = new VistaButton(this);
    VistaButton2->setObjectName(QStringLiteral("VistaButton2"));
    VistaButton2->setCaption(QStringLiteral("Удалить"));
    VistaButton2->setGeometry(144, 288, 129, 25);
    connect(VistaButton2, &VistaButton::Click, this, [this] { VistaButton2_Click(); });
    File1->setAccessibleName(QStringLiteral("Скриншоты")); // for screen readers
}

void frmSelectScreenShot::Open(QWidget* owner, ScreenshotState& state) {
    auto* window = new frmSelectScreenShot(owner, state);
    window->setAttribute(Qt::WA_DeleteOnClose);
    // Form_Load has no failure case, so the window is shown even when no files are left for the
    // entry.
    window->Form_Load();
    ShowModal(window);
}

void frmSelectScreenShot::Form_Load() {
    File1Path = ScreenshotStore::folderPath();
    File1Entry = m_state.CurrentItemName;
    File1_Refresh();
    GlobalMain::ApplyLanguage(this);
}

void frmSelectScreenShot::File1_Refresh() {
    File1->clear();
    File1->addItems(ScreenshotStore::filesOf(File1Entry));
    File1->clearSelection();
    // Clearing both the selection and the current row means ListIndex reads -1 until the user
    // picks a row.
    File1->setCurrentRow(-1);
}

int frmSelectScreenShot::ListIndex() const {
    const QList<QListWidgetItem*> selected = File1->selectedItems();
    // The selected item decides, not the current row, because a current row can exist with nothing
    // selected.
    return selected.isEmpty() ? -1 : File1->row(selected.constFirst());
}

int frmSelectScreenShot::ListCount() const {
    return File1->count();
}

QString frmSelectScreenShot::List(int index) const {
    const QListWidgetItem* item = File1->item(index);
    // An index out of range gives an empty name.
    return item ? item->text() : QString();
}

void frmSelectScreenShot::VistaButton1_Click() {
    showSelected();
}

void frmSelectScreenShot::File1_DblClick() {
    showSelected();
}

void frmSelectScreenShot::File1_KeyPress(int) {
    showSelected();
}

void frmSelectScreenShot::showSelected() {
    ScreenshotState& state = m_state;
    const int index = ListIndex();
    // With nothing selected the path is just the folder, which the next test treats as no choice.
    state.ScreenShotPath = File1Path + (index >= 0 ? List(index) : QString());
    if (state.ScreenShotPath == File1Path)
        return;
    // Deleted outside the program since the list was read: the list catches up.
    if (!QFileInfo(state.ScreenShotPath).isFile()) {
        File1_Refresh();
        return;
    }
    // The viewer's arrows step only while FromSelectList is true. ViewScreenshots sets it before
    // opening this window; this window does not set it.
    frmScreen::Open(this, m_state, this);
}

void frmSelectScreenShot::VistaButton2_Click() {
    const int index = ListIndex();
    if (index < 0) {
        MsgBox(QStringLiteral("Пожалуйста выберите что нужно удалить!"), Icon::Exclamation,
               Buttons::Ok, QString(), this);
        return;
    }
    const QString name = List(index);
    // A file that is already gone is dropped from the list without a question.
    const QString path = File1Path + name;
    if (!QFileInfo(path).isFile()) {
        File1_Refresh();
        return;
    }
    if (MsgBox(QStringLiteral("Вы действительно хотите удалить этот скриншот?"), Icon::Question,
               Buttons::YesNo, QString(), this) != Answer::Yes)
        return;
    QString reason;
    // A failed removal is reported only while the file is still there, so a file that vanished
    // meanwhile counts as deleted. The list is reread either way.
    if (!ScreenshotStore::remove(name, &reason) && QFileInfo::exists(path))
        MsgBox(ScreenshotStore::kCannotDelete + name, Icon::Exclamation, Buttons::Ok, QString(),
               this);
    File1_Refresh();
}

bool frmSelectScreenShot::eventFilter(QObject* watched, QEvent* event) {
    if (watched == File1 && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Every key that types a character, Enter included, shows the selected file; the
        // arrows and the other keys without text keep moving through the list. Tab moves the
        // focus and Delete types nothing, though the system gives both a control character.
        const bool typesCharacter = !key->text().isEmpty() && key->key() != Qt::Key_Tab &&
                                    key->key() != Qt::Key_Backtab && key->key() != Qt::Key_Delete;
        if (typesCharacter) {
            // The first UTF-16 unit of the text is passed on, though showSelected does not look at
            // it.
            File1_KeyPress(key->text().at(0).unicode());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
