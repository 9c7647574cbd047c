#include "screenshots/ScreenshotStore.h"

#include "app/APIandFunc.h"
#include "app/AppPath.h"
#include "app/SaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace ScreenshotStore {

QString folderPath() {
    return AppPath::file(QStringLiteral("ScreenShots/"));
}

QString pathOf(const QString& fileName) {
    return folderPath() + fileName;
}

QStringList filesOf(const QString& entryName) {
    return MatchingFiles(folderPath(), entryName + QLatin1Char('*'));
}

bool hasScreenshots(const QString& entryName) {
    return FileExists(folderPath() + entryName + QLatin1Char('*'));
}

QString extensionOf(const QString& sourcePath) {
    return sourcePath.right(3);
}

QString firstFileName(const QString& entryName, const QString& extension) {
    return entryName + QLatin1Char('.') + extension;
}

QString prefixedFileName(const QString& entryName, const QString& prefix,
                         const QString& extension) {
    return entryName + QLatin1Char('_') + prefix + QLatin1Char('.') + extension;
}

bool isUsableFileName(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

bool isPicture(const QString& path) {
    QImageReader reader(path);
    return !reader.read().isNull();
}

bool copyInto(const QString& sourcePath, const QString& fileName, QString* error) {
    auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (!isUsableFileName(fileName))
        return fail(fileName);

    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly))
        return fail(sourcePath + QStringLiteral(": ") + source.errorString());
    const QByteArray bytes = source.readAll();
    if (source.error() != QFileDevice::NoError)
        return fail(sourcePath + QStringLiteral(": ") + source.errorString());
    source.close();

    if (!QDir().mkpath(folderPath()))
        return fail(folderPath());

    const QString target = pathOf(fileName);
    QString reason;
    if (!SaveFile::replace(target, bytes, &reason))
        return fail(target + QStringLiteral(": ") + reason);
    return true;
}

bool remove(const QString& fileName, QString* error) {
    QFile file(pathOf(fileName));
    if (!isUsableFileName(fileName) || !file.remove()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace ScreenshotStore
