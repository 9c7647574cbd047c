#pragma once

#include "base/catalogue/CurrentCategory.h"

#include <QString>
#include <QStringList>

#include <functional>

// Taking a server's entries into the current category: which names are new, the scratch
// folder the records are fetched into, and appending the fetched records, all of them in one
// transaction.
namespace UpdateMerge {

// What one check may take from a server, whatever its list says: generous for a real server
// (its records are a few kilobytes), a bound for one that would fill the disk.
inline constexpr int kMaxNamesPerCheck = 200000;
inline constexpr qint64 kMaxBytesPerCheck = qint64(2) * 1024 * 1024 * 1024;
// Room left free on the disk whatever a check fetches.
inline constexpr qint64 kDiskReserve = 64 * 1024 * 1024;
// A check starts only when its budget holds all its records at their largest, or this much.
inline constexpr qint64 kMinimumBudget = 64 * 1024 * 1024;
// Entries the merge holds in memory at a time, and their text's bytes (UTF-16) at most.
inline constexpr int kBatchEntries = 256;
inline constexpr qint64 kBatchBytes = 8 * 1024 * 1024;

// The bytes the user may still write in the folder; -1 when the system cannot say.
qint64 freeSpace(const QString& folder);
// Replaces the system's answer (tests); an empty function asks the system again.
void setFreeSpaceTest(std::function<qint64(const QString&)> test);
// The bytes of records one check may fetch with freeBytes available: each byte fetched is
// kept in the scratch folder and then in the catalogue, where Cyrillic takes two bytes in
// UTF-8; a reserve stays free. Unknown free space (-1) leaves the cap alone.
qint64 byteBudget(qint64 freeBytes);
// What a check of that many records must be able to fetch before it starts.
qint64 neededToStart(int records);
// The box that refuses a check for want of room.
QString noRoomMessage(qint64 budget, qint64 needed);

// The listed names the category does not hold in any letter case, in list order (the
// category's contains(), for a whole list at once).
QStringList newNames(const QStringList& listed, const CurrentCategory& category);

// The ordinary files of the scratch folder (hidden ones too: a name may begin with a
// point), in alphabetical order with letter case ignored.
QStringList scratchFiles(const QString& folder);

// The scratch folder is "tmp" in the application folder, its records in "tmp/base". Only a
// folder the program made is ever written to or removed: a "tmp" that is a link, not a
// folder, or another user's is left alone and reported, and no removal follows a link.
//
// Makes tmp and tmp/base (an existing real folder of ours serves); empty when they are
// ready, otherwise the Russian reason they are not.
QString prepareScratch(const QString& appFolder);
// Takes tmp away at once: a real folder of ours is renamed aside and deleted on a thread of
// its own, so that the window does not wait and the next check may make a new one. What a
// removal cut short by the program's end left behind goes with the next. Returns the reason
// when tmp is there but left alone, empty otherwise.
QString discardScratch(const QString& appFolder);
// Waits until the removals under way have ended (tests, the benchmark).
void waitForScratchRemovals();

// What came of a merge.
struct Outcome {
    int asked = 0;        // new names the user agreed to fetch
    int added = 0;        // entries appended
    int notFetched = 0;   // records the server did not deliver
    int refused = 0;      // delivered but not an entry (empty text, a NUL in it, a name the
                          // category has)
    int unsafe = 0;       // names of the list that could not be taken at all
    int notSaved = 0;     // of notFetched, those that arrived but could not be saved
    int overBudget = 0;   // of notFetched, those past the check's budget
    QString saveError;    // the system's reason for the first of them
    CategoryResult store; // the append itself; when it failed nothing was added
};

// Appends the records of `files` (scratch file names, in the order to append) that are among
// `wanted`, reading each from `folder`. Texts are Windows-1251. The records are read a batch
// at a time (kBatchEntries, kBatchBytes) inside one transaction: the category gets all of
// them or, when the store fails, none, and memory holds one batch whatever their number.
// taking(name) is called for each record as it is read.
Outcome merge(CurrentCategory& category, const QString& folder, const QStringList& files,
              const QStringList& wanted, const std::function<void(const QString&)>& taking = {});

// The box that reports a merge that did not bring everything: how many entries were added and
// how many were not, and why.
QString partialMessage(const Outcome& outcome);

} // namespace UpdateMerge
