#include "base/platform/AppPath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace {
QString& overridePath() {
    static QString path;
    return path;
}

std::function<bool(const QString&)>& writableTest() {
    static std::function<bool(const QString&)> test;
    return test;
}

// A file an installed copy ships for the first start (the sample language file, the starter
// catalogue): beside the executable, or in the shared data folder of the prefix
// (<prefix>/bin/vantrelic, <prefix>/share/vantrelic/<name>).
QString sampleFile(const QString& programFolder, const QString& name) {
    const QDir dir(programFolder);
    for (const QString& path : {name, QStringLiteral("../share/vantrelic/") + name}) {
        const QFileInfo sample(dir.filePath(path));
        if (sample.isFile())
            return sample.filePath();
    }
    return {};
}

// Copies the shipped file into the data folder unless a file of that name is there already.
// QFile::copy writes a temporary file and moves it in without replacing anything, so a copy
// cut short leaves nothing behind and an existing file is never overwritten. Each sample is
// optional: a copy that fails leaves the first start as it is without it.
void copySample(const QString& programFolder, const QDir& data, const QString& name) {
    const QString target = data.filePath(name);
    const QString sample = sampleFile(programFolder, name);
    if (sample.isEmpty() || QFileInfo::exists(target) || QFileInfo(target).isSymLink())
        return;
    if (QFile::copy(sample, target))
        QFile::setPermissions(target, QFile::permissions(target) | QFile::WriteOwner);
}
} // namespace

namespace AppPath {

QString get() {
    if (!overridePath().isEmpty())
        return overridePath();
    return QCoreApplication::applicationDirPath();
}

void set(const QString& folder) {
    overridePath() = folder.isEmpty() ? QString() : QDir::cleanPath(folder);
}

QString file(const QString& relative) {
    return get() + QLatin1Char('/') + relative;
}

QString userDataFolder() {
    // A relative value is invalid by the base-directory rules and is ignored.
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(base + QStringLiteral("/Vantrelic"));
}

bool isWritable(const QString& folder) {
    if (writableTest())
        return writableTest()(folder);
    // Creating a file needs both write and search permission on the folder; a read-only
    // mount answers no here even for root.
    return ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}

void setWritableTest(std::function<bool(const QString&)> test) {
    writableTest() = std::move(test);
}

bool choose(const QString& programFolder) {
    const QString own = QDir::cleanPath(programFolder);
    if (QFileInfo(own).fileName() != QLatin1String("bin") && isWritable(own)) {
        set(own);
        return true;
    }

    const QString data = userDataFolder();
    if (!QDir().mkpath(data) || !QFileInfo(data).isDir())
        return false;
    set(data);

    // The first start is the one that finds no catalogue yet. The catalogue comes last, so
    // a start that could not copy it finds this one's language file kept and tries again.
    const QDir dataDir(data);
    const QString catalogue = dataDir.filePath(QStringLiteral("Vantrelic.dat"));
    if (!QFileInfo::exists(catalogue) && !QFileInfo(catalogue).isSymLink()) {
        copySample(own, dataDir, QStringLiteral("Language.ini"));
        copySample(own, dataDir, QStringLiteral("Vantrelic.dat"));
    }
    return true;
}

} // namespace AppPath
