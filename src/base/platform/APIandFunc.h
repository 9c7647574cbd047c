#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

// Window effects and small shell helpers every window uses. The window helpers need Qt
// Widgets and are built into the gui library (WindowEffects.cpp); the file functions at the
// end need only Qt Core.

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

// True when at least one ordinary file (no folder, no hidden dot-file) matches the path,
// whose last component may hold the wildcards '*' and '?'. Letter case is ignored; every
// other character, brackets included, stands for itself.
bool FileExists(const QString& pathPattern);
// The names (without folder) of the ordinary files in a folder that match a pattern by the
// same rules, sorted alphabetically with letter case ignored.
QStringList MatchingFiles(const QString& folder, const QString& pattern);
// The wildcard test alone, on one name.
bool WildcardMatch(const QString& pattern, const QString& name);
