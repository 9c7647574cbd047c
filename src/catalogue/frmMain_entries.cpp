// The entry view, the search box, and the add, edit, delete and move commands of the main
// window.

#include "catalogue/frmMain.h"

#include "app/APIandFunc.h"
#include "app/AppPath.h"
#include "app/GlobalMain.h"
#include "app/INI.h"
#include "app/Links.h"
#include "catalogue/CategoryListModel.h"
#include "catalogue/frmAddNewField.h"
#include "catalogue/frmEditItem.h"
#include "screenshots/ScreenshotStore.h"
#include "ui/Dialogs.h"
#include "windows/Activation.h"
#include "windows/Form1.h"

#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

QString cataloguePath() {
    return AppPath::file(QStringLiteral("Vantrelic.dat"));
}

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
    GlobalMain::State& st = GlobalMain::state();

    // Each step is skipped on failure and the next one still runs. The old cursor goes
    // first, so that after a failed lookup delete and move find no row to act on rather
    // than the row of another entry.
    MainRs.release();
    CatalogueHandle db;
    try {
        db = OpenCatalogue(cataloguePath());
    } catch (const CatalogueError&) {
    }
    try {
        if (db.isOpen())
            MainRs = FindEntry(db, st.CurrentTable, name);
    } catch (const CatalogueError&) {
    }
    try {
        if (MainRs.isOpen() && !MainRs.atEnd()) {
            const QString text = MainRs.Field(QStringLiteral("Ref"));
            if (!text.isEmpty())
                txtText->setPlainText(text);
        }
    } catch (const CatalogueError&) {
    }

    setScreenshotCommandsEnabled(ScreenshotStore::hasScreenshots(name));

    st.CurrentItemName = name;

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
    ShowModal(new frmAddNewField(this));
}

void frmMain::mnuEditItem_Click() {
    if (selectedRow() < 0)
        return;
    auto* edit = new frmEditItem(this);
    edit->txtName->setText(selectedName());
    edit->txtText->setPlainText(txtText->toPlainText());
    ShowModal(edit);
}

namespace {

// Puts the window's cursor on the row of the selected entry, looked up afresh, so that a
// delete or a move never acts on a row the cursor was left on by something else. Reports
// and returns false when the entry cannot be found.
bool locateSelected(frmMain* w, const QString& name, const QString& failure) {
    try {
        w->MainDb = OpenCatalogue(cataloguePath());
        w->MainRs = FindEntry(w->MainDb, GlobalMain::state().CurrentTable, name);
    } catch (const CatalogueError& e) {
        w->MainRs.release();
        MsgBox(failure + QLatin1Char('\n') + e.description(), Dialogs::Icon::Exclamation,
               Dialogs::Buttons::Ok, QStringLiteral("Ошибка"), w);
        return false;
    }
    if (w->MainRs.atEnd()) {
        MsgBox(QStringLiteral("Запись ") + name +
                   QStringLiteral(" не найдена! Возможно, она уже удалена."),
               Dialogs::Icon::Exclamation, Dialogs::Buttons::Ok, QStringLiteral("Ошибка"), w);
        return false;
    }
    return true;
}

// The list without the entry that went, as after a deletion.
void dropSelectedFromList(frmMain* w, int row) {
    // Unselected first: the list view would otherwise select the next name by itself and
    // show it, and a second Delete would aim at an entry the user never chose.
    w->selectRow(-1);
    w->listModel->removeAt(row);
    w->txtSearch->setText(QString());
    w->lblCount->setText(QStringLiteral("Количество записей: ") +
                         QString::number(w->listModel->count()));
    w->txtText->setPlainText(QString());
}

} // namespace

void frmMain::mnuDeleteItem_Click() {
    const int row = selectedRow();
    if (row < 0)
        return;
    const QString name = selectedName();
    if (MsgBox(QStringLiteral("Вы действительно хотите удалить запись ") + name +
                   QStringLiteral(" ?"),
               Dialogs::Icon::Question, Dialogs::Buttons::YesNo, QStringLiteral("Vantrelic"),
               this) != Dialogs::Answer::Yes)
        return;

    const QString failure = QStringLiteral("Не удалось удалить запись!");
    if (!locateSelected(this, name, failure))
        return;
    try {
        DeleteEntry(MainRs);
    } catch (const CatalogueError& e) {
        MsgBox(failure + QLatin1Char('\n') + e.description(), Dialogs::Icon::Exclamation,
               Dialogs::Buttons::Ok, QStringLiteral("Ошибка"), this);
        return;
    }
    dropSelectedFromList(this, row);
}

void frmMain::MoveItem(const QString& text, const QString& name, const QString& targetTable) {
    const int row = selectedRow();
    if (row < 0 || name != selectedName())
        return;

    // One transaction: the entry is either in the target category and gone from this one,
    // or nothing changed. Screenshot files are keyed by the name, which stays.
    const QString failure = QStringLiteral("Не удалось перенести запись!");
    if (!locateSelected(this, name, failure))
        return;
    try {
        MainRs = MoveEntry(MainRs, targetTable, name, text);
    } catch (const CatalogueError& e) {
        MsgBox(failure + QLatin1Char('\n') + e.description(), Dialogs::Icon::Exclamation,
               Dialogs::Buttons::Ok, QStringLiteral("Ошибка"), this);
        return;
    }
    dropSelectedFromList(this, row);
}
