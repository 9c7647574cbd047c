#include "app/AppPath.h"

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

// The sample language file of an installed copy: beside the executable, or in the shared
// data folder of the prefix (<prefix>/bin/vantrelic, <prefix>/share/vantrelic/Language.ini).
QString sampleLanguageFile(const QString& programFolder) {
    const QDir dir(programFolder);
    for (const QString& name :
         {QStringLiteral("Language.ini"), QStringLiteral("../share/vantrelic/Language.ini")}) {
        const QFileInfo sample(dir.filePath(name));
        if (sample.isFile())
            return sample.filePath();
    }
    return {};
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

    // The first start is the one that finds no catalogue yet.
    const QDir dataDir(data);
    const QString language = dataDir.filePath(QStringLiteral("Language.ini"));
    if (!QFileInfo::exists(dataDir.filePath(QStringLiteral("Vantrelic.dat"))) &&
        !QFileInfo::exists(language)) {
        const QString sample = sampleLanguageFile(own);
        // The sample is optional: a copy that fails leaves the program in its own language.
        if (!sample.isEmpty() && QFile::copy(sample, language))
            QFile::setPermissions(language, QFile::permissions(language) | QFile::WriteOwner);
    }
    return true;
}

} // namespace AppPath
