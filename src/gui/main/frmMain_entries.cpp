// The entry view, the search box, and the add, edit, delete and move commands of the main
// window.

#include "gui/main/frmMain.h"

#include "base/catalogue/CategoryListModel.h"
#include "base/catalogue/CurrentCategory.h"
#include "base/platform/APIandFunc.h"
#include "base/platform/AppPath.h"
#include "base/platform/GlobalMain.h"
#include "base/platform/Links.h"
#include "base/screenshots/ScreenshotStore.h"
#include "base/settings/INI.h"
#include "gui/entries/frmAddNewField.h"
#include "gui/entries/frmEditItem.h"
#include "gui/toolkit/Dialogs.h"
#include "gui/toolkit/WindowEffects.h"
#include "gui/windows/Activation.h"
#include "gui/windows/Form1.h"

#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

// The activation tool that "Windows 7 superbar" opens, modeless.
void showActivationTool(frmMain* owner) {
    Activation::showFor(owner);
}

// The small tool window that "tiny_panel" opens, modeless.
void showSmallToolWindow(frmMain* owner) {
    Form1::showFor(owner);
}

} // namespace

void frmMain::List1_Click() {
    // Only a selected entry is shown; a cleared selection leaves the screen as it is.
    if (selectedRow() < 0)
        return;
    const QString name = selectedName();

    // The text of the selected item's own row; when it cannot be read the text box keeps
    // what it showed and the next step still runs.
    QString text;
    if (m_category->view(selectedRowId(), &text) && !text.isEmpty())
        txtText->setPlainText(text);

    setScreenshotCommandsEnabled(ScreenshotStore::hasScreenshots(name));

    m_screenshots.CurrentItemName = name;

    if (name == QLatin1String("Google Earth"))
        lblCount->setText(QStringLiteral("Секреты Google Earth"));
    if (name == QLatin1String("Windows 7"))
        lblCount->setText(QStringLiteral("Windows 7 superbar"));
}

void frmMain::lblCount_Click() {
    const QString name = selectedName();
    if (name == QLatin1String("Google Earth"))
        OpenLink(Links::ProjectSite + QStringLiteral("/redir/google_earth.php"), 2, this);
    if (name == QLatin1String("Windows 7"))
        showActivationTool(this);
}

void frmMain::txtSearch_Change() {
    const QString text = txtSearch->text();
    if (text == QLatin1String("tiny_panel"))
        showSmallToolWindow(this);
    if (text == Links::PartnerHost) {
        MsgBox(QStringLiteral("Добро пожаловать на сайт"), Dialogs::Icon::None,
               Dialogs::Buttons::Ok, QStringLiteral("Vantrelic"), this);
        OpenLink(Links::PartnerSite, 2, this);
    }
    if (text == QStringLiteral("падонак"))
        WriteIni(QStringLiteral("Lang"), QStringLiteral("падонак"));
    SearchInList();
}

void frmMain::SearchInList() {
    // The first name in displayed order that begins with the text, letter case ignored; the
    // model answers from its sorted keys so typing stays instant on long lists.
    const int row = listModel->findFirstWithPrefix(txtSearch->text());
    if (row >= 0)
        selectRow(row);
}

void frmMain::cmdAddItem_Click() {
    ShowModal(new frmAddNewField(*m_category, this));
}

void frmMain::mnuEditItem_Click() {
    if (selectedRow() < 0)
        return;
    auto* edit = new frmEditItem(*m_category, selectedRowId(), this);
    edit->txtName->setText(selectedName());
    edit->txtText->setPlainText(txtText->toPlainText());
    ShowModal(edit);
}

namespace {

// A refusal of the store, or an entry that is gone, reported as the program's other
// commands report it; nothing changed.
void reportFailure(QWidget* owner, const QString& failure, const CategoryResult& result) {
    const QString text = result.status == CategoryResult::Status::NotFound
                             ? result.description
                             : failure + QLatin1Char('\n') + result.description;
    MsgBox(text, Dialogs::Icon::Exclamation, Dialogs::Buttons::Ok, QStringLiteral("Ошибка"), owner);
}

} // namespace

void frmMain::mnuDeleteItem_Click() {
    const int row = selectedRow();
    if (row < 0)
        return;
    const QString name = selectedName();
    const qint64 rowId = selectedRowId();
    if (MsgBox(QStringLiteral("Вы действительно хотите удалить запись ") + name +
                   QStringLiteral(" ?"),
               Dialogs::Icon::Question, Dialogs::Buttons::YesNo, QStringLiteral("Vantrelic"),
               this) != Dialogs::Answer::Yes)
        return;

    // The very row the user confirmed, even where another entry shares its name.
    if (const CategoryResult r = m_category->remove(rowId); !r)
        reportFailure(this, QStringLiteral("Не удалось удалить запись!"), r);
}

void frmMain::MoveItem(const QString& text, const QString& name, const QString& targetTable) {
    const int row = selectedRow();
    if (row < 0 || name != selectedName())
        return;

    // Screenshot files are keyed by the name, which stays.
    if (const CategoryResult r = m_category->move(selectedRowId(), targetTable, name, text); !r)
        reportFailure(this, QStringLiteral("Не удалось перенести запись!"), r);
}
