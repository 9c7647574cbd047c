#pragma once

#include "support/RecordingLauncher.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <utility>

// Undoes one process-wide override when it goes out of scope, however the test ends.
class Restore {
public:
    explicit Restore(std::function<void()> undo) : m_undo(std::move(undo)) {}
    ~Restore() {
        if (m_undo)
            m_undo();
    }
    Restore(const Restore&) = delete;
    Restore& operator=(const Restore&) = delete;

private:
    std::function<void()> m_undo;
};

// One test's world without windows: a fresh application folder, fresh shared state, a
// recording launcher and a recorded "end the program". Each override is undone by a member
// of its own, so nothing a test sets outlives it, even when the test fails half-way.
class BaseTestEnv {
public:
    BaseTestEnv();
    BaseTestEnv(const BaseTestEnv&) = delete;
    BaseTestEnv& operator=(const BaseTestEnv&) = delete;

    QString dir() const { return m_dir.path(); }
    QString path(const QString& relative) const;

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
    Restore m_appPath;
    Restore m_globalState;
    Restore m_launcher;
    Restore m_exitAction;
};

// Windows-1251 conversions for building expected bytes.
QByteArray toAnsi(const QString& text);
QString fromAnsi(const QByteArray& bytes);
