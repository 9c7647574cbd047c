/*
 * Keeps an SQLite FTS5 index file beside a catalogue database in step with the catalogue's tables,
 * and answers searches from it. Each indexed catalogue row has one docs row (category index,
 * catalogue rowid and a hash of its Name and Ref), and that row's id is also the rowid of its
 * entries row in the FTS5 table. syncTable walks a whole table in batches and merges it against
 * docs. updateRows applies a known list of changed rows. The meta table's 'mark' holds a
 * CatalogueMark key only while the index is known to agree with the catalogue, and is emptied
 * otherwise. Every result code passes through check(), which sets m_damaged on corruption codes.
 */
#include "base/search/FullTextIndex.h"

#include "base/catalogue/Categories.h"
#include "base/search/SearchTokenizer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <sqlite3.h>

#include <climits>
#include <vector>

namespace {

// Names and texts of this program's index, in this layout; anything else at the index's path
// is made anew.
const char* const kFormat = "Vantrelic full-text index 1";
// Rows read from the catalogue and written to the index in one transaction: small enough that
// a batch takes milliseconds, so searches and the program's own writes get their turn.
constexpr int kBatch = 1000;

// A name weighs this many texts in the ranking.
constexpr double kNameWeight = 10.0;

// The table's position in kCategories is what docs.cat stores; an unknown table gives -1, which
// syncTable and updateRows refuse and entryCount counts as zero rows.
int categoryIndex(const QString& table) {
    const Category* c = categoryByTable(table);
    return c ? int(c - kCategories.data()) : -1;
}

// The stored hash lets syncTable skip rows whose name and text are unchanged. The extra 0xFF step
// between the two parts keeps their boundary in the input, so "ab"+"c" and "a"+"bc" are hashed as
// different byte sequences.
quint64 hashOf(const QByteArray& name, const QByteArray& text) {
    // FNV-1a over name, a separator and text: stable from run to run and release to release.
    quint64 h = 1469598103934665603ULL;
    auto add = [&h](const QByteArray& bytes) {
        for (const char c : bytes) {
            h ^= static_cast<unsigned char>(c);
            h *= 1099511628211ULL;
        }
    };
    add(name);
    h ^= 0xFF;
    h *= 1099511628211ULL;
    add(text);
    return h;
}

// The byte count is taken after the text pointer, so it measures that same UTF-8 text; a NULL
// column gives an empty array.
QByteArray columnBytes(sqlite3_stmt* st, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
    return text ? QByteArray(text, sqlite3_column_bytes(st, column)) : QByteArray();
}

// Table names cannot be bound as parameters, so they are pasted into SQL as quoted identifiers
// with inner quotes doubled: my"t becomes "my""t".
QByteArray quoted(const QString& table) {
    return '"' + table.toUtf8().replace('"', "\"\"") + '"';
}

// A statement finalized on every way out.
class Statement {
public:
    // A failed prepare leaves the handle null and the object false, so callers test it before use;
    // finalizing a null handle is a no-op in SQLite.
    Statement(sqlite3* db, const QByteArray& sql) {
        if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &m_st, nullptr) != SQLITE_OK)
            m_st = nullptr;
    }
    ~Statement() { sqlite3_finalize(m_st); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    sqlite3_stmt* get() const { return m_st; }
    explicit operator bool() const { return m_st != nullptr; }

private:
    sqlite3_stmt* m_st = nullptr;
};

