#include "base/catalogue/CatalogueStore.h"

#include "base/catalogue/CatalogueStoreDetail.h"
#include "base/catalogue/Categories.h"
#include "base/catalogue/NameRule.h"
#include "base/catalogue/NameScan.h"
#include "base/catalogue/PackedNames.h"
#include "base/platform/SystemError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

CatalogueError::CatalogueError(const QString& description, Kind kind)
    : std::runtime_error(description.toStdString()), m_description(description), m_kind(kind) {}

namespace {

// Our letter-case-blind comparison, named in lookups only. The columns keep the built-in
// collation so that any SQLite tool can read the file.
constexpr const char* kNoCase = "VT_NOCASE";

const QString kNoCurrentRecord = QStringLiteral("No current record.");

// The name rule as SQLite calls it.
int compareNoCase(void*, int lenA, const void* a, int lenB, const void* b) {
    return NameRule::compareUtf8(static_cast<const char*>(a), lenA, static_cast<const char*>(b),
                                 lenB);
}

// The hash under which the name index files a name: names equal under VT_NOCASE share it.
// Never 0, which marks a free slot of the index.
std::uint64_t nameHash(const unsigned char* p, std::size_t size) {
    return NameRule::hashUtf8(reinterpret_cast<const char*>(p), qsizetype(size));
}

std::uint64_t nameHash(const QByteArray& utf8) {
    return NameRule::hashUtf8(utf8.constData(), utf8.size());
}

QString lastError(sqlite3* db) {
    return QString::fromUtf8(sqlite3_errmsg(db));
}

QString noSuchTable(const QString& table) {
    return QStringLiteral("Неизвестный раздел каталога: ") + table;
}

// The table name, checked against the fixed category table; only such names reach SQL.
QByteArray quotedTable(const QString& table) {
    const Category* c = categoryByTable(table);
    if (!c)
        throw CatalogueError(noSuchTable(table));
    return QByteArray("\"") + c->table + '"';
}

} // namespace

namespace catalogue_detail {

// The rows of one table by name, so that a lookup does not read the whole table: an open
// addressing table of (hash of the folded name, rowid), 16 bytes a row and no allocation per
// row. Rows whose names merely share a hash are weeded out by the lookup, which compares the
// names themselves.
class NameIndex {
public:
    // Sized for the rows a scan expects, so that filling it never rehashes.
    explicit NameIndex(std::size_t expectedRows = 0) { resize(expectedRows); }

    void add(std::uint64_t hash, sqlite3_int64 rowid) {
        if ((m_count + 1) * 5 > m_slots.size() * 4)
            reserve(m_count + 1);
        place({hash, rowid});
        ++m_count;
    }

    // Room for the rows without growing again.
    void reserve(std::size_t rows) {
        if (rows * 5 <= m_slots.size() * 4)
            return;
        std::vector<Slot> old;
        old.swap(m_slots);
        resize(rows);
        for (const Slot& s : old)
            if (s.hash)
                place(s);
    }

    void remove(std::uint64_t hash, sqlite3_int64 rowid) {
        std::size_t i = hash & m_mask;
        for (; m_slots[i].hash; i = (i + 1) & m_mask) {
            if (m_slots[i].hash == hash && m_slots[i].rowid == rowid)
                break;
        }
        if (!m_slots[i].hash)
            return;
        // Moves back each later slot of the run that the hole would cut off from its home.
        for (std::size_t j = (i + 1) & m_mask; m_slots[j].hash; j = (j + 1) & m_mask) {
            const std::size_t home = m_slots[j].hash & m_mask;
            const bool staysPut = i <= j ? (i < home && home <= j) : (i < home || home <= j);
            if (!staysPut) {
                m_slots[i] = m_slots[j];
                i = j;
            }
        }
        m_slots[i] = Slot{};
        --m_count;
    }

    // The rows filed under the hash, ascending.
    std::vector<sqlite3_int64> candidates(std::uint64_t hash) const {
        std::vector<sqlite3_int64> rowids;
        for (std::size_t i = hash & m_mask; m_slots[i].hash; i = (i + 1) & m_mask) {
            if (m_slots[i].hash == hash)
                rowids.push_back(m_slots[i].rowid);
        }
        std::sort(rowids.begin(), rowids.end());
        return rowids;
    }

private:
    struct Slot {
        std::uint64_t hash = 0; // 0: free
        sqlite3_int64 rowid = 0;
    };

