#pragma once

// The inner parts of the catalogue store that its tests reach directly: SQLite errors in the
// user's words, the prepared statements of a connection, and the fault points.

#include "base/catalogue/CatalogueStore.h"

#include <QByteArray>
#include <QString>

#include <sqlite3.h>

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace catalogue_detail {

// The error for a failed SQLite call with result code rc: what happened in Russian, in words
// a user can act on, followed by SQLite's own text in brackets for diagnosis. file names the
// catalogue; when empty, the database's own file is named.
CatalogueError sqliteError(sqlite3* db, int rc, const QString& file = QString());
CatalogueError sqliteError(int rc, const QString& sqliteText, const QString& file);
// The error for a category that could not be held in memory: reported like a damaged file,
// which is what makes a table ask for more than the machine has.
CatalogueError outOfMemoryError(const QString& file);

// A prepared statement for the length of one use. Either borrowed from a connection's cache
// (reset when the use ends, so that no read lock outlives it, and given back) or prepared for
// this use alone (finalized when it ends).
class Statement {
public:
    Statement(sqlite3* db, sqlite3_stmt* stmt, bool* borrowed)
        : m_db(db), m_stmt(stmt), m_borrowed(borrowed) {}
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bind(int index, const QString& text);
    void bind(int index, sqlite3_int64 value);
    // True while there is a row; throws on an error.
    bool step();
    void run() {
        while (step()) {
        }
    }
    // Ready to run again, keeping the bindings.
    void reset() { sqlite3_reset(m_stmt); }
    sqlite3_int64 int64(int col) const { return sqlite3_column_int64(m_stmt, col); }
    bool isText(int col) const { return sqlite3_column_type(m_stmt, col) == SQLITE_TEXT; }
    const unsigned char* textBytes(int col) const { return sqlite3_column_text(m_stmt, col); }
    std::size_t size(int col) const { return std::size_t(sqlite3_column_bytes(m_stmt, col)); }
    QString text(int col) const {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, col));
        return QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, col));
    }

private:
    void check(int rc) const;
    sqlite3* m_db;
    sqlite3_stmt* m_stmt;
    bool* m_borrowed; // the cache's flag for this statement; null when it is ours alone
};

// The prepared statements of one connection, by SQL text. A statement is lent to one user at
// a time: a second user of the same SQL while the first still holds it gets a statement of
// its own, so neither resets or rebinds the other's.
class StatementCache {
public:
    StatementCache() = default;
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;
    ~StatementCache() { clear(); }

    Statement borrow(sqlite3* db, const QByteArray& sql);
    // Finalizes every statement; none may be borrowed.
    void clear();

private:
    struct Entry {
        sqlite3_stmt* stmt = nullptr;
        bool borrowed = false;
    };
    // Node-based, so a borrowed entry's flag stays where it is while others are added.
    std::unordered_map<std::string, Entry> m_entries;
};

// Named points in the store's work (inside its transactions, while a new catalogue is being
// built) where a test may make it fail with any exception. While an injection lives, the
// store calls it at each point; it throws to fail there.
class FaultInjection {
public:
    explicit FaultInjection(std::function<void(std::string_view point)> inject);
    ~FaultInjection();
    FaultInjection(const FaultInjection&) = delete;
    FaultInjection& operator=(const FaultInjection&) = delete;

private:
    std::function<void(std::string_view)> m_previous;
};

void faultPoint(std::string_view point);

} // namespace catalogue_detail
