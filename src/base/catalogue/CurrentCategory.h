#pragma once

#include "base/catalogue/CatalogueStore.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class CatalogueCheck;
class CategoryListModel;

// True when some item equals the name with letter case ignored (upper-cased by the locale's
// rules, Cyrillic too). Nothing is trimmed: blanks around a name count.
bool ExistsInList(const QString& name, const CategoryListModel& list);
bool ExistsInList(const QString& name, const QStringList& list);

// What an operation on the current category came to. A refused or failed operation changes
// nothing; description is the Russian text to show the user.
struct CategoryResult {
    enum class Status {
        Ok,
        EmptyField,  // name or text empty
        Duplicate,   // the category already holds the name (letter case ignored)
        NotFound,    // the row is gone (deleted by another window or program)
        StoreFailed, // the store refused the write, or the file could not be read or written
    };
    Status status = Status::Ok;
    QString description;
    // The stored row of an added, renamed or moved entry (in the target table for a move).
    qint64 row = -1;
    // For appendMany: the position in the batch of the entry that was refused, if known.
    int index = -1;

    bool ok() const { return status == Status::Ok; }
    explicit operator bool() const { return ok(); }
};

// The category the main window shows: its table, the catalogue handle and current cursor,
// and the list of its names with their rows. Every window that changes the category goes
// through the operations here; listeners learn what changed from the signals and update
// what they show. No widgets: the rules are tested on this object alone.
//
// Rows are the stored rows (rowids) the list carries. An operation on a row the list does
// not carry is refused as NotFound: only entries the user can see are ever changed.
class CurrentCategory : public QObject {
    Q_OBJECT

public:
    explicit CurrentCategory(QObject* parent = nullptr);
    ~CurrentCategory() override;

    // The table name of the category; "" before the first load.
    QString table() const { return m_table; }
    // The names with their rows, as the main list shows them.
    CategoryListModel* list() const { return m_list; }

    // The handle and the current cursor of the category (MainDb, MainRs). A load leaves the
    // read cursor past its last row, view() puts it on the shown entry, remove() leaves it on
    // no row and move() on the moved row in the target table.
    CatalogueHandle MainDb;
    EntryCursor MainRs;

    // Reads the category's names from the catalogue file of the application folder,
    // replacing the list; emits reloaded(). When the file cannot be opened or the table read,
    // the list stays empty, loadFailed() is emitted and the failure returned.
    CategoryResult load(const QString& table);
    // Loads the current table again.
    CategoryResult reload();

    // The entry view's lookup: MainRs is put on the row and the row's text read into text.
    // NotFound when the row is gone (MainRs is then released).
    CategoryResult view(qint64 row, QString* text);

    // Adds an entry at the end of the table and as the last item of the list, unsorted, as
    // typed; emits entryAdded().
    CategoryResult add(const QString& name, const QString& text);
    // Replaces name and text of the row. Another entry's name is allowed. The list is not
    // touched: the caller reloads when it is ready (the edit window after its confirmation).
    CategoryResult rename(qint64 row, const QString& name, const QString& text);
    // Deletes the row; emits entryRemoved().
    CategoryResult remove(qint64 row);
    // Moves the row to another category in one transaction, stored there as name and text;
    // emits entryRemoved(). The target is not tested for the name.
    CategoryResult move(qint64 row, const QString& targetTable, const QString& name,
                        const QString& text);
    // Appends entries in one transaction (the update merge), each checked like add() (against
    // the list and the batch before it); each takes its sorted place in the list; emits
    // entriesAdded() once, also for an empty batch. All or nothing: a refused entry stores
    // none.
    CategoryResult appendMany(const QList<NewEntry>& entries);
    // The same for entries that come in batches (next() as for AppendEntryBatches), so that
    // a large merge holds one batch at a time; index counts over all batches.
    CategoryResult appendBatches(const std::function<bool(QList<NewEntry>& batch)>& next);

    // Whether the category already holds the name, letter case ignored (ExistsInList).
    bool contains(const QString& name) const;

    // Starts checking the whole catalogue file in the background, once in the object's life.
    // When the file is found damaged, fileDamaged() is emitted once and every later write
    // (add, rename, remove, move, appendMany) is refused as StoreFailed: nothing more is
    // written into a damaged file in this run.
    void checkFileInBackground();
    // Refuses every later write, with the reason as the failure's description.
    void refuseWrites(const QString& reason);
    // The background check, when started: for tests.
    const CatalogueCheck* fileCheck() const { return m_check.get(); }

signals:
    // The list was filled anew (a load or a reload).
    void reloaded();
    // Loading failed; the list is empty.
    void loadFailed(const QString& description);
    // add() put a new last item at listRow.
    void entryAdded(int listRow);
    // appendMany() sorted count new items into the list.
    void entriesAdded(int count);
    // The item at listRow is gone (remove() or move()).
    void entryRemoved(int listRow);
    // The background check found the catalogue file damaged; writes are refused from now on.
    void fileDamaged(const QString& description);
    // After every committed write: the rows of the table that were stored, replaced or
    // deleted (a move reports both tables).
    void entriesWritten(const QString& table, const QList<qint64>& rows);

private:
    // Puts the cursor on the row when the list carries it and it still holds the listed
    // entry; otherwise releases the cursor and returns false.
    bool locate(const CatalogueHandle& db, qint64 row, EntryCursor& cursor) const;
    // Opens MainDb afresh with MainRs on the row, for delete and move; the failure to report
    // when the store fails or the row no longer holds the listed entry.
    std::optional<CategoryResult> openMainAt(qint64 row);

    // The failure for a write when writes are refused; lets a running check of the file go.
    std::optional<CategoryResult> beforeWrite();

    CategoryListModel* m_list = nullptr;
    QString m_table;
    QString m_writesRefused;
    std::unique_ptr<CatalogueCheck> m_check;
};
