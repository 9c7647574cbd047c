#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

// What the fault tests share: the operation helper run as a child process, and reads of a
// catalogue file straight through SQLite, independent of the store under test.
namespace FaultSupport {

// How a run of vantrelic_faultop ended.
struct Outcome {
    bool crashed = false; // killed by a signal or never finished
    int exitCode = -1;    // 0 done, 1 failed with a message, 2 wrong command line
    QString output;       // "ok" or "failed: <message>"
};

QString helperPath();
// Runs one operation; fileSizeLimit < 0 runs it without a limit.
Outcome run(const QStringList& arguments, qint64 fileSizeLimit = -1);

// Rows of every table in storage order (name, text).
using Rows = QList<QPair<QString, QString>>;
using Tables = QMap<QString, Rows>;

// The result of PRAGMA quick_check ("ok" for a sound file), or the error that kept it from
// running.
QString quickCheck(const QString& path);
Tables readTables(const QString& path);
// Appends count generated entries to a table in one transaction; names are prefix + number.
void fill(const QString& path, const QString& table, int count, const QString& prefix,
          int textLength = 60);

// The text of entry i of a merged batch (vantrelic_faultop merge).
inline QString mergedText(int i) {
    return QStringLiteral("Как найти пасхалку номер ") + QString::number(i) +
           QStringLiteral(": откройте программу и нажмите три клавиши сразу.");
}

// Names of everything in a folder, hidden files included.
QStringList listing(const QString& folder);
QByteArray readBytes(const QString& path);
void writeBytes(const QString& path, const QByteArray& bytes);

} // namespace FaultSupport
