#include "app/Shell.h"

#include "app/APIandFunc.h"
#include "app/AppPath.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <sys/types.h>
#include <unistd.h>

namespace {

Shell::Launcher* g_launcher = nullptr;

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

// Parent and kernel-thread flag from /proc/<pid>/stat. The command name in parentheses
// may itself hold blanks and parentheses, so the fields are counted from the last ')':
// state, parent, group, session, terminal, terminal group, flags.
bool readStat(const QString& procDir, Shell::ProcessInfo& info) {
    QFile stat(procDir + QLatin1String("/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.read(4096);
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return false;
    const QList<QByteArray> fields = line.mid(close + 1).simplified().split(' ');
    if (fields.size() < 7)
        return false;
    bool parentOk = false, flagsOk = false;
    info.parent = fields.at(1).toLongLong(&parentOk);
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
        list << info;
    }
    std::sort(list.begin(), list.end(),
              [](const ProcessInfo& a, const ProcessInfo& b) { return a.pid < b.pid; });
    return list;
}

QList<qint64> processesToKill(const QList<ProcessInfo>& processes, const QString& imagePattern,
                              qint64 self, qint64 user) {
    if (imagePattern.isEmpty())
        return {};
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
        if (p.image.isEmpty() || !WildcardMatch(imagePattern, p.image))
            continue;
        if (p.pid == self) {
            selfMatches = true;
            continue;
        }
        if (!chosen.contains(p.pid))
            chosen << p.pid;
    }
    // This process goes last, so that every other match has been signalled first.
    if (selfMatches)
        chosen << self;
    return chosen;
}

int killProcesses(const QString& imagePattern) {
    const qint64 self = ::getpid();
    const QList<qint64> victims =
        processesToKill(runningProcesses(), imagePattern, self, ::geteuid());
    int signalled = 0;
    for (const qint64 pid : victims) {
        if (pid == self)
            std::fflush(nullptr);
        if (::kill(static_cast<pid_t>(pid), SIGKILL) == 0)
            ++signalled;
    }
    return signalled;
}

} // namespace Shell
