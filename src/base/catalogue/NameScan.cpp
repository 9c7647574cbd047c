#include "base/catalogue/NameScan.h"

#include "base/catalogue/CatalogueStoreDetail.h"

#include <QFile>

#include <sys/stat.h>
#include <system_error>
#include <thread>

namespace NameScan {

std::atomic<int> g_halvedReads{0};
std::atomic<int> g_helperHalves{0};
std::function<void()> g_betweenHalves;

namespace {

// A statement prepared for one scan, finalized when it ends.
class Scan {
public:
    Scan(sqlite3* db, const QByteArray& quoted) : m_db(db) {
        const QByteArray sql =
            "SELECT rowid, Name FROM " + quoted + " WHERE rowid BETWEEN ?1 AND ?2 ORDER BY rowid";
        const int rc = sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &m_stmt, nullptr);
        if (rc != SQLITE_OK)
            throw catalogue_detail::sqliteError(db, rc);
    }
    ~Scan() { sqlite3_finalize(m_stmt); }
    Scan(const Scan&) = delete;
    Scan& operator=(const Scan&) = delete;

    void range(sqlite3_int64 first, sqlite3_int64 last) {
        sqlite3_reset(m_stmt);
        sqlite3_bind_int64(m_stmt, 1, first);
        sqlite3_bind_int64(m_stmt, 2, last);
    }
    // True while there is a row.
    bool step() {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            throw catalogue_detail::sqliteError(m_db, rc);
        return false;
    }
    // The current row into the names. A Name that is not text reads as its text form, as
    // SQLite gives it (none for NULL).
    void take(PackedNames& names) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, 1));
        const auto size = std::size_t(sqlite3_column_bytes(m_stmt, 1));
        names.append(text, size, sqlite3_column_int64(m_stmt, 0));
    }
    void readAll(PackedNames& names) {
        while (step())
            take(names);
    }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

bool samePlace(const Source& s) {
    struct stat st {};
    return s.device != 0 && ::stat(QFile::encodeName(s.path).constData(), &st) == 0 &&
           st.st_dev == s.device && st.st_ino == s.inode;
}

// The upper half on a connection of the helper's own; false when it could not be read.
bool readHalf(const Source& s, sqlite3_int64 first, sqlite3_int64 last, PackedNames& names) {
    sqlite3* db = nullptr;
    bool ok = false;
    try {
        const QByteArray path = QFile::encodeName(s.path);
        if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                            nullptr) == SQLITE_OK &&
            samePlace(s)) {
            sqlite3_exec(db, "PRAGMA cache_size = -512", nullptr, nullptr, nullptr);
            Scan scan(db, s.quoted);
            scan.range(first, last);
            scan.readAll(names);
            ok = samePlace(s);
        }
    } catch (...) {
        ok = false;
    }
    sqlite3_close_v2(db);
    return ok;
}

sqlite3_int64 single(sqlite3* db, const char* sql, bool* isNull = nullptr) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    sqlite3_int64 value = 0;
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            if (isNull)
                *isNull = sqlite3_column_type(st, 0) == SQLITE_NULL;
            value = sqlite3_column_int64(st, 0);
            rc = SQLITE_OK;
        }
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_OK && rc != SQLITE_DONE)
        throw catalogue_detail::sqliteError(db, rc);
    return value;
}

bool isWal(sqlite3* db) {
    sqlite3_stmt* st = nullptr;
    bool wal = true; // when in doubt, no helper
    if (sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW) {
        const auto* mode = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        wal = mode && qstricmp(mode, "wal") == 0;
    }
    sqlite3_finalize(st);
    return wal;
}

} // namespace

PackedNames read(const Source& s) {
    PackedNames names;
    const bool ownTransaction = sqlite3_get_autocommit(s.db) != 0;
    if (ownTransaction) {
        const int rc = sqlite3_exec(s.db, "BEGIN", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            throw catalogue_detail::sqliteError(s.db, rc);
    }
    try {
        bool empty = false;
        const QByteArray bounds = "SELECT min(rowid) FROM " + s.quoted;
        const sqlite3_int64 first = single(s.db, bounds.constData(), &empty);
        const sqlite3_int64 last = single(s.db, ("SELECT max(rowid) FROM " + s.quoted).constData());
        if (!empty) {
            // The distance between the bounds, unsigned: rowids anywhere in the 64-bit range
            // (any SQLite tool can store them) never overflow it.
            const quint64 span = quint64(last) - quint64(first);
            // Room for the rows the bounds allow, up to a million, so that a long read seldom
            // grows its arrays; pages are taken only as they are written.
            const auto room = std::size_t(std::min<quint64>(span, (1u << 20) - 1) + 1);
            names.reserve(room, room * 32);
            Scan scan(s.db, s.quoted);
            const bool wanted = s.helper < 0 ? severalProcessors() : s.helper > 0;
            const bool helped =
                wanted && span >= quint64(kHelperRows) && s.device != 0 && !isWal(s.db);
            const sqlite3_int64 middle = helped ? sqlite3_int64(quint64(first) + span / 2) : last;
            if (helped)
                ++g_halvedReads;
            scan.range(first, middle);
            PackedNames upper;
            bool upperRead = false;
            if (helped) {
                // The first row takes this connection's read lock; the helper starts after.
                if (scan.step()) {
                    scan.take(names);
                    std::thread helper;
                    try {
                        helper =
                            std::thread([&] { upperRead = readHalf(s, middle + 1, last, upper); });
                    } catch (const std::system_error&) {
                        // No thread to be had: the caller reads the upper half after this one.
                    }
                    try {
                        scan.readAll(names);
                    } catch (...) {
                        if (helper.joinable())
                            helper.join();
                        throw;
                    }
                    if (helper.joinable())
                        helper.join();
                    if (g_betweenHalves)
                        g_betweenHalves();
                } else {
                    upperRead = false;
                }
            } else {
                scan.readAll(names);
            }
            if (helped) {
                if (upperRead) {
                    ++g_helperHalves;
                    names.appendAll(std::move(upper));
                } else {
                    upper.clear();
                    scan.range(middle + 1, last);
                    scan.readAll(names);
                }
            }
        }
    } catch (...) {
        if (ownTransaction)
            sqlite3_exec(s.db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    if (ownTransaction)
        sqlite3_exec(s.db, "COMMIT", nullptr, nullptr, nullptr);
    return names;
}

} // namespace NameScan
