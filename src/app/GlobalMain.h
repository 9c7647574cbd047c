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
};

State& state();
// Back to a fresh start (tests).
void reset();

inline constexpr int kVersionMajor = 4;
inline constexpr int kVersionMinor = 8;
inline constexpr int kVersionRevision = 408;

// The program's title, used on message boxes that have none of their own.
inline const QString kAppTitle = QStringLiteral("Vantrelic");

} // namespace GlobalMain
