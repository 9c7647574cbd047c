#pragma once

#include "base/catalogue/PackedNames.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <sqlite3.h>
#include <sys/types.h>

// Reads the rowid and Name of every row of a table, in rowid order, into packed names: the
// read a category's list starts from. A long table is read in two halves at once (when the
// process may run on more than one processor), the upper one by a helper thread on a
// read-only connection of its own, while the caller's connection holds its read lock
// throughout, so that no commit can come between the two halves. (In WAL mode readers do not
// hold writers off; such a file is read by the caller alone.) The helper opens the file by
// its path, and its half counts only when the file at the path is still the one the caller's
// connection has open (device and inode); otherwise, or when the helper fails, the caller
// reads that half itself. Throws CatalogueError on a failed read.
namespace NameScan {

struct Source {
    sqlite3* db = nullptr; // the caller's connection, used on this thread only
    QString path;          // the file as the connection was opened on it
    dev_t device = 0;      // the file the connection has open; 0 when not known, and
    ino_t inode = 0;       // the table is then read by the caller alone
    QByteArray quoted;     // the table name, quoted, as checked against the categories
    // Whether a long table is read in halves: when there are processors for two threads (-1),
    // never (0), always (1).
    int helper = -1;
};

PackedNames read(const Source& source);

// Rows below this are read by the caller alone.
inline constexpr sqlite3_int64 kHelperRows = 40000;

// Reads split in two halves, and upper halves that the helper's read supplied (rather than
// the caller reading them again): tests see that the two-thread path ran.
extern std::atomic<int> g_halvedReads;
extern std::atomic<int> g_helperHalves;
// Called on the caller's thread when both halves have been read, while its read lock still
// holds: a test tries to commit there.
extern std::function<void()> g_betweenHalves;

} // namespace NameScan
