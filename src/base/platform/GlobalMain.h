#pragma once

#include <QString>

class QWidget;

// The program-wide state that several windows share. It lives here and nowhere else;
// windows read and write it through GlobalMain::state().
namespace GlobalMain {

struct State {
    // Table name of the current category; written only by the category selector.
    QString CurrentTable;
    // Name of the entry shown last; read by the screenshot windows.
    QString CurrentItemName;
    // The picture the viewer is to show, and whether the manager window asked for it.
    QString ScreenShotPath;
    bool FromSelectList = false;
    // "4.8" and "4.8.408", built once at start-up.
    QString AppVersion;
    QString AppVersionFull;
    // The about window's logo game: its clicks so far and those on the way back down. They
    // last for the whole run, also across closing and reopening the window.
    int AboutLogoClicks = 0;
    int AboutLogoReturns = 0;
};

State& state();
// Back to a fresh start (tests).
void reset();

inline constexpr int kVersionMajor = 4;
inline constexpr int kVersionMinor = 8;
inline constexpr int kVersionRevision = 408;

// The language routine, run at the end of a window's load and after the options dialog has
// stored a new language. It checks "Lang" (repairing it to "Русский" with a message when it
// is unusable) and, in the alternative language, gives every open window of the language
// table its texts from Language.ini. A window that does not exist yet takes its texts when
// its own load calls the routine. The built-in Russian is never written back: a window shows
// it again the next time it is created. (Defined with the windows, in LanguageWindows.cpp.)
void ApplyLanguage();
// The same, from the load of the given window: that window takes its texts even before it
// counts among the open windows, and owns the messages.
void ApplyLanguage(QWidget* loading);

// The program's title, used on message boxes that have none of their own.
inline const QString kAppTitle = QStringLiteral("Vantrelic");

} // namespace GlobalMain
