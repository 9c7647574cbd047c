/*
 * Turns SQLite result codes into CatalogueError values with a Kind and user-facing words, lends
 * prepared statements from a per-connection cache, and routes named fault points to a hook that
 * tests install. Statement and StatementCache share the Entry::borrowed flag: borrow sets it, and
 * the Statement destructor resets the statement and clears it, so each cached statement has at
 * most one user at a time. FaultInjection swaps in a process-wide hook and restores the previous
 * one when destroyed, so injections nest.
 */
#include "base/catalogue/CatalogueStoreDetail.h"

#include <QFile>

namespace catalogue_detail {

namespace {

// The words followed by the file's name when it is known.
QString naming(const QString& words, const QString& file) {
    // An empty file name leaves the words alone, with no trailing space.
    return file.isEmpty() ? words : words + QLatin1Char(' ') + file;
}

} // namespace

CatalogueError sqliteError(int rc, const QString& sqliteText, const QString& file) {
    using Kind = CatalogueError::Kind;
    QString what;
    Kind kind = Kind::Other;
    // Masking with 0xFF reduces an extended result code to its primary code, so
    // SQLITE_IOERR_WRITE, for example, lands in the SQLITE_IOERR case. Kind stays Other for I/O,
    // memory, size and constraint failures.
    switch (rc & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        what = QStringLiteral("Файл каталога занят другой программой: закройте её или повторите "
                              "попытку позже");
        kind = Kind::Busy;
        break;
    case SQLITE_FULL:
        what = QStringLiteral("На диске не хватает места для записи в каталог: освободите место "
                              "и повторите попытку");
        kind = Kind::DiskFull;
        break;
    case SQLITE_READONLY:
        what = naming(QStringLiteral("Файл каталога"), file) +
               QStringLiteral(" открыт только для чтения: проверьте права на файл и его папку");
        kind = Kind::NoAccess;
        break;
    case SQLITE_PERM:
    case SQLITE_AUTH:
        what = naming(QStringLiteral("Нет доступа к файлу каталога"), file);
        kind = Kind::NoAccess;
        break;
    case SQLITE_CANTOPEN:
        what = naming(QStringLiteral("Не удалось открыть файл каталога"), file) +
               QStringLiteral(": проверьте, что он есть и доступен");
        kind = Kind::NoAccess;
        break;
    case SQLITE_NOTADB:
        what =
            naming(QStringLiteral("Файл"), file) + QStringLiteral(" не является базой Vantrelic");
        kind = Kind::NotCatalogue;
        break;
    case SQLITE_CORRUPT:
        what = naming(QStringLiteral("Файл каталога"), file) + QStringLiteral(" повреждён");
        kind = Kind::NotCatalogue;
        break;
    case SQLITE_IOERR:
        what = naming(QStringLiteral("Не удалось прочитать или записать файл каталога"), file);
        break;
    case SQLITE_NOMEM:
        what = QStringLiteral("Не хватает памяти");
        break;
    case SQLITE_TOOBIG:
        what = QStringLiteral("Запись слишком велика");
        break;
    case SQLITE_CONSTRAINT:
        what = naming(QStringLiteral("Файл каталога"), file) +
               QStringLiteral(" не принял запись: она нарушает его правила");
        break;
    default:
        what = naming(QStringLiteral("Ошибка при работе с файлом каталога"), file);
        break;
    }
    // SQLite's own text is appended in brackets whichever case chose the words.
    return CatalogueError(what + QStringLiteral(" (") + sqliteText + QLatin1Char(')'), kind);
}

CatalogueError outOfMemoryError(const QString& file) {
    return CatalogueError(naming(QStringLiteral("Файл каталога"), file) +
                              QStringLiteral(" повреждён или слишком велик: раздел не "
                                             "помещается в память"),
                          CatalogueError::Kind::NotCatalogue);
}

CatalogueError sqliteError(sqlite3* db, int rc, const QString& file) {
    // An explicit file name wins; otherwise the main database's filename is used when the
    // connection reports one.
    QString named = file;
    if (named.isEmpty() && db) {
        const char* own = sqlite3_db_filename(db, "main");
        if (own)
            named = QFile::decodeName(own);
    }
    // Without a connection there is no per-connection message, so the generic text for rc is used
    // instead.
    const QString text = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    return sqliteError(rc, text, named);
}

Statement::~Statement() {
    // A borrowed statement is kept for reuse: reset ends its run and clear_bindings drops old
    // values before the cache's flag marks it free. A statement of its own is finalized.
    if (m_borrowed) {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
        *m_borrowed = false;
    } else {
        sqlite3_finalize(m_stmt);
    }
}

void Statement::bind(int index, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because utf8 is destroyed when
    // bind returns.
    check(sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT));
}

void Statement::bind(int index, sqlite3_int64 value) {
    check(sqlite3_bind_int64(m_stmt, index, value));
}

bool Statement::step() {
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Any code other than ROW or DONE becomes a CatalogueError built from the connection's
    // message.
    throw sqliteError(m_db, rc);
}

void Statement::check(int rc) const {
    if (rc != SQLITE_OK)
        throw sqliteError(m_db, rc);
}

Statement StatementCache::borrow(sqlite3* db, const QByteArray& sql) {
    std::string key = sql.toStdString();
    auto it = m_entries.find(key);
    const bool cached = it != m_entries.end();
    // A cached statement that no one holds is lent directly and stays marked borrowed until the
    // Statement's destructor clears the flag.
    if (cached && !it->second.borrowed) {
        it->second.borrowed = true;
        return Statement(db, it->second.stmt, &it->second.borrowed);
    }
    // Kept for the next use only when it is the first of its SQL; a second user at the same
    // time gets one for itself.
    sqlite3_stmt* stmt = nullptr;
    // Only the first statement for an SQL text is prepared persistent, since it stays in the
    // cache. A second, concurrent one is prepared for that use alone and finalized afterwards.
    const int rc = sqlite3_prepare_v3(db, key.c_str(), int(key.size()),
                                      cached ? 0 : SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        // The error is built before finalize runs, so the message read from the connection is the
        // one from the failed prepare.
        CatalogueError error = sqliteError(db, rc);
        sqlite3_finalize(stmt);
        throw error;
    }
    if (cached)
        return Statement(db, stmt, nullptr);
    // The new entry starts out borrowed. Its flag lives in a map node whose address stays fixed
    // while other entries are added.
    Entry& entry = m_entries.emplace(std::move(key), Entry{stmt, true}).first->second;
    return Statement(db, stmt, &entry.borrowed);
}

void StatementCache::clear() {
    for (auto& [sql, entry] : m_entries)
        sqlite3_finalize(entry.stmt);
    m_entries.clear();
}

namespace {
std::function<void(std::string_view)>& injected() {
    // A function-local static holds the hook. It is empty until an injection is installed.
    static std::function<void(std::string_view)> inject;
    return inject;
}
} // namespace

FaultInjection::FaultInjection(std::function<void(std::string_view)> inject)
    : m_previous(std::move(injected())) {
    injected() = std::move(inject);
}

FaultInjection::~FaultInjection() {
    injected() = std::move(m_previous);
}

void faultPoint(std::string_view point) {
    // With no injection installed this does nothing; an installed hook fails the point by
    // throwing.
    if (injected())
        injected()(point);
}

} // namespace catalogue_detail
