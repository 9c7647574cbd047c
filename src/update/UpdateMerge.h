#pragma once

#include "catalogue/CurrentCategory.h"

#include <QString>
#include <QStringList>

#include <functional>

// Taking a server's entries into the current category: which names are new, and appending
// the fetched records, all of them in one transaction.
namespace UpdateMerge {

// The listed names the category does not hold in any letter case, in list order (the
// category's contains(), for a whole list at once).
QStringList newNames(const QStringList& listed, const CurrentCategory& category);

// The ordinary files of the scratch folder (hidden ones too: a name may begin with a
// point), in alphabetical order with letter case ignored.
QStringList scratchFiles(const QString& folder);

// Deletes the files of the folder, then the folder itself; sub-folders are not entered, and
// a folder that still holds anything stays. Errors are ignored.
void removeScratchFolder(const QString& folder);

// What came of a merge.
struct Outcome {
    int asked = 0;        // new names the user agreed to fetch
    int added = 0;        // entries appended
    int notFetched = 0;   // records the server did not deliver
    int refused = 0;      // delivered but not an entry (empty text, a name the category has)
    int unsafe = 0;       // names of the list that could not be taken at all
    int notSaved = 0;     // of notFetched, those that arrived but could not be saved
    QString saveError;    // the system's reason for the first of them
    CategoryResult store; // the append itself; when it failed nothing was added
};

// Appends the records of `files` (scratch file names, in the order to append) that are among
// `wanted`, reading each from `folder`. Texts are Windows-1251. Every entry goes in with one
// appendMany(): the category gets all of them or, when the store fails, none. taking(name)
// is called for each record as it is read.
Outcome merge(CurrentCategory& category, const QString& folder, const QStringList& files,
              const QStringList& wanted, const std::function<void(const QString&)>& taking = {});

// The box that reports a merge that did not bring everything: how many entries were added and
// how many were not, and why.
QString partialMessage(const Outcome& outcome);

} // namespace UpdateMerge
