#pragma once

#include <QString>

class QListWidget;
class QWidget;
struct ScreenshotState;

// The screenshot commands of the main window, kept apart from it so that they can run
// against any owner window.

// Asks for a picture and stores it in the ScreenShots folder under the entry's name. True
// when a file was stored; cancelling, or input that cannot be used (reported in a box),
// stores nothing.
bool AttachScreenshot(QWidget* owner, const QString& entryName);

// The view command: lists the entry's screenshot files in the hidden file list, then opens
// the viewer for a single file or the manager for several, handing them the state they
// share. Returns how many files were found; with none (deleted since the entry was shown)
// nothing opens.
int ViewScreenshots(QWidget* owner, QListWidget* fileList, const QString& entryName,
                    ScreenshotState& state);
