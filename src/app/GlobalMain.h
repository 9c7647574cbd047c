#pragma once

#include <QString>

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
// stored a new language. The alternative language is not built yet: the Russian texts stay.
void ApplyLanguage();

// The program's title, used on message boxes that have none of their own.
inline const QString kAppTitle = QStringLiteral("Vantrelic");

} // namespace GlobalMain
