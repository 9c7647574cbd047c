#pragma once

#include <QString>

#include <functional>

// The program keeps every file it uses in one folder, the application path: beside its
// executable when that folder is its own (a portable folder, build/ of a checkout), or the
// user's data folder when the program is an installed copy. Tests point it at a temporary
// folder of their own so that nothing they do touches another run.
namespace AppPath {

// The application folder, without a trailing separator.
QString get();
// Overrides the folder (tests); an empty path goes back to the executable's folder.
void set(const QString& folder);
// The application folder joined with a relative name ("Vantrelic.dat", "ScreenShots/x.jpg").
QString file(const QString& relative);

// Where an installed copy keeps its files: $XDG_DATA_HOME/Vantrelic, or
// ~/.local/share/Vantrelic when that variable is unset, empty or not an absolute path.
QString userDataFolder();

// Whether the program may create files in the folder. Tests answer it themselves: the
// system's answer does not depend on permissions for root.
bool isWritable(const QString& folder);
// Replaces the question (tests). An empty function asks the system again.
void setWritableTest(std::function<bool(const QString&)> test);

// Decides the application folder once at start-up for a program in programFolder. The
// folder itself serves when it is writable and is not a `bin` folder (an installed copy:
// /usr/bin, /opt/x/bin, ~/bin hold programs, never their data); otherwise the user's data
// folder serves, created here. At the first start in the data folder (no Vantrelic.dat yet)
// the sample Language.ini and the starter catalogue Vantrelic.dat of the installed copy are
// copied in, so that the first start finds a catalogue; neither ever replaces a file the
// data folder holds. A portable folder gets neither: it starts as it always has. Returns
// false, and leaves the application folder as it was, when the data folder cannot be
// created; telling the user is the caller's part.
bool choose(const QString& programFolder);

} // namespace AppPath
