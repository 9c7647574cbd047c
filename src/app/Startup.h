#pragma once

#include "ui/Resources.h"

#include <QString>

namespace GlobalMain {

// The program's start: makes sure the catalogue file exists, builds the version texts and
// shows the splash screen or the main window without waiting for it.
void Main();

} // namespace GlobalMain