// Most significant byte first: bytes 01 02 03 04 give 0x01020304.
quint32 bigEndian(const unsigned char* p) {
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

// The terms of a query: words, "phrases" and prefixes, each as an FTS5 string, so that no
// part of what was typed is FTS5 syntax. Terms without a single word are left out.
QString matchExpression(sqlite3* db, const QString& query) {
    QStringList parts;
    // Only terms that the program's tokenizer turns into at least one token are kept, so FTS5
    // never sees an empty string. Inner quotes are doubled (a"b becomes "a""b"), and a prefix term
    // gets " *" after the closing quote.
    auto addTerm = [&](QString text, bool prefix) {
        if (SearchTokenizer::tokenize(db, text, prefix).empty())
            return;
        text.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        parts << QLatin1Char('"') + text + QLatin1Char('"') +
                     (prefix ? QStringLiteral(" *") : QString());
    };
    const qsizetype n = query.size();
    qsizetype i = 0;
    // Spaces separate terms. A quote opens a phrase that runs to the next quote, and stars right
    // after it make the phrase a prefix. Anything else is a word up to a space or quote. Example:
    // "red car"* blue gives "red car" * "blue".
    while (i < n) {
        if (query.at(i).isSpace()) {
            ++i;
            continue;
        }
        if (query.at(i) == QLatin1Char('"')) {
            // An unclosed quote takes the rest of the query as the phrase; i then passes n and the
            // scan ends.
            qsizetype close = query.indexOf(QLatin1Char('"'), i + 1);
            if (close < 0)
                close = n;
            const QString phrase = query.mid(i + 1, close - i - 1);
            i = close + 1;
            bool prefix = false;
            while (i < n && query.at(i) == QLatin1Char('*')) {
                prefix = true;
                ++i;
            }
            addTerm(phrase, prefix);
            continue;
        }
        const qsizetype start = i;
        while (i < n && !query.at(i).isSpace() && query.at(i) != QLatin1Char('"'))
            ++i;
        QString word = query.mid(start, i - start);
        bool prefix = false;
        // Every trailing star is dropped and makes the word a prefix: comp** searches for "comp"
        // *.
        while (word.endsWith(QLatin1Char('*'))) {
            word.chop(1);
            prefix = true;
        }
        addTerm(word, prefix);
    }
    // FTS5 reads space-separated terms as all required. An empty result makes search return
    // nothing.
    return parts.join(QLatin1Char(' '));
}

} // namespace

// Counter, pages, schema and size joined by slashes, for example 41/12/3/49152. An inexact mark
// gives the empty key, which updateRows never treats as agreement.
QString CatalogueMark::key() const {
    if (!exact)
        return QString();
    return QStringLiteral("%1/%2/%3/%4").arg(counter).arg(pages).arg(schema).arg(size);
}

// Reads the 100-byte SQLite file header; a missing file or a foreign header returns the mark as
// default-constructed. The fields are read big-endian at their offsets in the SQLite file format.
CatalogueMark CatalogueMark::read(const QString& cataloguePath) {
    CatalogueMark mark;
    QFile file(cataloguePath);
    if (!file.open(QIODevice::ReadOnly))
        return mark;
    const QByteArray header = file.read(100);
    if (header.size() < 100 || !header.startsWith(QByteArrayLiteral("SQLite format 3")))
        return mark;
    const auto* h = reinterpret_cast<const unsigned char*>(header.constData());
    mark.counter = bigEndian(h + 24);
    mark.pages = bigEndian(h + 28);
    mark.schema = bigEndian(h + 40);
    mark.size = file.size();
    // Versions 1/1: a rollback journal, which counts every committed write in the header. A
    // journal beside the file is a write under way or one that a crash left to be rolled
    // back: the header may then show what is not committed.
    const QFileInfo journal(cataloguePath + QStringLiteral("-journal"));
    // In WAL mode, commits go to the -wal file before they reach the main file's header, so only
    // rollback-journal mode with no pending journal is taken as exact.
    mark.exact = h[18] == 1 && h[19] == 1 && !(journal.exists() && journal.size() > 0);
    return mark;
}

// data/base.db gives data/base.idx; completeBaseName drops only the last suffix, so a.b.db gives
// a.b.idx.
QString FullTextIndex::pathFor(const QString& cataloguePath) {
    const QFileInfo info(cataloguePath);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".idx"));
}

