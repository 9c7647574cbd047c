#include "gui/main/frmMain.h"

#include "base/catalogue/CategoryListModel.h"
#include "base/catalogue/Export.h"
#include "gui/toolkit/Dialogs.h"
#include "gui/toolkit/clsCommonDialog.h"

#include <QDir>
#include <QPlainTextEdit>

namespace {

const QString kTextFilter = QStringLiteral("Текстовый файл *.txt|*.txt|");

// Asks for the file on the program's one common dialog. The chosen path with ".txt"
// appended, or an empty string when the user cancelled.
QString askExportPath(QWidget* owner, const QString& title) {
    clsCommonDialog& dialog = CommonDialog();
    dialog.setHWnd(owner);
    dialog.setFilter(kTextFilter);
    dialog.setDialogTitle(title);
    try {
        dialog.ShowSave();
    } catch (const CommonDialogError&) {
        return QString(); // another command left CancelError set: still just a cancel
    }
    // A cancel leaves FileName at the previous command's choice, so only APIReturn tells
    // whether the user chose a file this time.
    if (dialog.APIReturn() != 1 || dialog.FileName().isEmpty())
        return QString();
    return Export::targetPath(dialog.FileName());
}

// The Windows program let a failed write end in a run-time error; we say what happened
// and leave whatever file was there untouched.
void writeOrComplain(QWidget* owner, const QString& path, const QByteArray& bytes) {
    if (Export::writeFile(path, bytes))
        return;
    MsgBox(QStringLiteral("Не удалось сохранить файл!\n") + QDir::toNativeSeparators(path) +
               QStringLiteral("\nПроверьте, что папка существует и в неё можно записывать."),
           Dialogs::Icon::Exclamation, Dialogs::Buttons::Ok, QStringLiteral("Ошибка"), owner);
}

} // namespace

void frmMain::mnuSaveItem_Click() {
    const QString name = selectedName();
    const QString text = txtText->toPlainText();
    if (Export::entryIsEmpty(name, text))
        return;
    const QString path = askExportPath(this, QStringLiteral("Сохранение пасхалки"));
    if (path.isEmpty())
        return;
    writeOrComplain(this, path, Export::entryFile(name, text));
}

void frmMain::mnuSaveList_Click() {
    const QString path = askExportPath(this, QStringLiteral("Сохранение списка"));
    if (path.isEmpty())
        return;
    // The list as shown, not a fresh read of the catalogue.
    writeOrComplain(this, path, Export::listFile(listModel->names()));
}
