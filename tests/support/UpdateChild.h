#pragma once

#include "base/catalogue/CurrentCategory.h"
#include "gui/update/frmUpdate.h"
#include "support/RecordingLauncher.h"
#include "support/ScriptedService.h"

#include <QPointer>

// The update window of a child process that a test runs and watches from outside: the boxes
// are answered as a user who takes the update and does not go to read what is new, links
// are recorded instead of opened, and the server's address is typed in. The answers and the
// launcher stay in force for the rest of the process.
struct UpdateChild {
    UpdateChild();
    // Loads the table into the category and opens the window on it, shown; the load's
    // result, and no window when it failed.
    CategoryResult open(const QString& table, const QString& server);

    Dialogs::ScriptedService dialogs;
    Shell::RecordingLauncher launcher;
    CurrentCategory category;
    QPointer<frmUpdate> w;
};
