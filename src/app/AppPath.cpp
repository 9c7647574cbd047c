#include "app/AppPath.h"

#include <QCoreApplication>
#include <QDir>

namespace {
QString& overridePath() {
    static QString path;
    return path;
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

} // namespace AppPath
