#pragma once

#include "catalogue/CatalogueStore.h"

#include <QList>
#include <QObject>
#include <QString>

class CategoryListModel;

// One entry to store: its name and its text.
struct NewEntry {
    QString name;
    QString text;
};

// What an operation on the current category came to. A refused or failed operation changes
// nothing; description is the Russian text to show the user.
struct CategoryResult {
    enum class Status {
        Ok,
        EmptyField,  // name or text empty
        NameTooLong, // more than 50 characters
        Duplicate,   // the category already holds the name (letter case ignored)
        NotFound,    // the row is gone (deleted by another window or program)
        StoreFailed, // the file could not be read or written
    };
    Status status = Status::Ok;
    QString description;
    // The stored row of an added, renamed or moved entry (in the target table for a move).
    qint64 row = -1;

    bool ok() const { return status == Status::Ok; }
    explicit operator bool() const { return ok(); }
};

// The category the main window shows: its table, the catalogue handle and current cursor,
// and the list of its names with their rows. Every window that changes the category goes
// through the operations here; listeners learn what changed from the signals and update
// what they show. No widgets: the rules are tested on this object alone.
class CurrentCategory : public QObject {
    Q_OBJECT

public:
    explicit CurrentCategory(QObject* parent = nullptr);
    ~CurrentCategory() override;

    // The table name of the category (CurrentTable); "" before the first load.
    QString table() const;
    // The names with their rows, as the main list shows them.
    CategoryListModel* list() const { return m_list; }

    // The handle and the current cursor of the category (MainDb, MainRs).
    CatalogueHandle MainDb;
    EntryCursor MainRs;

    // Reads the category's names from the catalogue file of the application folder, replacing
    // the list; emits reloaded(). A failure to open or read leaves an empty list and is
    // returned (the caller decides whether the program can go on).
    CategoryResult load(const QString& table);
    // Loads the current table again.
    CategoryResult reload();

    // The text of the entry stored in the row; NotFound when the row is gone.
    CategoryResult text(qint64 row, QString* text);

    // Adds an entry at the end of the table and the end of the list; emits entryAdded().
    CategoryResult add(const QString& name, const QString& text);
    // Replaces name and text of the row; the category is then loaded again (reloaded()).
    CategoryResult rename(qint64 row, const QString& name, const QString& text);
    // Deletes the row; emits entryRemoved().
    CategoryResult remove(qint64 row);
    // Moves the row to another category in one transaction; emits entryRemoved().
    CategoryResult move(qint64 row, const QString& targetTable);
    // Appends entries in one transaction (the update merge), each checked like add();
    // emits entriesAdded() once. All or nothing: a refused entry stores none.
    CategoryResult appendMany(const QList<NewEntry>& entries);

    // Whether the category already holds the name, letter case ignored (ExistsInList).
    bool contains(const QString& name) const;

signals:
    // The list was filled anew (a load, a reload, a rename).
    void reloaded();
    // Rows of the list were added at [firstListRow, firstListRow + count).
    void entriesAdded(int firstListRow, int count);
    // The list row listRow (the entry of the stored row) is gone.
    void entryRemoved(int listRow);

private:
    CategoryListModel* m_list = nullptr;
    QString m_table;
};
