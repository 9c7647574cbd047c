#include "app/Shell.h"

#include "app/APIandFunc.h"
#include "app/AppPath.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace {

Shell::Launcher* g_launcher = nullptr;

// Splits a command line into words; a double-quoted part may hold blanks.
QStringList splitWords(const QString& commandLine) {
    QStringList words;
    QString current;
    bool quoted = false, inWord = false;
    for (const QChar c : commandLine) {
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            inWord = true;
        } else if (c.isSpace() && !quoted) {
            if (inWord)
                words << current;
            current.clear();
            inWord = false;
        } else {
            current += c;
            inWord = true;
        }
    }
    if (inWord)
        words << current;
    return words;
}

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

} // namespace

namespace Shell {

bool SystemLauncher::run(const QString& commandLine, int showMode) {
    // There are no console windows to show or minimize here; the mode has no effect.
    Q_UNUSED(showMode);
    const QString line = commandLine.trimmed();
    if (line.isEmpty())
        return false;
    const QStringList words = splitWords(line);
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

    return QProcess::startDetached(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), line});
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

int killProcesses(const QString& imagePattern) {
    if (imagePattern.isEmpty())
        return 0;
    const pid_t self = ::getpid();
    const uid_t me = ::geteuid();
    bool killSelf = false;
    int signalled = 0;

    const QDir proc(QStringLiteral("/proc"));
    const QStringList entries = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool isPid = false;
        const long pid = entry.toLong(&isPid);
        if (!isPid || pid <= 1)
            continue;
        const QString dir = proc.filePath(entry);
        // Like taskkill for an ordinary user: only one's own processes.
        if (QFileInfo(dir).ownerId() != me)
            continue;
        const QString name = processImageName(dir);
        if (name.isEmpty() || !WildcardMatch(imagePattern, name))
            continue;
        if (pid == self) {
            killSelf = true;
            continue;
        }
        if (::kill(static_cast<pid_t>(pid), SIGKILL) == 0)
            ++signalled;
    }
    // This process goes last, so that every other match has been signalled first.
    if (killSelf && ::kill(self, SIGKILL) == 0)
        ++signalled;
    return signalled;
}

} // namespace Shell
