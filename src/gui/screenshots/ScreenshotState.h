#pragma once

#include <QString>

// What the main window and its screenshot windows share: the entry shown last, and the
// picture the viewer is to show. The main window owns it and hands it to the windows it
// opens; nothing else reaches it.
struct ScreenshotState {
    // Name of the entry shown last; read by the screenshot windows.
    QString CurrentItemName;
    // The picture the viewer is to show, and whether the manager window asked for it.
    QString ScreenShotPath;
    bool FromSelectList = false;
};
