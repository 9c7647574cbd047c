/*
 * A Shell launcher that starts nothing: it records each command line with its show mode, and each
 * target to open.
 */
#pragma once

#include "base/platform/Shell.h"

#include <QList>
#include <QStringList>

namespace Shell {

// Records what would have been started.
class RecordingLauncher : public Launcher {
public:
    bool run(const QString& commandLine, int showMode) override {
        commands << commandLine;
        showModes << showMode;
        return result;
    }
    bool open(const QString& target) override {
        opened << target;
        return result;
    }
    QStringList commands;
    QList<int> showModes;
    QStringList opened;
    // Both calls return this; a test sets it to false to make a launch fail.
    bool result = true;
};

} // namespace Shell
