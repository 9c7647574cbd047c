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

// A file as the system tells it apart from every other: its device and inode.
struct FileId {
    quint64 device = 0;
    quint64 inode = 0;
    bool isValid() const { return device != 0 || inode != 0; }
    friend bool operator==(const FileId&, const FileId&) = default;
};

// The executable's identity; an invalid id when it cannot be told.
FileId fileId(const QString& path);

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
    // The executable file itself, whatever name it runs under; invalid when it cannot be
    // told (another user's process, a kernel thread).
    FileId exe;
    // When the process started, in clock ticks since boot: with the pid, it tells the
    // process apart from a later one that reuses the pid.
    quint64 startTime = 0;
};

// Every process visible in /proc, by increasing pid.
QList<ProcessInfo> runningProcesses();

// The pattern the main window's close gives taskkill to end every copy of the program.
inline const QString kOwnCopiesPattern = QStringLiteral("Vantrelic*");

// True for a pattern made only of wildcards ("*", "?*", "**"): it would match every
// process, so it is never carried out.
bool isWildcardOnly(const QString& imagePattern);

// The processes "taskkill /IM pattern" ends, in the order they are to be signalled.
// kOwnCopiesPattern (any letter case) means the other copies of this program: the user's
// processes whose executable is the same file as ownExe, whatever their names, and then
// this process itself, always. Any other pattern means the given user's own processes whose
// image name matches it (letter case ignored, '*' and '?' wildcards), the calling process
// last when it matches. Process 1, kernel threads, the processes of other users and
// patterns of wildcards only are never chosen.
QList<qint64> processesToKill(const QList<ProcessInfo>& processes, const QString& imagePattern,
                              qint64 self, qint64 user, const FileId& ownExe = {});

// Ends the processes processesToKill chooses among the running ones for this process and
// its user. The others are held by a pidfd from the moment they are checked, so that a pid
// reused meanwhile is never signalled; where the system has no pidfds, each is checked
// again right before its signal. This process, when chosen, is ended last through
// AppExit::EndProgram, which also works where a signal could not end it (as process 1).
// Returns how many were ended.
int killProcesses(const QString& imagePattern);

// Tests: which file counts as this program's executable (empty: the running one), and
// whether pidfds are used where the system has them.
void setOwnExecutable(const QString& path);
void setPidfdUsed(bool used);

} // namespace Shell
