#include "base/platform/APIandFunc.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>

namespace {

bool isWildcard(QStringView pattern) {
    return pattern.contains(QLatin1Char('*')) || pattern.contains(QLatin1Char('?'));
}

// An ordinary file in the sense of a directory search: a regular file (or a link to one)
// whose name does not begin with a point.
bool isOrdinaryFile(const QFileInfo& info) {
    return info.isFile() && !info.fileName().startsWith(QLatin1Char('.'));
}

template <typename Visit>
void forEachMatch(const QString& folder, const QString& pattern, Visit visit) {
    if (pattern.isEmpty())
        return;
    QDirIterator it(folder.isEmpty() ? QStringLiteral(".") : folder, QDir::Files);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (isOrdinaryFile(info) && WildcardMatch(pattern, info.fileName()) && !visit(info))
            return;
    }
}

} // namespace

bool WildcardMatch(const QString& pattern, const QString& name) {
    // Whole code points, folded, so that '?' takes one character and case is ignored for
    // every alphabet.
    const QList<uint> p = pattern.toCaseFolded().toUcs4();
    const QList<uint> n = name.toCaseFolded().toUcs4();
    qsizetype pi = 0, ni = 0, starP = -1, starN = 0;
    while (ni < n.size()) {
        if (pi < p.size() && p[pi] == '*') {
            starP = pi++;
            starN = ni;
        } else if (pi < p.size() && (p[pi] == '?' || p[pi] == n[ni])) {
            ++pi;
            ++ni;
        } else if (starP >= 0) {
            pi = starP + 1;
            ni = ++starN;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == '*')
        ++pi;
    return pi == p.size();
}

QStringList MatchingFiles(const QString& folder, const QString& pattern) {
    QStringList names;
    forEachMatch(folder, pattern, [&](const QFileInfo& info) {
        names << info.fileName();
        return true;
    });
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

bool FileExists(const QString& pathPattern) {
    const qsizetype slash = pathPattern.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QString() : pathPattern.left(slash + 1);
    const QString pattern = pathPattern.mid(slash + 1);
    if (pattern.isEmpty())
        return false;
    // The common case, an exact name, needs no folder scan.
    if (!isWildcard(pattern) && isOrdinaryFile(QFileInfo(pathPattern)))
        return true;
    bool found = false;
    forEachMatch(folder, pattern, [&](const QFileInfo&) {
        found = true;
        return false;
    });
    return found;
}
