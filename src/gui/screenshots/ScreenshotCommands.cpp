/*
 * Holds the two screenshot commands behind the main window's buttons. AttachScreenshot takes one
 * picture through a chain of checks, each of which ends the command with a box or quietly on a
 * cancel, and only after all of them copies the file into the store. ViewScreenshots lists what
 * the store holds for an entry and hands the shared ScreenshotState to either the single viewer or
 * the manager window.
 */
#include "gui/screenshots/ScreenshotCommands.h"

#include "base/platform/APIandFunc.h"
#include "base/platform/GlobalMain.h"
#include "base/screenshots/ScreenshotStore.h"
#include "gui/screenshots/ScreenshotState.h"
#include "gui/screenshots/frmScreen.h"
#include "gui/screenshots/frmSelectScreenShot.h"
#include "gui/toolkit/Dialogs.h"
#include "gui/toolkit/clsCommonDialog.h"

#include <QFileInfo>
#include <QListWidget>

using Dialogs::Buttons;
using Dialogs::Icon;

namespace {

// Every refusal in this file is an exclamation box with an empty title and only an OK button.
void refuse(QWidget* owner, const QString& text) {
    MsgBox(text, Icon::Exclamation, Buttons::Ok, QString(), owner);
}

} // namespace

bool AttachScreenshot(QWidget* owner, const QString& entryName) {
    // With no entry selected there is nothing to attach to, and no box appears.
    if (entryName.isEmpty())
        return false;
    // Names like "a/b" or ".." would put the copy somewhere else than the folder.
    if (!ScreenshotStore::isUsableFileName(entryName)) {
        refuse(owner, ScreenshotStore::kBadEntryName);
        return false;
    }

    // The dialog is shared, so its title, filter and owner are set again on every call instead of
    // being left over from the last user.
    clsCommonDialog& dialog = CommonDialog();
    dialog.setDialogTitle(QStringLiteral("Добавление скриншота для записи ") + entryName);
    dialog.setFilter(QStringLiteral("Изображения *.jpg *.gif *.bmp|*.jpg;*.gif;*.bmp|"));
    dialog.setHWnd(owner);
    try {
        dialog.ShowOpen();
    } catch (const CommonDialogError&) {
        // Another user of the shared dialog may have left CancelError on: still a cancel.
        return false;
    }
    // Zero means no file was chosen this time.
    if (dialog.APIReturn() == 0)
        return false;

    const QString source = dialog.FileName();
    const QString extension = ScreenshotStore::extensionOf(source);
    // The open dialog accepts typed names, so the choice may be anything.
    if (!QFileInfo(source).isFile()) {
        refuse(owner, ScreenshotStore::kSourceMissing + source);
        return false;
    }
    // The extension becomes part of the stored name, so it must pass the same rule as the entry
    // name.
    if (!ScreenshotStore::isUsableFileName(extension)) {
        refuse(owner, ScreenshotStore::kBadExtension + source);
        return false;
    }
    switch (ScreenshotStore::readPicture(source)) {
    case ScreenshotStore::Picture::Readable:
        break;
    case ScreenshotStore::Picture::NotAPicture:
        refuse(owner, ScreenshotStore::kNotAPicture + source);
        return false;
    case ScreenshotStore::Picture::TooLarge:
        refuse(owner, ScreenshotStore::kTooLarge + source);
        return false;
    }

    // The plain name is tried first. A prefix is asked for only when that file already exists, and
    // an empty answer drops the command.
    QString fileName = ScreenshotStore::firstFileName(entryName, extension);
    if (ScreenshotStore::contains(fileName)) {
        const QString prefix =
            InputBox(ScreenshotStore::kPrefixPrompt, GlobalMain::kAppTitle, QString(), owner);
        if (prefix.isEmpty())
            return false;
        if (prefix.contains(QLatin1Char('/')) || prefix.contains(QChar(0))) {
            refuse(owner, ScreenshotStore::kBadPrefix);
            return false;
        }
        fileName = ScreenshotStore::prefixedFileName(entryName, prefix, extension);
    }

    QString reason;
    if (!ScreenshotStore::copyInto(source, fileName, &reason)) {
        refuse(owner, ScreenshotStore::kCopyFailed + reason);
        return false;
    }
    return true;
}

// With exactly one file the viewer opens on its path and FromSelectList is cleared, so its arrow
// keys do nothing. With two or more the manager opens, and any viewer it starts can step through
// its list.
int ViewScreenshots(QWidget* owner, QListWidget* fileList, const QString& entryName,
                    ScreenshotState& state) {
    const QStringList files = ScreenshotStore::filesOf(entryName);
    if (fileList) {
        fileList->clear();
        fileList->addItems(files);
    }
    const int n = int(files.size());
    if (n == 0)
        return 0;
    if (n < 2) {
        state.FromSelectList = false;
        state.ScreenShotPath = ScreenshotStore::pathOf(files.constFirst());
        frmScreen::Open(owner, state);
    } else {
        state.FromSelectList = true;
        frmSelectScreenShot::Open(owner, state);
    }
    return n;
}
