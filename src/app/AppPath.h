#pragma once

#include <QString>

// The program keeps every file it uses beside its executable. Tests point this at a
// temporary folder of their own so that nothing they do touches another run.
namespace AppPath {

// The application folder, without a trailing separator.
QString get();
// Overrides the folder (tests); an empty path goes back to the executable's folder.
void set(const QString& folder);
// The application folder joined with a relative name ("Vantrelic.dat", "ScreenShots/x.jpg").
QString file(const QString& relative);

} // namespace AppPath
