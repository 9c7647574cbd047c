#include "app/APIandFunc.h"

#include "app/INI.h"
#include "app/Shell.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

std::optional<bool>& opacityOverride() {
    static std::optional<bool> value;
    return value;
}

QWidget* topLevel(QWidget* window) {
    return window ? window->window() : nullptr;
}

// Sets or clears the always-on-top hint. QWidget::setWindowFlags would re-create the native
// window and hide it on the way, which also ends a dialog's modal loop; so the flag goes to
// the widget's record and straight to its native window, which keeps showing.
void setStaysOnTop(QWidget* window, bool on) {
    QWidget* w = topLevel(window);
    if (!w)
        return;
    Qt::WindowFlags flags = w->windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, on);
    if (flags == w->windowFlags())
        return;
    w->overrideWindowFlags(flags);
    if (QWindow* handle = w->windowHandle()) {
        Qt::WindowFlags native = handle->flags();
        native.setFlag(Qt::WindowStaysOnTopHint, on);
        handle->setFlags(native);
    }
}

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

namespace WindowEffects {

bool opacityAvailable() {
    if (opacityOverride())
        return *opacityOverride();
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

void setOpacityAvailable(std::optional<bool> available) {
    opacityOverride() = available;
}

} // namespace WindowEffects

void SetTransparency(QWidget* window, int level) {
    level = std::clamp(level, 125, 255);
    QWidget* w = topLevel(window);
    if (!w || !WindowEffects::opacityAvailable())
        return;
    w->setWindowOpacity(level / 255.0);
}

void SetTopmost(QWidget* window) {
    setStaysOnTop(window, true);
}

void SetNotTopmost(QWidget* window) {
    setStaysOnTop(window, false);
}

void OpenLink(const QString& target, int showFlag, QWidget* owner) {
    // The desktop decides how the browser or mail program shows itself.
    Q_UNUSED(showFlag);
    Q_UNUSED(owner);
    Shell::launcher().open(target);
}

int TransparencyLevel() {
    const QString text = ReadIni(QStringLiteral("TraspLevel"), QStringLiteral("255"));
    // Letters in the setting would otherwise read as 0 and make the window as faint as it
    // can be; a level nobody typed should not do that.
    static const QRegularExpression leadingNumber(QStringLiteral("^\\s*[+-]?(\\d|\\.\\d)"));
    if (!leadingNumber.match(text).hasMatch())
        return 255;
    return INI::ToInt16(text);
}

void ApplyWindowSettings(QWidget* window) {
    SetTransparency(window, TransparencyLevel());
    if (INI::ToFlag(ReadIni(QStringLiteral("OnTop"), QStringLiteral("False")), false))
        SetTopmost(window);
}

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
