#include "gui/main/frmMain.h"

#include "gui/screenshots/ScreenshotCommands.h"

void frmMain::cmdViewScreen_Click() {
    // The last file may have gone since the entry was shown: the commands then catch up.
    if (ViewScreenshots(this, File1, selectedName(), m_screenshots) == 0)
        setScreenshotCommandsEnabled(false);
}

void frmMain::mnuScrShot_Click() {
    cmdViewScreen_Click();
}

void frmMain::mnuAddScreenShot_Click() {
    if (AttachScreenshot(this, selectedName()))
        List1_Click();
}
