#pragma once

#include <QString>

// What is program-wide: the version texts built at start-up and the about window's logo
// game, which outlives the window. Windows share nothing else through here: what they
// share is handed to them by their owner.
namespace GlobalMain {

struct State {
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

// The program's title, used on message boxes that have none of their own.
inline const QString kAppTitle = QStringLiteral("Vantrelic");

} // namespace GlobalMain