    // At most four fifths full: runs stay short, and a large category's index stays small.
    void resize(std::size_t rows) {
        std::size_t size = 16;
        while (size * 4 < rows * 5)
            size *= 2;
        m_slots.assign(size, Slot{});
        m_mask = size - 1;
    }
    void place(Slot slot) {
        std::size_t i = slot.hash & m_mask;
        while (m_slots[i].hash)
            i = (i + 1) & m_mask;
        m_slots[i] = slot;
    }

    std::vector<Slot> m_slots;
    std::size_t m_mask = 0;
    std::size_t m_count = 0;
};

struct Connection {
    sqlite3* db = nullptr;
    StatementCache statements;
    // The file the connection was opened on, to tell it from one put in its place later.
    dev_t device = 0;
    ino_t inode = 0;
    // The schema as last checked to be a catalogue's.
    sqlite3_int64 schemaVersion = -1;

    // Name indexes by quoted table name. They hold the table as this connection last saw it
    // and follow its own writes; dataVersion tells when another connection has committed.
    std::map<QByteArray, NameIndex> nameIndexes;
    sqlite3_int64 dataVersion = -1;

    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() {
        statements.clear();
        sqlite3_close_v2(db);
    }

    Statement prepare(const QByteArray& sql) { return statements.borrow(db, sql); }

    void exec(const char* sql) {
        char* message = nullptr;
        const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
        if (rc != SQLITE_OK) {
            const QString text = message ? QString::fromUtf8(message) : lastError(db);
            sqlite3_free(message);
            throw sqliteError(rc, text, QFile::decodeName(sqlite3_db_filename(db, "main")));
        }
    }

    sqlite3_int64 pragma(const char* sql) {
        Statement st = prepare(sql);
        st.step();
        return st.int64(0);
    }

    // Forgets every name index when another connection or process has committed since the
    // indexes were built; run before an index is used or built.
    void noticeOutsideChanges() {
        const sqlite3_int64 version = pragma("PRAGMA data_version");
        if (version != dataVersion) {
            nameIndexes.clear();
            dataVersion = version;
        }
    }

    NameIndex* nameIndex(const QByteArray& quoted) {
        auto it = nameIndexes.find(quoted);
        return it == nameIndexes.end() ? nullptr : &it->second;
    }

    // The hash a row is filed under, or none when the row is gone or its Name is not text
    // (such a row is in no index).
    std::optional<std::uint64_t> indexedHash(const QByteArray& quoted, sqlite3_int64 rowid) {
        Statement st = prepare("SELECT Name FROM " + quoted + " WHERE rowid = ?1");
        st.bind(1, rowid);
        if (!st.step() || !st.isText(0))
            return std::nullopt;
        return nameHash(st.textBytes(0), st.size(0));
    }
};

// One transaction on a connection: rolled back on every way out of its scope but commit(),
// whatever is thrown, so no later write on the shared connection silently joins it. Name
// indexes learn of the writes only after the commit; when even the rollback fails, nothing
// is known about the tables and every index is built afresh.
class Transaction {
public:
    explicit Transaction(Connection& conn, const char* begin = "BEGIN IMMEDIATE") : m_conn(conn) {
        conn.exec(begin);
    }
    ~Transaction() {
        if (m_committed || sqlite3_get_autocommit(m_conn.db))
            return;
        if (sqlite3_exec(m_conn.db, "ROLLBACK", nullptr, nullptr, nullptr) != SQLITE_OK)
            m_conn.nameIndexes.clear();
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit() {
        m_conn.exec("COMMIT");
        m_committed = true;
    }

private:
    Connection& m_conn;
    bool m_committed = false;
};

// Every connection is opened here, so every one knows our collation and waits for another
// connection's short write instead of failing with "database is locked". A connection is only
// ever used from the interface thread, so SQLite's own locking of each call is spared: it is a
// good part of a long read's time.
std::shared_ptr<Connection> openConnection(const QString& path, int flags) {
    auto conn = std::make_shared<Connection>();
    const QByteArray name = QFile::encodeName(path);
    const int rc =
        sqlite3_open_v2(name.constData(), &conn->db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK)
        throw sqliteError(conn->db, rc, path);
    sqlite3_extended_result_codes(conn->db, 1);
    sqlite3_busy_timeout(conn->db, 2000);
    // Reads walk whole tables once; a page cache larger than this buys nothing and would
    // only add to the program's memory on a large category. A setting of the connection,
    // not of the file.
    sqlite3_exec(conn->db, "PRAGMA cache_size = -512", nullptr, nullptr, nullptr);
    const int collation =
        sqlite3_create_collation(conn->db, kNoCase, SQLITE_UTF8, nullptr, compareNoCase);
    if (collation != SQLITE_OK)
        throw sqliteError(conn->db, collation);
    return conn;
}

struct CursorData {
    std::shared_ptr<Connection> conn;
    QString table;
    QByteArray quoted;
    bool updatable = false;

