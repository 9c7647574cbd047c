#pragma once

#include "gui/toolkit/Resources.h"

#include <QString>

namespace GlobalMain {

// The program's start: makes sure the catalogue file exists, builds the version texts and
// shows the splash screen or the main window without waiting for it.
void Main();

// Opens the main window and starts its first load: at once, or when the splash hands over.
void ShowMainWindow();

// Decides the application folder for a program in programFolder before anything else runs
// (AppPath::choose). When no folder can serve, tells the user, asks for the end of the
// program and returns false.
bool ChooseAppPath(const QString& programFolder);

} // namespace GlobalMain

// Qt's own texts (standard buttons, the file dialog) in Russian whatever the system's
// locale, with Russian the default locale for the numbers and dates they show. Run once,
// before any window exists. False when Qt's Russian translations are not installed: those
// texts then stay in English.
bool LoadQtTranslations();
