#pragma once

#include "gui/main/frmMain.h"
#include "support/CatalogueFixture.h"

#include <QAbstractItemModelTester>
#include <QString>

// Checks the window's list model for the whole life of the window (a tester owned by it).
void watchList(frmMain& w);

// Chooses a category the way a user does with the keyboard: opens the selector's list,
// walks to the title with the arrow keys and takes it with Enter. Taking the current title
// again reloads it.
void chooseCategory(frmMain& w, const QString& title);

// The main window over a fresh catalogue, showing "Программы": the rows go to "Programs"
// and "Games" before the window loads. A model tester watches the window's list throughout.
struct MainWindowFixture {
    explicit MainWindowFixture(const Rows& programs, const Rows& games = {});
    // Selects the listed entry of that name, as a click on it does; fails the test if it is
    // not listed.
    void select(const QString& name);
    frmMain w;
    QAbstractItemModelTester tester;
};
