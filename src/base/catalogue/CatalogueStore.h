#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <stdexcept>

// The catalogue file Vantrelic.dat: one SQLite database, nine tables of Name and Ref.
// These operations are the only way the program touches it.

// A failure of the store, carrying its description: Russian words a user can act on, and
// where SQLite failed, its own text in brackets after them.
class CatalogueError : public std::runtime_error {
public:
    // What went wrong, for callers that react to particular cases.
    enum class Kind {
        Other,
        NoCurrentRecord, // the cursor stands on no row
        RowGone,         // the row was deleted meanwhile
        NameTooLong,     // a name over NameRule::kMaxLength characters
        EmptyName,
        EmptyText,
        BadCharacter, // a control character in the name, a NUL in the text
        Busy,         // another program holds the file
        DiskFull,     // no room to write
        NoAccess,     // missing, unreadable or read-only file
        NotCatalogue  // not a catalogue, or damaged
    };

    explicit CatalogueError(const QString& description, Kind kind = Kind::Other);
    QString description() const { return m_description; }
    Kind kind() const { return m_kind; }

private:
    QString m_description;
    Kind m_kind;
};

class PackedNames;

namespace catalogue_detail {
struct Connection;
struct CursorData;
} // namespace catalogue_detail

// An open catalogue. All handles on one file share one connection, so opening another is
// cheap; the file stays open while a handle or a cursor made from it exists. Used from the
// user-interface thread only.
class CatalogueHandle {
public:
    CatalogueHandle() = default;
    bool isOpen() const { return bool(m_conn); }
    void release() {
        m_conn.reset();
        m_path.clear();
    }
    // The path the handle was opened with.
    QString path() const { return m_path; }

private:
    friend struct CatalogueAccess;
    std::shared_ptr<catalogue_detail::Connection> m_conn;
    QString m_path;
};

// A position over rows of one table: is-at-end, move first/next/last, read a column of
// the current row. An updatable cursor can also change and delete its current row.
class EntryCursor {
public:
    EntryCursor() = default;
    bool isOpen() const { return bool(m_data); }
    void release() { m_data.reset(); }

    bool atEnd() const;
    void MoveFirst(); // throws "No current record." on an empty cursor
    void MoveNext();
    void MoveLast();
    // "Name" or "Ref" of the current row; throws when the cursor stands on no row.
    QString Field(const QString& column) const;
    int RecordCount() const;
    // Every Name of a read, in its order, without walking it.
    QStringList Names() const;
    // The rowid of every row of a read or lookup cursor, in its order: beside Names(), the
    // row each name came from.
    QList<qint64> Rows() const;
    // The names and rows of a read as it holds them, shared rather than copied: a category
    // of a million names loads into its list without a string per name.
    std::shared_ptr<const PackedNames> PackedRows() const;
    // The rowid of the current row; throws when the cursor stands on no row.
    qint64 RowId() const;
    bool updatable() const;
    QString table() const;

private:
    friend struct CatalogueAccess;
    std::shared_ptr<catalogue_detail::CursorData> m_data;
};

// One entry to store: its name and its text.
struct NewEntry {
    QString name;
    QString text;
};

// Creates a new catalogue with the nine tables; never replaces an existing file.
void CreateCatalogue(const QString& path);
// Opens an existing catalogue read-write, on the connection already open on that file if
// there is one. A file that is not a catalogue, or lacks one of the nine tables, is reported
// and left untouched.
CatalogueHandle OpenCatalogue(const QString& path);
// All rows of a table in storage order, read-only, standing on the first row if any.
EntryCursor ReadCategory(const CatalogueHandle& db, const QString& table);
// The rows whose Name equals the name (letter case ignored, Cyrillic and Latin), updatable,
// standing on the first match (or at the end when none).
EntryCursor FindEntry(const CatalogueHandle& db, const QString& table, const QString& name);
// Every write (append, update, move) refuses what NameRule::entryFault refuses (a name over
// NameRule::kMaxLength characters, an empty name or text, a control character in the name, a
// NUL in the text), whatever the file's own constraints.

// Stores a new row at the end of the table; the cursor over the whole table stands on it.
EntryCursor AppendEntry(const CatalogueHandle& db, const QString& table, const QString& name,
                        const QString& text);
// Replaces Name and Ref of the cursor's current row.
void UpdateEntry(EntryCursor& cursor, const QString& name, const QString& text);
// Removes the cursor's current row; the cursor then stands on no row.
void DeleteEntry(EntryCursor& cursor);
// In one transaction: removes the cursor's current row and appends (name, text) to the
// target table. Either both happen or neither. Returns the target cursor on the new row.
EntryCursor MoveEntry(EntryCursor& source, const QString& targetTable, const QString& name,
                      const QString& text);
// The row with that rowid, updatable, standing on it (or at the end when the row is gone).
// For callers that know the exact row: two entries may share a name.
EntryCursor FindEntryAt(const CatalogueHandle& db, const QString& table, qint64 rowid);
// Stores the entries at the end of the table, in their order, in one transaction: all of
// them or, when one is refused, none. Returns the rowids of the new rows.
QList<qint64> AppendEntries(const CatalogueHandle& db, const QString& table,
                            const QList<NewEntry>& entries);
// The same for entries that come in batches: next(batch) fills the batch anew and returns
// false when there are no more. All batches go in one transaction, so only one batch is held
// at a time; an exception from next() stores none of them and reaches the caller.
QList<qint64> AppendEntryBatches(const CatalogueHandle& db, const QString& table,
                                 const std::function<bool(QList<NewEntry>& batch)>& next);
