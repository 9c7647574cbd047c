#pragma once

#include "app/Shell.h"
#include "ui/Dialogs.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// One test's world: a fresh application folder, scripted dialogs, a recording launcher and
// a recorded "end the program". Everything is put back when it goes out of scope.
class TestEnv {
public:
    TestEnv();
    ~TestEnv();
    TestEnv(const TestEnv&) = delete;
    TestEnv& operator=(const TestEnv&) = delete;

    QString dir() const { return m_dir.path(); }
    QString path(const QString& relative) const;

    Dialogs::ScriptedService dialogs;
    Shell::RecordingLauncher launcher;
    int exitRequests = 0;

    // Files as the Windows program wrote them: Windows-1251 text, "\n" turned into CR LF.
    void writeAnsi(const QString& relative, const QString& text) const;
    void writeBytes(const QString& relative, const QByteArray& bytes) const;
    QByteArray readBytes(const QString& relative) const;
    // Windows-1251 text of a file, CR LF turned back into "\n".
    QString readAnsi(const QString& relative) const;

private:
    QTemporaryDir m_dir;
};

// Windows-1251 conversions for building expected bytes.
QByteArray toAnsi(const QString& text);
QString fromAnsi(const QByteArray& bytes);