// An index that fails to open or is not in this layout is deleted and built again. If that fails
// too, m_db stays null and every method returns false, -1 or empty results.
FullTextIndex::FullTextIndex(const QString& indexPath) : m_path(indexPath) {
    if (!open())
        recreate();
}

FullTextIndex::~FullTextIndex() {
    close();
}

// Cached statements are finalized first, because sqlite3_close_v2 would otherwise keep the
// connection half-open until they are. Clearing the cache makes cached() prepare again after a
// reopen.
void FullTextIndex::close() {
    for (auto& [sql, st] : m_statements)
        sqlite3_finalize(st);
    m_statements.clear();
    if (m_db)
        sqlite3_close_v2(m_db);
    m_db = nullptr;
}

// The WAL, shared-memory and journal files go with the main file, so nothing from the old index is
// replayed into the new one.
void FullTextIndex::recreate() {
    close();
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(m_path + QLatin1String(suffix));
    m_damaged = false;
    // open() can fail after the connection is made (wrong format, a non-empty foreign file), so
    // close() leaves m_db null rather than an unusable handle.
    if (!open())
        close();
}

// Extended result codes are on (see open), so the low byte is the primary code: every corruption
// variant reduces to SQLITE_CORRUPT. ROW and DONE count as success, so step results can pass
// straight through.
bool FullTextIndex::check(int rc) {
    const int primary = rc & 0xFF;
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB)
        m_damaged = true;
    return primary == SQLITE_OK || primary == SQLITE_ROW || primary == SQLITE_DONE;
}

bool FullTextIndex::exec(const char* sql) {
    return m_db && check(sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr));
}

// NOMUTEX means SQLite does not serialize this connection, so one thread at a time must use the
// object. The busy timeout waits up to 5000 ms for a lock instead of failing at once. The
// tokenizer must be registered before the entries table, which names it, is touched.
bool FullTextIndex::open() {
    const QByteArray name = QFile::encodeName(m_path);
    if (sqlite3_open_v2(name.constData(), &m_db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        close();
        return false;
    }
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, 5000);
    if (!SearchTokenizer::registerOn(m_db)) {
        close();
        return false;
    }
    // Searches read while a batch is written.
    if (!exec("PRAGMA journal_mode = WAL") || !exec("PRAGMA synchronous = NORMAL"))
        return false;

    {
        // The format row must match kFormat plus the tokenizer's version. A new tokenizer version
        // makes this false, and the constructor then rebuilds the index with the new tokens.
        Statement st(m_db, "SELECT value FROM meta WHERE key = 'format'");
        if (st) {
            const bool ours =
                sqlite3_step(st.get()) == SQLITE_ROW &&
                columnBytes(st.get(), 0) ==
                    QByteArray(kFormat) + ' ' + QByteArray::number(SearchTokenizer::kVersion);
            if (!ours)
                return false;
            // Opened; a damaged page still shows itself on first use.
            return true;
        }
    }
    // No meta table: only an empty file becomes an index here.
    {
        // Reached when there is no meta table to select from. A file holding any other schema
        // object is refused here, and the constructor then deletes it.
        Statement st(m_db, "SELECT count(*) FROM sqlite_master");
        if (!st || sqlite3_step(st.get()) != SQLITE_ROW || sqlite3_column_int(st.get(), 0) != 0)
            return false;
    }
    // docs maps each (category, catalogue row) pair to one id, which is also the entries rowid.
    // The mark starts empty, meaning agreement with the catalogue is not yet known.
    const QByteArray schema =
        "BEGIN;"
        "CREATE TABLE meta(key TEXT PRIMARY KEY, value);"
        "CREATE TABLE docs(id INTEGER PRIMARY KEY, cat INTEGER NOT NULL, row INTEGER NOT NULL,"
        " hash INTEGER NOT NULL, UNIQUE(cat, row));"
        "CREATE VIRTUAL TABLE entries USING fts5(name, text, tokenize = '" +
        QByteArray(SearchTokenizer::kName) +
        "');"
        "INSERT INTO meta VALUES('format', '" +
        QByteArray(kFormat) + ' ' + QByteArray::number(SearchTokenizer::kVersion) +
        "');"
        "INSERT INTO meta VALUES('mark', '');"
        "COMMIT;";
    // sqlite3_exec stops at the first failing statement with the transaction still open; the
    // rollback discards any tables already made.
    if (!exec(schema.constData())) {
        exec("ROLLBACK");
        return false;
    }
    return true;
}

