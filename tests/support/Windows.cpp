/*
 * Deletes any leftover main windows and splash screens, then flushes their deferred deletions.
 */
#include "support/Windows.h"

#include "gui/main/frmMain.h"
#include "gui/windows/frmLogo.h"

#include <QPointer>

void closeWindows() {
    // Deleting one window may already delete another; its QPointer then reads null, and deleting
    // null does nothing.
    QList<QPointer<QWidget>> windows;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<frmMain*>(w) || qobject_cast<frmLogo*>(w))
            windows << w;
    for (const QPointer<QWidget>& w : windows)
        delete w.data();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
