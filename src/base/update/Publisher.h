#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

// Turns a catalogue into an update server's folder, so that any web server serving static
// files is an update server:
//   <out>/vt_upd/<Table>/spisok.txt   the names, Windows-1251, CR LF between them
//   <out>/vt_upd/<Table>/base/<name>  each entry's text, Windows-1251
// Each table's folder is written beside its place and swapped in whole, so a server never
// serves half of it. Entries the client could not take (a name that cannot be a file name,
// or name or text that Windows-1251 cannot hold) are left out and reported.
namespace Publisher {

struct Skipped {
    QString table;
    QString name;
    QString reason;
};

struct Result {
    bool ok = true;
    bool unknownTable = false;  // a named table is none of the nine; nothing was written
    QString error;              // what failed, when !ok
    QMap<QString, int> entries; // published entries per table
    QList<Skipped> skipped;
};

// done of total rows of the table read so far.
using Progress = std::function<void(const QString& table, qint64 done, qint64 total)>;

// Publishes the named tables, or all nine when none is named. Stops at the first table that
// cannot be written; the tables published before it stay published, that one keeps its
// previous folder.
Result publish(const QString& cataloguePath, const QString& outDir, const QStringList& tables,
               const Progress& progress = {});

} // namespace Publisher
