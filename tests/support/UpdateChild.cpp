#include "support/UpdateChild.h"

#include "base/platform/Shell.h"
#include "gui/toolkit/Dialogs.h"

#include <QComboBox>
#include <QCoreApplication>

UpdateChild::UpdateChild() {
    // Yes to "Новых записей N, обновить?", OK to the result, No to reading what's new.
    dialogs.answers = {Dialogs::Answer::Yes, Dialogs::Answer::Ok, Dialogs::Answer::No};
    Dialogs::setService(&dialogs);
    Shell::setLauncher(&launcher);
}

CategoryResult UpdateChild::open(const QString& table, const QString& server) {
    const CategoryResult loaded = category.load(table);
    if (!loaded)
        return loaded;
    w = new frmUpdate(nullptr, category);
    w->show();
    w->cmbServer->setEditText(server);
    QCoreApplication::processEvents();
    return loaded;
}
