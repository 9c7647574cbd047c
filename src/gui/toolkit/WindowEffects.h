#pragma once

#include <QString>
#include <optional>

class QWidget;

// The window half of the helpers every window uses: opacity, always-on-top and links (the
// file half, without widgets, is base/platform/APIandFunc.h).

// Clamps the level to 125..255 and applies it as the window's opacity where the platform
// has window opacity; elsewhere it does nothing.
void SetTransparency(QWidget* window, int level);
// Keeps the window above all others, or stops doing so.
void SetTopmost(QWidget* window);
void SetNotTopmost(QWidget* window);
// Opens a web address or mailto: link with the desktop's handler; the result is not reported.
void OpenLink(const QString& target, int showFlag, QWidget* owner);

// The opacity level a window takes from "TraspLevel": the number the text begins with,
// saturated to 16 bits; text that begins with no number counts as absent (255).
int TransparencyLevel();

// The two steps every window's own settings procedure runs at load: "TraspLevel" as the
// opacity, then "OnTop" (only ever switched on here).
void ApplyWindowSettings(QWidget* window);

namespace WindowEffects {
// Whether the platform can make windows translucent (X11: yes; offscreen: no).
bool opacityAvailable();
// Overrides the answer (tests); std::nullopt asks the platform again.
void setOpacityAvailable(std::optional<bool> available);
} // namespace WindowEffects
