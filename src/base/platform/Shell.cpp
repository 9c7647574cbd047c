#include "base/platform/Shell.h"

#include "base/platform/APIandFunc.h"
#include "base/platform/AppExit.h"
#include "base/platform/AppPath.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <optional>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

Shell::Launcher* g_launcher = nullptr;
QString g_ownExecutable; // empty: the running one
bool g_pidfdUsed = true;

// "taskkill ... /IM pattern ...": the image pattern, or an empty text when there is none.
QString taskkillPattern(const QStringList& words) {
    for (qsizetype i = 1; i + 1 < words.size(); ++i) {
        if (words.at(i).compare(QLatin1String("/IM"), Qt::CaseInsensitive) == 0)
            return words.at(i + 1);
    }
    return {};
}

// The executable's file name of a process, or an empty text when it cannot be told
// (kernel threads, zombies, processes gone meanwhile).
QString processImageName(const QString& procDir) {
    QString exe = QFile::symLinkTarget(procDir + QLatin1String("/exe"));
    if (!exe.isEmpty()) {
        const QLatin1String deleted(" (deleted)");
        if (exe.endsWith(deleted))
            exe.chop(deleted.size());
        return QFileInfo(exe).fileName();
    }
    QFile cmdline(procDir + QLatin1String("/cmdline"));
    if (!cmdline.open(QIODevice::ReadOnly))
        return {};
    const QByteArray args = cmdline.read(4096);
    const QByteArray argv0 = args.left(args.indexOf('\0') < 0 ? args.size() : args.indexOf('\0'));
    if (argv0.isEmpty())
        return {};
    return QFileInfo(QString::fromLocal8Bit(argv0)).fileName();
}