sqlite3_stmt* FullTextIndex::prepare(const char* sql) {
    sqlite3_stmt* st = nullptr;
    if (!m_db || !check(sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr)))
        return nullptr;
    return st;
}

// Any failure gives the empty mark, which callers read as no known agreement.
QString FullTextIndex::recordedMark() {
    Statement st(m_db, "SELECT value FROM meta WHERE key = 'mark'");
    if (!st)
        return QString();
    const int rc = sqlite3_step(st.get());
    check(rc);
    return rc == SQLITE_ROW ? QString::fromUtf8(columnBytes(st.get(), 0)) : QString();
}

bool FullTextIndex::setMark(const QString& key) {
    Statement st(m_db, "UPDATE meta SET value = ?1 WHERE key = 'mark'");
    if (!st)
        return false;
    const QByteArray bytes = key.toUtf8();
    sqlite3_bind_text(st.get(), 1, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    return check(sqlite3_step(st.get()));
}

// -1 when the count cannot be read; an unknown table binds category -1 and so counts zero.
qint64 FullTextIndex::entryCount(const QString& table) {
    Statement st(m_db, "SELECT count(*) FROM docs WHERE cat = ?1");
    if (!st)
        return -1;
    sqlite3_bind_int(st.get(), 1, categoryIndex(table));
    return sqlite3_step(st.get()) == SQLITE_ROW ? sqlite3_column_int64(st.get(), 0) : -1;
}

// A reused statement is reset and unbound so no earlier row or value leaks into this call.
// Statements stay cached until close(). A failed prepare is not cached, so it is tried again on
// the next call.
sqlite3_stmt* FullTextIndex::cached(const char* sql) {
    auto it = m_statements.find(sql);
    if (it != m_statements.end()) {
        sqlite3_reset(it->second);
        sqlite3_clear_bindings(it->second);
        return it->second;
    }
    sqlite3_stmt* st = prepare(sql);
    if (st)
        m_statements.emplace(sql, st);
    return st;
}

// Resetting right after the step finishes the write and leaves no statement open between calls,
// whatever the step returned.
bool FullTextIndex::step(sqlite3_stmt* st) {
    const int rc = sqlite3_step(st);
    const bool ok = check(rc);
    sqlite3_reset(st);
    return ok;
}

// A negative existingId inserts a new docs row and takes its id from last_insert_rowid. Otherwise
// the hash is updated and the FTS row is deleted and inserted again under the same id. Name and
// text are bound without a copy, which holds because step() finishes and resets within this call.
bool FullTextIndex::storeRow(int category, qint64 row, const QByteArray& name,
                             const QByteArray& text, quint64 hash, qint64 existingId) {
    static const char* const kNewDoc = "INSERT INTO docs(cat, row, hash) VALUES(?1, ?2, ?3)";
    static const char* const kDocHash = "UPDATE docs SET hash = ?2 WHERE id = ?1";
    static const char* const kDropEntry = "DELETE FROM entries WHERE rowid = ?1";
    static const char* const kNewEntry =
        "INSERT INTO entries(rowid, name, text) VALUES(?1, ?2, ?3)";
    qint64 id = existingId;
    if (id < 0) {
        sqlite3_stmt* doc = cached(kNewDoc);
        if (!doc)
            return false;
        sqlite3_bind_int(doc, 1, category);
        sqlite3_bind_int64(doc, 2, row);
        sqlite3_bind_int64(doc, 3, qint64(hash));
        if (!step(doc))
            return false;
        id = sqlite3_last_insert_rowid(m_db);
    } else {
        sqlite3_stmt* doc = cached(kDocHash);
        if (!doc)
            return false;
        sqlite3_bind_int64(doc, 1, id);
        sqlite3_bind_int64(doc, 2, qint64(hash));
        if (!step(doc))
            return false;
        sqlite3_stmt* old = cached(kDropEntry);
        if (!old)
            return false;
        sqlite3_bind_int64(old, 1, id);
        if (!step(old))
            return false;
    }
    sqlite3_stmt* entry = cached(kNewEntry);
    if (!entry)
        return false;
    sqlite3_bind_int64(entry, 1, id);
    sqlite3_bind_text(entry, 2, name.constData(), int(name.size()), SQLITE_STATIC);
    sqlite3_bind_text(entry, 3, text.constData(), int(text.size()), SQLITE_STATIC);
    return step(entry);
}

// Both deletes run inside the caller's transaction, so a failure between them is rolled back with
// the batch.
bool FullTextIndex::eraseRow(qint64 id) {
    sqlite3_stmt* entry = cached("DELETE FROM entries WHERE rowid = ?1");
    if (!entry)
        return false;
    sqlite3_bind_int64(entry, 1, id);
    if (!step(entry))
        return false;
    sqlite3_stmt* doc = cached("DELETE FROM docs WHERE id = ?1");
    if (!doc)
        return false;
    sqlite3_bind_int64(doc, 1, id);
    return step(doc);
}

namespace {

struct CatalogueRow {
    qint64 row;
    QByteArray name;
    QByteArray text;
};

struct IndexedRow {
    qint64 row;
    quint64 hash;
    qint64 id;
};

} // namespace

// The mark is emptied first and commits on its own, so an interrupted sync leaves an index that
// does not claim agreement, although the batches already done stay committed.
bool FullTextIndex::syncTable(sqlite3* catalogue, const QString& table,
                              const std::function<bool(int)>& progress) {
    const int category = categoryIndex(table);
    if (!m_db || category < 0)
        return false;
    if (!setMark(QString()))
        return false;
    const QByteArray name = quoted(table);

    // The table's bounds, for the share done; a table that is gone has no rows.
    bool tableExists = true;
    // With an empty table min and max are NULL, leaving first 0 and last -1, so only the final
    // progress(100) is reported. A missing table is read as having no rows, so every docs row of
    // its category is erased.
    qint64 first = 0;
    qint64 last = -1;
    {
        Statement st(catalogue, "SELECT min(rowid), max(rowid) FROM " + name);
        if (!st) {
            const QByteArray message = sqlite3_errmsg(catalogue);
            if (!message.startsWith("no such table"))
                return false;
            tableExists = false;
        } else {
            const int rc = sqlite3_step(st.get());
            if (rc != SQLITE_ROW)
                return false;
            if (sqlite3_column_type(st.get(), 0) != SQLITE_NULL) {
                first = sqlite3_column_int64(st.get(), 0);
                last = sqlite3_column_int64(st.get(), 1);
            }
        }
    }

    std::vector<CatalogueRow> rows;
    std::vector<IndexedRow> indexed;
    rows.reserve(kBatch);
    // Starting at LLONG_MIN includes negative rowids.
    qint64 from = LLONG_MIN;
    bool done = false;
    while (!done) {
        // A batch of the catalogue, in its own short read: a writer is never kept waiting
        // for more than one batch.
        rows.clear();
        if (tableExists) {
            Statement st(catalogue, "SELECT rowid, Name, Ref FROM " + name +
                                        " WHERE rowid >= ?1 ORDER BY rowid LIMIT " +
                                        QByteArray::number(kBatch));
            if (!st)
                return false;
            sqlite3_bind_int64(st.get(), 1, from);
            int rc;
            while ((rc = sqlite3_step(st.get())) == SQLITE_ROW)
                rows.push_back({sqlite3_column_int64(st.get(), 0), columnBytes(st.get(), 1),
                                columnBytes(st.get(), 2)});
            if (rc != SQLITE_DONE)
                return false;
        }
        // A short batch is the last. Its docs range runs to LLONG_MAX, so index rows past the
        // catalogue's last row are erased. With no rows read, back() is not reached. Example: 2500
        // rows numbered 1 to 2500 give ranges MIN..1000, 1001..2000 and 2001..MAX.
        done = int(rows.size()) < kBatch || rows.back().row == LLONG_MAX;
        const qint64 upTo = done ? LLONG_MAX : rows.back().row;

        indexed.clear();
        {
            sqlite3_stmt* st = cached("SELECT row, hash, id FROM docs WHERE cat = ?1 AND row >= ?2"
                                      " AND row <= ?3 ORDER BY row");
            if (!st)
                return false;
            sqlite3_bind_int(st, 1, category);
            sqlite3_bind_int64(st, 2, from);
            sqlite3_bind_int64(st, 3, upTo);
            int rc;
            while ((rc = sqlite3_step(st)) == SQLITE_ROW)
                indexed.push_back({sqlite3_column_int64(st, 0),
                                   quint64(sqlite3_column_int64(st, 1)),
                                   sqlite3_column_int64(st, 2)});
            // The read is reset before BEGIN IMMEDIATE, so it holds no cursor into the index while
            // the batch writes.
            sqlite3_reset(st);
            if (!check(rc))
                return false;
        }

        // Both sides in row order: one merge finds what is new, changed and gone.
        if (!exec("BEGIN IMMEDIATE"))
            return false;
        // Example: catalogue rows 1, 3, 4 against indexed rows 1, 2, 4 with 4's hash changed: 2 is
        // erased, 3 is added, 4 is rewritten under its id, and 1 is left alone.
        bool ok = true;
        std::size_t j = 0;
        for (const CatalogueRow& r : rows) {
            // Once ok is false, no further erase or store runs.
            while (ok && j < indexed.size() && indexed[j].row < r.row)
                ok = eraseRow(indexed[j++].id);
            const quint64 hash = hashOf(r.name, r.text);
            if (j < indexed.size() && indexed[j].row == r.row) {
                if (indexed[j].hash != hash)
                    ok = ok && storeRow(category, r.row, r.name, r.text, hash, indexed[j].id);
                ++j;
            } else {
                ok = ok && storeRow(category, r.row, r.name, r.text, hash, -1);
            }
        }
        while (ok && j < indexed.size())
            ok = eraseRow(indexed[j++].id);
        // A failure rolls back only this batch; earlier batches stay committed.
        if (!ok || !exec("COMMIT")) {
            exec("ROLLBACK");
            return false;
        }

        if (!done) {
            from = upTo + 1;
            // The share is of the rowid span: first 1, last 2500 and upTo 1000 give
            // int(999/2499*100) = 39. A false answer stops the sync and returns false, keeping
            // what is committed.
            if (progress && last > first &&
                !progress(int((double(upTo - first) / double(last - first)) * 100.0)))
                return false;
        }
    }
    // Its answer is ignored, since the work is already done.
    if (progress)
        progress(100);
    return true;
}

bool FullTextIndex::updateRows(sqlite3* catalogue, const QString& table, const QList<qint64>& rows,
                               const CatalogueMark& after) {
    const int category = categoryIndex(table);
    if (!m_db || category < 0)
        return false;
    // Read before this transaction starts, so it is the mark left by the last completed write.
    const QString before = recordedMark();
    if (!exec("BEGIN IMMEDIATE"))
        return false;
    bool ok = true;
    Statement read(catalogue, "SELECT Name, Ref FROM " + quoted(table) + " WHERE rowid = ?1");
    sqlite3_stmt* known = cached("SELECT id FROM docs WHERE cat = ?1 AND row = ?2");
    ok = read && known;
    for (qint64 row : rows) {
        if (!ok)
            break;
        sqlite3_bind_int(known, 1, category);
        sqlite3_bind_int64(known, 2, row);
        // A row that is not yet indexed gives -1, which storeRow treats as new.
        const qint64 id = sqlite3_step(known) == SQLITE_ROW ? sqlite3_column_int64(known, 0) : -1;
        sqlite3_reset(known);
        sqlite3_reset(read.get());
        sqlite3_bind_int64(read.get(), 1, row);
        const int rc = sqlite3_step(read.get());
        if (rc == SQLITE_ROW) {
            const QByteArray name = columnBytes(read.get(), 0);
            const QByteArray text = columnBytes(read.get(), 1);
            ok = storeRow(category, row, name, text, hashOf(name, text), id);
        } else if (rc == SQLITE_DONE) {
            // A row gone from the catalogue is erased only if it was indexed. Any other read
            // result fails the whole call.
            ok = id < 0 || eraseRow(id);
        } else {
            ok = false;
        }
    }
    sqlite3_reset(read.get());
    if (ok) {
        // The write was the only change since the index last agreed with the catalogue.
        const QString previous = before.section(QLatin1Char('/'), 0, 0);
        // (A move reports its one commit as two writes: the second finds the mark already
        // moved along.)
        const bool inStep =
            !before.isEmpty() && after.exact &&
            (previous == QString::number(quint32(after.counter - 1)) || before == after.key());
        ok = setMark(inStep ? after.key() : QString());
    }
    if (!ok || !exec("COMMIT")) {
        exec("ROLLBACK");
        return false;
    }
    return true;
}

// An empty match expression (nothing typed, or no term yields a token) returns no results without
// querying.
SearchResults FullTextIndex::search(const QString& query, int limit) {
    SearchResults results;
    if (!m_db)
        return results;
    const QByteArray match = matchExpression(m_db, query).toUtf8();
    if (match.isEmpty())
        return results;

    // highlight wraps matches in the name column with char(1) and char(2), and snippet takes up to
    // 16 tokens of the text column with "…" at cut ends. bm25 scores are lower for better matches,
    // so ascending order puts the best first, and a name match weighs ten times a text match.
    const QByteArray sql =
        "SELECT d.cat, d.row, highlight(entries, 0, char(1), char(2)),"
        " snippet(entries, 1, char(1), char(2), '…', 16)"
        " FROM entries JOIN docs d ON d.id = entries.rowid WHERE entries MATCH ?1"
        " ORDER BY bm25(entries, " +
        QByteArray::number(kNameWeight) + ", 1.0) LIMIT ?2";
    Statement st(m_db, sql);
    Statement count(m_db, "SELECT count(*) FROM entries WHERE entries MATCH ?1");
    if (!st || !count)
        return results;
    sqlite3_bind_text(st.get(), 1, match.constData(), int(match.size()), SQLITE_STATIC);
    sqlite3_bind_int(st.get(), 2, limit);
    int rc;
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
        const int category = sqlite3_column_int(st.get(), 0);
        // Hits whose stored category is outside kCategories are skipped, but the separate count
        // still includes them.
        if (category < 0 || category >= int(kCategories.size()))
            continue;
        SearchHit hit;
        hit.table = QString::fromUtf8(kCategories[std::size_t(category)].table);
        hit.row = sqlite3_column_int64(st.get(), 1);
        hit.name = QString::fromUtf8(columnBytes(st.get(), 2));
        hit.snippet = QString::fromUtf8(columnBytes(st.get(), 3));
        results.hits << hit;
    }
    // A failed step or count discards every hit, so callers get either a full answer or none.
    if (!check(rc))
        return SearchResults();
    sqlite3_bind_text(count.get(), 1, match.constData(), int(match.size()), SQLITE_STATIC);
    if (sqlite3_step(count.get()) != SQLITE_ROW)
        return SearchResults();
    // The total counts every match, not just the hits within limit.
    results.total = sqlite3_column_int(count.get(), 0);
    return results;
}
