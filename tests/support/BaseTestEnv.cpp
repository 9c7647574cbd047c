/*
 * Gives each test a scratch application folder and process-wide overrides that undo themselves,
 * plus helpers that read and write files as Windows-1251 text with CR LF line ends. Each Restore
 * member holds its undo before the constructor body sets anything, and members are destroyed in
 * reverse order, so the overrides are lifted before the temporary folder is removed.
 */
#include "support/BaseTestEnv.h"

#include "base/platform/AppExit.h"
#include "base/platform/AppPath.h"
#include "base/platform/GlobalMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTest>

BaseTestEnv::BaseTestEnv()
    : m_appPath([] { AppPath::set(QString()); }), m_globalState([] { GlobalMain::reset(); }),
      m_launcher([] { Shell::setLauncher(nullptr); }),
      m_exitAction([] { AppExit::setAction({}); }) {
    // On failure QVERIFY2 returns from the constructor here, so none of the overrides below is
    // set.
    QVERIFY2(m_dir.isValid(), "no temporary folder");
    AppPath::set(m_dir.path());
    GlobalMain::reset();
    Shell::setLauncher(&launcher);
    AppExit::setAction([this](int) { ++exitRequests; });
}

QString BaseTestEnv::path(const QString& relative) const {
    return m_dir.filePath(relative);
}

void BaseTestEnv::writeAnsi(const QString& relative, const QString& text) const {
    QString crlf = text;
    // Turning CR LF into LF first keeps existing pairs from becoming CR CR LF: "a\r\nb\n" becomes
    // "a\nb\n" and then "a\r\nb\r\n".
    crlf.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    crlf.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    writeBytes(relative, toAnsi(crlf));
}

void BaseTestEnv::writeBytes(const QString& relative, const QByteArray& bytes) const {
    const QString full = path(relative);
    QDir().mkpath(QFileInfo(full).absolutePath());
    QFile f(full);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(full));
    f.write(bytes);
}

QByteArray BaseTestEnv::readBytes(const QString& relative) const {
    QFile f(path(relative));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QString BaseTestEnv::readAnsi(const QString& relative) const {
    QString text = fromAnsi(readBytes(relative));
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text;
}

QByteArray toAnsi(const QString& text) {
    QStringEncoder enc("windows-1251");
    QByteArray out = enc.encode(text);
    // Stops the run instead of letting a character with no Windows-1251 byte through, so expected
    // bytes are never silently altered.
    if (enc.hasError())
        qFatal("text not representable in windows-1251");
    return out;
}

QString fromAnsi(const QByteArray& bytes) {
    QStringDecoder dec("windows-1251");
    return dec.decode(bytes);
}
