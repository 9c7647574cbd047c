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
    // matching processes (see killProcesses), "explorer path" opens the folder in the
    // desktop's file manager, anything else is split into a program and its arguments as
    // QProcess::splitCommand does (blanks separate, double quotes group, backslashes are
    // ordinary) and started directly: no shell, so no wildcards and no "$" expansion.
    // False when the command could not be started.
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

// One running process, as the system's process table shows it.
struct ProcessInfo {
    qint64 pid = 0;
    qint64 parent = 0;
    // The user id, or -1 when its real, effective and saved ids differ (a set-user-id
    // program): such a process belongs to no one taskkill may end.
    qint64 owner = -1;
    // The executable's file name; empty when it cannot be told.
    QString image;
    bool kernelThread = false;
};

// Every process visible in /proc, by increasing pid.
QList<ProcessInfo> runningProcesses();

// The processes "taskkill /IM pattern" ends, in the order they are to be signalled: the
// given user's own processes whose image name matches the pattern (letter case ignored,
// '*' and '?' wildcards). Process 1, kernel threads and the processes of other users are
// never chosen, whatever the pattern; the calling process comes last when it matches.
QList<qint64> processesToKill(const QList<ProcessInfo>& processes, const QString& imagePattern,
                              qint64 self, qint64 user);

// Ends the processes processesToKill chooses among the running ones for this process and
// its user. Returns how many were signalled.
int killProcesses(const QString& imagePattern);

} // namespace Shell
