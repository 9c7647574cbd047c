#include "gui/toolkit/WindowEffects.h"

#include "base/platform/Shell.h"
#include "base/settings/INI.h"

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
