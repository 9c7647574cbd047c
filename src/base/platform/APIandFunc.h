#pragma once

#include <QString>
#include <QStringList>

// Small file helpers every window uses (the window half, which needs Qt Widgets, is
// gui/toolkit/WindowEffects.h).

// True when at least one ordinary file (no folder, no hidden dot-file) matches the path,
// whose last component may hold the wildcards '*' and '?'. Letter case is ignored; every
// other character, brackets included, stands for itself.
bool FileExists(const QString& pathPattern);
// The names (without folder) of the ordinary files in a folder that match a pattern by the
// same rules, sorted alphabetically with letter case ignored.
QStringList MatchingFiles(const QString& folder, const QString& pattern);
// The wildcard test alone, on one name.
bool WildcardMatch(const QString& pattern, const QString& name);