    // Materialised cursors hold their rows: a read the names and rows it read, packed and
    // shared with the list that shows them, not copied; a lookup its rowids. Ref is always
    // fetched when asked for. A live cursor (after an append) resolves every move against the
    // table as it is now, so appending to a long table does not read it.
    bool live = false;
    std::shared_ptr<const PackedNames> read;
    QList<qint64> rowids;
    std::size_t pos = 0;
    sqlite3_int64 current = 0;
    bool liveOnRow = false;
    // The current row was deleted through this cursor: no row until the next move.
    bool deleted = false;

    std::size_t count() const { return read ? read->size() : std::size_t(rowids.size()); }
    bool atEnd() const {
        if (deleted)
            return false;
        return live ? !liveOnRow : pos >= count();
    }
    bool onRow() const { return !deleted && !atEnd(); }
    sqlite3_int64 currentRowid() const {
        if (!onRow())
            throw CatalogueError(kNoCurrentRecord, CatalogueError::Kind::NoCurrentRecord);
        if (live)
            return current;
        return read ? read->row(pos) : rowids[qsizetype(pos)];
    }
    // Only lookups change rows, so only their rows are ever forgotten.
    void forgetCurrent() {
        if (!live)
            rowids.erase(rowids.begin() + qsizetype(pos));
        deleted = true;
    }
    // Moves a live cursor to the row the query names (one rowid or none).
    void liveMove(const QByteArray& sql, bool bindCurrent) {
        Statement st = conn->prepare(sql);
        if (bindCurrent)
            st.bind(1, current);
        if (st.step()) {
            current = st.int64(0);
            liveOnRow = true;
        } else {
            liveOnRow = false;
        }
    }
};

} // namespace catalogue_detail

using catalogue_detail::Connection;
using catalogue_detail::CursorData;
using catalogue_detail::NameIndex;

struct CatalogueAccess {
    static const std::shared_ptr<Connection>& conn(const CatalogueHandle& h) { return h.m_conn; }
    static CatalogueHandle makeHandle(std::shared_ptr<Connection> c, const QString& path) {
        CatalogueHandle h;
        h.m_conn = std::move(c);
        h.m_path = path;
        return h;
    }
    static CursorData* data(const EntryCursor& c) { return c.m_data.get(); }
    static EntryCursor make(std::shared_ptr<CursorData> d) {
        EntryCursor c;
        c.m_data = std::move(d);
        return c;
    }
};

namespace {

Connection& connectionOf(const CatalogueHandle& db) {
    const auto& conn = CatalogueAccess::conn(db);
    if (!conn)
        throw CatalogueError(QStringLiteral("База данных не открыта."));
    return *conn;
}

CursorData& dataOf(const EntryCursor& cursor) {
    CursorData* d = CatalogueAccess::data(cursor);
    if (!d)
        throw CatalogueError(QStringLiteral("Набор записей не открыт."));
    return *d;
}

CursorData& updatableDataOf(const EntryCursor& cursor) {
    CursorData& d = dataOf(cursor);
    if (!d.updatable)
        throw CatalogueError(QStringLiteral("Набор записей открыт только для чтения."));
    return d;
}

std::shared_ptr<CursorData> newCursor(std::shared_ptr<Connection> conn, const QString& table,
                                      bool updatable) {
    auto d = std::make_shared<CursorData>();
    d->quoted = quotedTable(table);
    d->conn = std::move(conn);
    d->table = QString::fromLatin1(categoryByTable(table)->table);
    d->updatable = updatable;
    return d;
}

std::shared_ptr<CursorData> liveCursorOn(std::shared_ptr<Connection> conn, const QString& table,
                                         sqlite3_int64 rowid) {
    auto d = newCursor(std::move(conn), table, true);
    d->live = true;
    d->current = rowid;
    d->liveOnRow = true;
    return d;
}

// The record rules, checked before every write whatever the file's own constraints (files
// made by other tools have none; the CHECK constraints of ours are a second line).
void checkEntry(const QString& name, const QString& text) {
    using Kind = CatalogueError::Kind;
    using Fault = NameRule::EntryFault;
    const Fault fault = NameRule::entryFault(name, text);
    if (fault == Fault::None)
        return;
    Kind kind = Kind::BadCharacter;
    if (fault == Fault::EmptyName)
        kind = Kind::EmptyName;
    else if (fault == Fault::NameTooLong)
        kind = Kind::NameTooLong;
    else if (fault == Fault::EmptyText)
        kind = Kind::EmptyText;
    throw CatalogueError(NameRule::entryFaultText(fault), kind);
}

bool refusedByRules(const CatalogueError& e) {
    using Kind = CatalogueError::Kind;
    return e.kind() == Kind::EmptyName || e.kind() == Kind::NameTooLong ||
           e.kind() == Kind::EmptyText || e.kind() == Kind::BadCharacter;
}

sqlite3_int64 insertRow(Connection& conn, const QByteArray& quoted, const QString& name,
                        const QString& text) {
    checkEntry(name, text);
    auto st = conn.prepare("INSERT INTO " + quoted + " (Name, Ref) VALUES (?1, ?2)");
    st.bind(1, name);
    st.bind(2, text);
    st.run();
    return sqlite3_last_insert_rowid(conn.db);
}

void deleteRow(Connection& conn, const QByteArray& quoted, sqlite3_int64 rowid) {
    auto st = conn.prepare("DELETE FROM " + quoted + " WHERE rowid = ?1");
    st.bind(1, rowid);
    st.run();
    if (sqlite3_changes(conn.db) == 0)
        throw CatalogueError(QStringLiteral("Запись уже удалена."), CatalogueError::Kind::RowGone);
}

// What the name index of a table learns from one of our writes, once it is committed: the
// hash of the row's name before (none for a new row) and after (none for a removed row).
struct IndexChange {
    QByteArray quoted;
    sqlite3_int64 rowid = 0;
    std::optional<std::uint64_t> before;
    std::optional<std::uint64_t> after;
};

// Reads what the index needs to know before the write; nothing when the table has no index.
std::optional<IndexChange> prepareIndexChange(Connection& conn, const QByteArray& quoted,
                                              sqlite3_int64 rowid, bool existingRow) {
    if (!conn.nameIndex(quoted))
        return std::nullopt;
    IndexChange change{quoted, rowid, std::nullopt, std::nullopt};
    if (existingRow)
        change.before = conn.indexedHash(quoted, rowid);
    return change;
}

void applyIndexChange(Connection& conn, const std::optional<IndexChange>& change) {
    if (!change)
        return;
    NameIndex* index = conn.nameIndex(change->quoted);
    if (!index)
        return;
    if (change->before)
        index->remove(*change->before, change->rowid);
    if (change->after)
        index->add(*change->after, change->rowid);
}

// After a write that failed the table may or may not have changed; its index is dropped
// rather than trusted, and the next lookup builds it afresh.
template <typename F>
auto keepingIndexExact(Connection& conn, const QByteArray& quoted, F&& write) {
    try {
        return write();
    } catch (const CatalogueError& e) {
        // A record the rules refuse is refused before anything is written.
        if (!refusedByRules(e))
            conn.nameIndexes.erase(quoted);
        throw;
    } catch (...) {
        conn.nameIndexes.erase(quoted);
        throw;
    }
}

QString systemError(int err) {
    return systemErrorText(err);
}

// Puts the finished file in place without ever replacing one that appeared meanwhile.
bool moveIntoPlace(const QByteArray& from, const QByteArray& to, int& err) {
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    err = errno;
    if (err != EINVAL && err != ENOSYS && err != EOPNOTSUPP)
        return false;
    // Filesystems without the no-replace rename: a hard link fails just as safely.
    if (::link(from.constData(), to.constData()) != 0) {
        err = errno;
        return false;
    }
    ::unlink(from.constData());
    return true;
}

void syncFolder(const QByteArray& folder) {
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

// ---- cursor ----

bool EntryCursor::atEnd() const {
    return dataOf(*this).atEnd();
}

void EntryCursor::MoveFirst() {
    CursorData& d = dataOf(*this);
    d.deleted = false;
    if (d.live)
        d.liveMove("SELECT rowid FROM " + d.quoted + " ORDER BY rowid LIMIT 1", false);
    else
        d.pos = 0;
    if (d.atEnd())
        throw CatalogueError(kNoCurrentRecord, CatalogueError::Kind::NoCurrentRecord);
}

void EntryCursor::MoveNext() {
    CursorData& d = dataOf(*this);
    if (d.atEnd())
        throw CatalogueError(kNoCurrentRecord, CatalogueError::Kind::NoCurrentRecord);
    if (d.live)
        d.liveMove("SELECT rowid FROM " + d.quoted + " WHERE rowid > ?1 ORDER BY rowid LIMIT 1",
                   true);
    else if (!d.deleted)
        ++d.pos; // after a delete the materialised cursor already holds the next row there
    d.deleted = false;
}

void EntryCursor::MoveLast() {
    CursorData& d = dataOf(*this);
    d.deleted = false;
    if (d.live) {
        d.liveMove("SELECT rowid FROM " + d.quoted + " ORDER BY rowid DESC LIMIT 1", false);
    } else {
        d.pos = d.count() == 0 ? 0 : d.count() - 1;
    }
    if (d.atEnd())
        throw CatalogueError(kNoCurrentRecord, CatalogueError::Kind::NoCurrentRecord);
}

QString EntryCursor::Field(const QString& column) const {
    CursorData& d = dataOf(*this);
    const bool name = column.compare(QLatin1String("Name"), Qt::CaseInsensitive) == 0;
    if (!name && column.compare(QLatin1String("Ref"), Qt::CaseInsensitive) != 0)
        throw CatalogueError(QStringLiteral("Нет поля ") + column + QLatin1Char('.'));
    const sqlite3_int64 rowid = d.currentRowid();
    if (name && d.read)
        return d.read->name(d.pos);
    auto st = d.conn->prepare("SELECT " + QByteArray(name ? "Name" : "Ref") + " FROM " + d.quoted +
                              " WHERE rowid = ?1");
    st.bind(1, rowid);
    if (!st.step())
        throw CatalogueError(QStringLiteral("Запись удалена."), CatalogueError::Kind::RowGone);
    return st.text(0);
}

QStringList EntryCursor::Names() const {
    CursorData& d = dataOf(*this);
    if (d.live || !d.read)
        throw CatalogueError(QStringLiteral("Курсор не хранит имена записей."));
    QStringList names;
    names.reserve(qsizetype(d.read->size()));
    for (std::size_t i = 0; i < d.read->size(); ++i)
        names << d.read->name(i);
    return names;
}

std::shared_ptr<const PackedNames> EntryCursor::PackedRows() const {
    CursorData& d = dataOf(*this);
    if (d.live || !d.read)
        throw CatalogueError(QStringLiteral("Курсор не хранит имена записей."));
    return d.read;
}

int EntryCursor::RecordCount() const {
    CursorData& d = dataOf(*this);
    if (!d.live)
        return int(d.count());
    auto st = d.conn->prepare("SELECT count(*) FROM " + d.quoted);
    st.step();
    return int(st.int64(0));
}

bool EntryCursor::updatable() const {
    return m_data && m_data->updatable;
}

QString EntryCursor::table() const {
    return m_data ? m_data->table : QString();
}

// ---- operations ----

void CreateCatalogue(const QString& path) {
    const QFileInfo target(path);
    if (target.exists() || target.isSymLink())
        throw CatalogueError(QStringLiteral("Файл уже существует: ") + path);

    const QString failed = QStringLiteral("Не удалось создать файл ") + path + QStringLiteral(": ");
    const QString folder = target.absolutePath();
    // The new file is built under a name of its own and moved into place only when
    // complete, so a crash never leaves a half-made catalogue under the real name.
    QString temp;
    QByteArray tempName;
    for (int attempt = 0;; ++attempt) {
        temp = folder + QLatin1Char('/') + target.fileName() + QLatin1Char('.') +
               QString::number(QRandomGenerator::global()->generate(), 36) + QStringLiteral(".tmp");
        tempName = QFile::encodeName(temp);
        const int fd = ::open(tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            break;
        }
        if (errno != EEXIST || attempt == 20)
            throw CatalogueError(failed + systemError(errno));
    }

    // Whatever ends the build early, nothing of it stays beside the catalogue.
    struct Unfinished {
        QString temp;
        bool placed = false;
        ~Unfinished() {
            if (placed)
                return;
            QFile::remove(temp);
            QFile::remove(temp + QStringLiteral("-journal"));
        }
    } unfinished{temp};

    try {
        auto conn = catalogue_detail::openConnection(temp, SQLITE_OPEN_READWRITE);
        // The journal of a file nobody else sees yet only slows the build down.
        conn->exec("PRAGMA journal_mode = MEMORY");
        catalogue_detail::Transaction build(*conn, "BEGIN");
        for (const char* table : kCreationOrder) {
            const QByteArray sql =
                QByteArray("CREATE TABLE \"") + table +
                "\" (Name TEXT NOT NULL CONSTRAINT Name_length"
                " CHECK (length(Name) BETWEEN 1 AND 50),"
                " Ref TEXT NOT NULL CONSTRAINT Ref_not_empty CHECK (length(Ref) > 0))";
            conn->exec(sql.constData());
        }
        catalogue_detail::faultPoint("create");
        build.commit();
    } catch (const CatalogueError& e) {
        // The user knows the file by its own name, not by the one it was built under.
        throw CatalogueError(e.description().replace(temp, path), e.kind());
    }
    int err = 0;
    if (!moveIntoPlace(tempName, QFile::encodeName(target.absoluteFilePath()), err))
        throw CatalogueError(err == EEXIST ? QStringLiteral("Файл уже существует: ") + path
                                           : failed + systemError(err));
    unfinished.placed = true;
    syncFolder(QFile::encodeName(folder));
}

namespace {

// Reports a file that is not a catalogue: one of the nine tables missing or not readable.
void checkCatalogueSchema(Connection& conn, const QString& path) {
    // Reading the schema is what finds a file that is no database at all; it writes nothing.
    // The version is read first, so a change made while we look makes us look again later.
    const sqlite3_int64 version = conn.pragma("PRAGMA schema_version");
    std::vector<QString> tables;
    {
        auto st = conn.prepare("SELECT name FROM sqlite_master WHERE type = 'table'");
        while (st.step())
            tables.push_back(st.text(0));
    }
    for (const char* table : kCreationOrder) {
        const QString wanted = QString::fromLatin1(table);
        bool found = false;
        for (const QString& t : tables)
            found = found || t.compare(wanted, Qt::CaseInsensitive) == 0;
        if (!found)
            throw CatalogueError(
                QStringLiteral("Файл ") + path +
                    QStringLiteral(" не является базой Vantrelic: в нём нет таблицы ") + wanted +
                    QLatin1Char('.'),
                CatalogueError::Kind::NotCatalogue);
        sqlite3_stmt* probe = nullptr;
        const QByteArray sql = "SELECT Name, Ref FROM " + quotedTable(wanted) + " LIMIT 0";
        const int rc = sqlite3_prepare_v2(conn.db, sql.constData(), -1, &probe, nullptr);
        sqlite3_finalize(probe);
        if (rc != SQLITE_OK)
            throw CatalogueError(QStringLiteral("Файл ") + path +
                                     QStringLiteral(" не является базой Vantrelic: таблица ") +
                                     wanted + QStringLiteral(" повреждена (") + lastError(conn.db) +
                                     QStringLiteral(")."),
                                 CatalogueError::Kind::NotCatalogue);
    }
    conn.schemaVersion = version;
}

// The connections open in this process, by canonical file path. A connection lives as long
// as a handle or cursor holds it; the registry only finds it again.
QHash<QString, std::weak_ptr<Connection>>& openConnections() {
    static QHash<QString, std::weak_ptr<Connection>> connections;
    return connections;
}

bool fileIdentity(const QString& path, struct stat& st) {
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

CatalogueHandle OpenCatalogue(const QString& path) {
    auto& connections = openConnections();
    const QString canonical = QFileInfo(path).canonicalFilePath();
    struct stat before {};
    const bool known = !canonical.isEmpty() && fileIdentity(canonical, before);
    if (known) {
        auto conn = connections.value(canonical).lock();
        // SQLite keeps the file open, so its inode cannot be reused while the connection
        // lives: another inode at the path means the file was replaced.
        if (conn && conn->device == before.st_dev && conn->inode == before.st_ino) {
            if (conn->pragma("PRAGMA schema_version") != conn->schemaVersion)
                checkCatalogueSchema(*conn, path);
            return CatalogueAccess::makeHandle(std::move(conn), path);
        }
    }

    // Never SQLITE_OPEN_CREATE: a missing file is an error, not a new empty database.
    auto conn = catalogue_detail::openConnection(path, SQLITE_OPEN_READWRITE);
    checkCatalogueSchema(*conn, path);

    for (auto it = connections.begin(); it != connections.end();)
        it = it->expired() ? connections.erase(it) : std::next(it);
    struct stat after {};
    // Only a file that stayed in place while it was opened is known for sure to be the one
    // the connection reads.
    if (known && fileIdentity(canonical, after) && after.st_dev == before.st_dev &&
        after.st_ino == before.st_ino) {
        conn->device = before.st_dev;
        conn->inode = before.st_ino;
        connections.insert(canonical, conn);
    }
    return CatalogueAccess::makeHandle(std::move(conn), path);
}

EntryCursor ReadCategory(const CatalogueHandle& db, const QString& table) {
    Connection& conn = connectionOf(db);
    auto d = newCursor(CatalogueAccess::conn(db), table, false);
    // Only the names and rows: the name index is built when a lookup by name first needs it
    // (a category of a million would otherwise pay for a table it may never use).
    const NameScan::Source source{conn.db, db.path(), conn.device, conn.inode, d->quoted};
    try {
        d->read = std::make_shared<const PackedNames>(NameScan::read(source));
        catalogue_detail::faultPoint("read");
    } catch (const std::bad_alloc&) {
        // A table can ask for more than the machine has; the program reports it, not dies.
        throw catalogue_detail::outOfMemoryError(db.path());
    } catch (const std::length_error&) {
        throw catalogue_detail::outOfMemoryError(db.path());
    }
    return CatalogueAccess::make(std::move(d));
}

EntryCursor FindEntry(const CatalogueHandle& db, const QString& table, const QString& name) {
    Connection& conn = connectionOf(db);
    auto d = newCursor(CatalogueAccess::conn(db), table, true);
    conn.noticeOutsideChanges();
    NameIndex* index = conn.nameIndex(d->quoted);
    if (!index) {
        NameIndex named;
        auto st = conn.prepare("SELECT rowid, Name FROM " + d->quoted + " ORDER BY rowid");
        while (st.step()) {
            if (st.isText(1))
                named.add(nameHash(st.textBytes(1), st.size(1)), st.int64(0));
        }
        index = &conn.nameIndexes.insert_or_assign(d->quoted, std::move(named)).first->second;
    }
    // Our collation has the last word on each row the index offers.
    auto st = conn.prepare("SELECT 1 FROM " + d->quoted +
                           " WHERE rowid = ?1 AND Name = ?2 COLLATE " + kNoCase);
    st.bind(2, name);
    for (const sqlite3_int64 rowid : index->candidates(nameHash(name.toUtf8()))) {
        st.bind(1, rowid);
        if (st.step())
            d->rowids.push_back(rowid);
        st.reset();
    }
    return CatalogueAccess::make(std::move(d));
}

EntryCursor AppendEntry(const CatalogueHandle& db, const QString& table, const QString& name,
                        const QString& text) {
    Connection& conn = connectionOf(db);
    const QByteArray quoted = quotedTable(table);
    const sqlite3_int64 rowid = keepingIndexExact(conn, quoted, [&] {
        const sqlite3_int64 added = insertRow(conn, quoted, name, text);
        auto change = prepareIndexChange(conn, quoted, added, false);
        if (change)
            change->after = nameHash(name.toUtf8());
        applyIndexChange(conn, change);
        return added;
    });
    return CatalogueAccess::make(liveCursorOn(CatalogueAccess::conn(db), table, rowid));
}

void UpdateEntry(EntryCursor& cursor, const QString& name, const QString& text) {
    CursorData& d = updatableDataOf(cursor);
    const sqlite3_int64 rowid = d.currentRowid();
    checkEntry(name, text);
    Connection& conn = *d.conn;
    keepingIndexExact(conn, d.quoted, [&] {
        auto change = prepareIndexChange(conn, d.quoted, rowid, true);
        auto st = conn.prepare("UPDATE " + d.quoted + " SET Name = ?1, Ref = ?2 WHERE rowid = ?3");
        st.bind(1, name);
        st.bind(2, text);
        st.bind(3, rowid);
        st.run();
        if (sqlite3_changes(conn.db) == 0)
            throw CatalogueError(QStringLiteral("Запись удалена."), CatalogueError::Kind::RowGone);
        if (change)
            change->after = nameHash(name.toUtf8());
        applyIndexChange(conn, change);
    });
}

void DeleteEntry(EntryCursor& cursor) {
    CursorData& d = updatableDataOf(cursor);
    const sqlite3_int64 rowid = d.currentRowid();
    Connection& conn = *d.conn;
    keepingIndexExact(conn, d.quoted, [&] {
        auto change = prepareIndexChange(conn, d.quoted, rowid, true);
        deleteRow(conn, d.quoted, rowid);
        applyIndexChange(conn, change);
    });
    d.forgetCurrent();
}

EntryCursor MoveEntry(EntryCursor& source, const QString& targetTable, const QString& name,
                      const QString& text) {
    CursorData& d = updatableDataOf(source);
    const sqlite3_int64 rowid = d.currentRowid();
    const QByteArray target = quotedTable(targetTable);
    Connection& conn = *d.conn;

    // Delete and append together: a refused append must not lose the entry.
    sqlite3_int64 newRowid = 0;
    std::optional<IndexChange> removed, added;
    {
        catalogue_detail::Transaction move(conn);
        removed = prepareIndexChange(conn, d.quoted, rowid, true);
        deleteRow(conn, d.quoted, rowid);
        newRowid = insertRow(conn, target, name, text);
        added = prepareIndexChange(conn, target, newRowid, false);
        if (added)
            added->after = nameHash(name.toUtf8());
        catalogue_detail::faultPoint("move");
        move.commit();
    }
    // Only a committed move reaches the indexes.
    applyIndexChange(conn, removed);
    applyIndexChange(conn, added);
    d.forgetCurrent();
    return CatalogueAccess::make(liveCursorOn(d.conn, targetTable, newRowid));
}

// ---- exact rows ----

QList<qint64> EntryCursor::Rows() const {
    const CursorData& d = dataOf(*this);
    if (d.live)
        throw CatalogueError(QStringLiteral("Курсор не хранит номера записей."));
    if (!d.read)
        return d.rowids;
    QList<qint64> rows;
    rows.reserve(qsizetype(d.read->size()));
    for (std::size_t i = 0; i < d.read->size(); ++i)
        rows << d.read->row(i);
    return rows;
}

qint64 EntryCursor::RowId() const {
    return dataOf(*this).currentRowid();
}

EntryCursor FindEntryAt(const CatalogueHandle& db, const QString& table, qint64 rowid) {
    Connection& conn = connectionOf(db);
    auto d = newCursor(CatalogueAccess::conn(db), table, true);
    {
        auto st = conn.prepare("SELECT 1 FROM " + d->quoted + " WHERE rowid = ?1");
        st.bind(1, sqlite3_int64(rowid));
        if (st.step())
            d->rowids.push_back(rowid);
    }
    return CatalogueAccess::make(std::move(d));
}

QList<qint64> AppendEntries(const CatalogueHandle& db, const QString& table,
                            const QList<NewEntry>& entries) {
    if (entries.isEmpty())
        return {};
    // One batch: the same transaction, rules and index changes as the batches of a merge.
    bool given = false;
    return AppendEntryBatches(db, table, [&](QList<NewEntry>& batch) {
        if (given)
            return false;
        batch = entries;
        given = true;
        return true;
    });
}

QList<qint64> AppendEntryBatches(const CatalogueHandle& db, const QString& table,
                                 const std::function<bool(QList<NewEntry>& batch)>& next) {
    Connection& conn = connectionOf(db);
    const QByteArray quoted = quotedTable(table);
    QList<qint64> rowids;
    std::vector<std::optional<IndexChange>> changes;
    QList<NewEntry> batch;

    conn.exec("BEGIN IMMEDIATE");
    try {
        while (next(batch)) {
            for (const NewEntry& entry : std::as_const(batch)) {
                const sqlite3_int64 added = insertRow(conn, quoted, entry.name, entry.text);
                auto change = prepareIndexChange(conn, quoted, added, false);
                if (change)
                    change->after = nameHash(entry.name.toUtf8());
                changes.push_back(std::move(change));
                rowids.push_back(added);
            }
        }
        conn.exec("COMMIT");
    } catch (...) {
        if (!sqlite3_get_autocommit(conn.db) &&
            sqlite3_exec(conn.db, "ROLLBACK", nullptr, nullptr, nullptr) != SQLITE_OK)
            conn.nameIndexes.erase(quoted);
        throw;
    }
    for (const auto& change : changes)
        applyIndexChange(conn, change);
    return rowids;
}