// Parent, kernel-thread flag and start time from /proc/<pid>/stat. The command name in
// parentheses may itself hold blanks and parentheses, so the fields are counted from the
// last ')': state, parent, group, session, terminal, terminal group, flags, four fault
// counts, four times, priority, nice, threads, an unused field, start time.
bool readStat(const QString& procDir, Shell::ProcessInfo& info) {
    QFile stat(procDir + QLatin1String("/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.read(4096);
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return false;
    const QList<QByteArray> fields = line.mid(close + 1).simplified().split(' ');
    if (fields.size() < 20)
        return false;
    bool parentOk = false, flagsOk = false;
    info.parent = fields.at(1).toLongLong(&parentOk);
    info.startTime = fields.at(19).toULongLong();
    const qulonglong flags = fields.at(6).toULongLong(&flagsOk);
    constexpr qulonglong kKernelThreadFlag = 0x00200000; // PF_KTHREAD
    info.kernelThread = flagsOk && (flags & kKernelThreadFlag);
    return parentOk;
}

// The user a process runs as, from the real, effective and saved ids of
// /proc/<pid>/status; -1 when they differ or cannot be read.
qint64 readOwner(const QString& procDir) {
    QFile status(procDir + QLatin1String("/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray& line : lines) {
        if (!line.startsWith("Uid:"))
            continue;
        const QList<QByteArray> ids = line.mid(4).simplified().split(' ');
        if (ids.size() < 3)
            return -1;
        bool ok0 = false, ok1 = false, ok2 = false;
        const qint64 real = ids.at(0).toLongLong(&ok0);
        const qint64 effective = ids.at(1).toLongLong(&ok1);
        const qint64 saved = ids.at(2).toLongLong(&ok2);
        if (!ok0 || !ok1 || !ok2 || real != effective || real != saved)
            return -1;
        return real;
    }
    return -1;
}

// A process chosen to be ended: its pid and, where the system has them, a pidfd that keeps
// naming that very process even after it exits and its pid is reused.
struct Held {
    Shell::ProcessInfo info;
    int fd = -1;
};

int openPidfd(qint64 pid) {
#ifdef SYS_pidfd_open
    if (g_pidfdUsed)
        return int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
#endif
    errno = ENOSYS;
    return -1;
}

bool pidfdSignal(int fd, int sig) {
#ifdef SYS_pidfd_send_signal
    return ::syscall(SYS_pidfd_send_signal, fd, sig, nullptr, 0) == 0;
#else
    Q_UNUSED(fd);
    Q_UNUSED(sig);
    errno = ENOSYS;
    return false;
#endif
}

// Whether the process now at the pid is still the one the scan saw: the same start time and
// the same executable file.
bool stillTheSame(const Shell::ProcessInfo& scanned) {
    const QString dir = QStringLiteral("/proc/%1").arg(scanned.pid);
    Shell::ProcessInfo now;
    if (!readStat(dir, now) || now.startTime != scanned.startTime)
        return false;
    return !scanned.exe.isValid() || Shell::fileId(dir + QLatin1String("/exe")) == scanned.exe;
}

// Takes hold of a scanned process: opens its pidfd, then checks that the process behind it
// is the scanned one. The check reads /proc by pid, so it counts only if the pidfd's process
// is still alive afterwards (its pid cannot have been reused while it lives).
std::optional<Held> hold(const Shell::ProcessInfo& scanned) {
    Held h{scanned, openPidfd(scanned.pid)};
    if (h.fd < 0 && errno == ESRCH)
        return std::nullopt; // gone already
    const bool same = stillTheSame(scanned) && (h.fd < 0 || pidfdSignal(h.fd, 0));
    if (!same) {
        if (h.fd >= 0)
            ::close(h.fd);
        return std::nullopt;
    }
    return h;
}

bool signalHeld(const Held& h) {
    if (h.fd >= 0)
        return pidfdSignal(h.fd, SIGKILL);
    // Without a pidfd the check is repeated as late as possible; the gap left is a pid
    // reused within microseconds with the same start tick.
    return stillTheSame(h.info) && ::kill(pid_t(h.info.pid), SIGKILL) == 0;
}

} // namespace

namespace Shell {

bool SystemLauncher::run(const QString& commandLine, int showMode) {
    // There are no console windows to show or minimize here; the mode has no effect.
    Q_UNUSED(showMode);
    const QString line = commandLine.trimmed();
    if (line.isEmpty())
        return false;
    const QStringList words = QProcess::splitCommand(line);
    const QString verb = words.value(0);

    if (verb.compare(QLatin1String("taskkill"), Qt::CaseInsensitive) == 0) {
        const QString pattern = taskkillPattern(words);
        if (pattern.isEmpty())
            return false;
        killProcesses(pattern);
        return true;
    }

    if (verb.compare(QLatin1String("explorer"), Qt::CaseInsensitive) == 0) {
        // Callers append the folder unquoted, so everything after the verb is the path.
        QString path = line.mid(verb.size()).trimmed();
        if (path.size() >= 2 && path.startsWith(QLatin1Char('"')) &&
            path.endsWith(QLatin1Char('"')))
            path = path.mid(1, path.size() - 2);
        if (path.isEmpty())
            path = QDir::homePath();
        return QProcess::startDetached(QStringLiteral("xdg-open"), {path});
    }

    // As the Windows program started it: the program itself, with the words as they are.
    if (verb.isEmpty())
        return false;
    return QProcess::startDetached(verb, words.mid(1));
}

bool SystemLauncher::open(const QString& target) {
    // Web addresses, mailto: links and file paths alike; a relative path counts from the
    // program's folder when such a file is there.
    const QUrl url = QUrl::fromUserInput(target.trimmed(), AppPath::get());
    if (!url.isValid())
        return false;
    return QDesktopServices::openUrl(url);
}

Launcher& launcher() {
    static SystemLauncher system;
    return g_launcher ? *g_launcher : system;
}

void setLauncher(Launcher* l) {
    g_launcher = l;
}

QList<ProcessInfo> runningProcesses() {
    QList<ProcessInfo> list;
    const QDir proc(QStringLiteral("/proc"));
    const QStringList entries = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid)
            continue;
        const QString dir = proc.filePath(entry);
        ProcessInfo info;
        info.pid = pid;
        // A process that is gone by now, or whose table entry cannot be read, is left out.
        if (!readStat(dir, info))
            continue;
        info.owner = readOwner(dir);
        info.image = processImageName(dir);
        info.exe = fileId(dir + QLatin1String("/exe"));
        list << info;
    }
    std::sort(list.begin(), list.end(),
              [](const ProcessInfo& a, const ProcessInfo& b) { return a.pid < b.pid; });
    return list;
}

QList<qint64> processesToKill(const QList<ProcessInfo>& processes, const QString& imagePattern,
                              qint64 self, qint64 user, const FileId& ownExe) {
    if (imagePattern.isEmpty() || isWildcardOnly(imagePattern))
        return {};
    const bool copies = imagePattern.compare(kOwnCopiesPattern, Qt::CaseInsensitive) == 0;
    // Where the kernel's own threads are visible, their parent is process 2 (kthreadd),
    // which has no parent itself; that tells them apart also when no flag says so.
    const bool kthreaddListed =
        std::any_of(processes.begin(), processes.end(),
                    [](const ProcessInfo& p) { return p.pid == 2 && p.parent == 0; });
    QList<qint64> chosen;
    bool selfMatches = false;
    for (const ProcessInfo& p : processes) {
        if (p.pid <= 1 || p.kernelThread)
            continue;
        if (kthreaddListed && (p.pid == 2 || p.parent == 2))
            continue;
        // Like taskkill for an ordinary user: only one's own processes.
        if (p.owner < 0 || p.owner != user)
            continue;
        if (copies ? !ownExe.isValid() || p.exe != ownExe
                   : p.image.isEmpty() || !WildcardMatch(imagePattern, p.image))
            continue;
        if (p.pid == self) {
            selfMatches = true;
            continue;
        }
        if (!chosen.contains(p.pid))
            chosen << p.pid;
    }
    // This process goes last, so that every other match has been signalled first. Closing
    // the program through its own copies' pattern ends it under whatever name it runs.
    if (selfMatches || copies)
        chosen << self;
    return chosen;
}

int killProcesses(const QString& imagePattern) {
    const qint64 self = ::getpid();
    const FileId ownExe =
        fileId(g_ownExecutable.isEmpty() ? QStringLiteral("/proc/self/exe") : g_ownExecutable);
    const QList<ProcessInfo> table = runningProcesses();
    const QList<qint64> victims = processesToKill(table, imagePattern, self, ::geteuid(), ownExe);

    // Every other process is held and checked before any signal goes out.
    QList<Held> held;
    for (const qint64 pid : victims) {
        if (pid == self)
            continue;
        const auto scanned = std::find_if(table.begin(), table.end(),
                                          [pid](const ProcessInfo& p) { return p.pid == pid; });
        if (scanned != table.end())
            if (const std::optional<Held> h = hold(*scanned))
                held << *h;
    }
    int ended = 0;
    for (const Held& h : held) {
        if (signalHeld(h))
            ++ended;
        if (h.fd >= 0)
            ::close(h.fd);
    }
    if (victims.contains(self)) {
        ++ended;
        AppExit::EndProgram();
    }
    return ended;
}

void setOwnExecutable(const QString& path) {
    g_ownExecutable = path;
}

void setPidfdUsed(bool used) {
    g_pidfdUsed = used;
}

FileId fileId(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {quint64(st.st_dev), quint64(st.st_ino)};
}

bool isWildcardOnly(const QString& imagePattern) {
    return !imagePattern.isEmpty() &&
           std::all_of(imagePattern.begin(), imagePattern.end(),
                       [](QChar c) { return c == QLatin1Char('*') || c == QLatin1Char('?'); });
}

} // namespace Shell
