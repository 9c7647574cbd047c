#pragma once

#include "support/BaseTestEnv.h"
#include "support/ScriptedService.h"

#include <QApplication>
#include <QLocale>
#include <QTranslator>

// One test's world with windows: everything BaseTestEnv gives, plus scripted dialogs. The
// dialog service, the window-opacity answer and the program's shared common dialog are put
// back when it goes out of scope.
class TestEnv : public BaseTestEnv {
public:
    TestEnv();

    Dialogs::ScriptedService dialogs;

private:
    Restore m_dialogs;
    Restore m_opacity;
    Restore m_commonDialog;
};

// Puts back what loading Qt's Russian texts changes for the whole process: the default
// locale, and the translators it installed.
struct QtTranslationsRestore {
    QLocale locale;
    ~QtTranslationsRestore() {
        QLocale::setDefault(locale);
        for (QTranslator* t : qApp->findChildren<QTranslator*>()) {
            QCoreApplication::removeTranslator(t);
            delete t;
        }
    }
};
