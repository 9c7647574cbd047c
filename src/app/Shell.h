#pragma once

#include <QString>
#include <QStringList>

// Stands in for the Windows command shell and the shell's "open" verb. One launcher serves
// the whole program; tests install a recording one.
namespace Shell {

// Window modes a command may be started in, as the callers have always passed them.
enum ShowMode {
    Hide = 0,
    NormalFocus = 1,
    MinimizedFocus = 2,
    MaximizedFocus = 3,
    NormalNoFocus = 4,
    MinimizedNoFocus = 6,
};

class Launcher {
public:
    virtual ~Launcher() = default;
    // Starts a command line and never waits for it. "taskkill /F /IM pattern" ends the
    // matching processes, "explorer path" opens the folder in the desktop's file manager,
    // anything else runs through /bin/sh -c. False when the command could not be started.
    virtual bool run(const QString& commandLine, int showMode) = 0;
    // Opens a web address, a mailto: link or a file with the desktop's handler.
    virtual bool open(const QString& target) = 0;
};

// The launcher that really starts things.
class SystemLauncher : public Launcher {
public:
    bool run(const QString& commandLine, int showMode) override;
    bool open(const QString& target) override;
};

// The program's launcher; setLauncher(nullptr) goes back to the system one.
Launcher& launcher();
void setLauncher(Launcher* l);

// Ends every process whose executable name matches the pattern (letter case ignored,
// '*' and '?' wildcards), the calling process included when it matches. Returns how many
// processes were signalled.
int killProcesses(const QString& imagePattern);

} // namespace Shell
