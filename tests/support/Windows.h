#pragma once

#include "support/TestEnv.h"

#include <QApplication>
#include <QList>
#include <QWidget>

// The open top-level windows of one kind.
template <class T> QList<T*> topWindows() {
    QList<T*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<T*>(w))
            found << t;
    return found;
}

// The window most recently shown modally through the test's dialogs, if it is a T.
template <class T> T* lastModal(const TestEnv& env) {
    return env.dialogs.modalWindows.isEmpty()
               ? nullptr
               : qobject_cast<T*>(env.dialogs.modalWindows.last().data());
}

// Removes every main window and splash screen a test left behind.
void closeWindows();

struct WindowsCleanup {
    ~WindowsCleanup() { closeWindows(); }
};
