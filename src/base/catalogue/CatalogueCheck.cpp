/*
 * Runs SQLite's quick check of a catalogue file on a low-priority thread of its own and reports
 * damage at most once through the callback. run() loops: it waits out a quiet spell after each
 * yield(), then calls checkOnce(). checkOnce() opens a read-only connection and publishes it in
 * m_db under m_mutex, so yield() and the destructor can interrupt it. An interrupted pass is
 * started again from the beginning; any other outcome sets m_finished and ends the thread.
 */
#include "base/catalogue/CatalogueCheck.h"

#include <QFile>

#include <chrono>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

CatalogueCheck::CatalogueCheck(std::function<void(const QString&)> damaged)
    : m_damaged(std::move(damaged)) {}

CatalogueCheck::~CatalogueCheck() {
    {
        // Setting m_stopping under the same lock that guards m_db means checkOnce either sees the
        // flag before publishing its connection or gets interrupted after.
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        if (m_db)
            sqlite3_interrupt(m_db);
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void CatalogueCheck::start(const QString& path) {
    if (m_thread.joinable())
        return;
    m_thread = std::thread([this, path] { run(path); });
}

void CatalogueCheck::yield() {
    {
        std::lock_guard lock(m_mutex);
        // A yield before start or after the check has finished does nothing, so later writes never
        // wake or restart a thread.
        if (m_finished.load() || !m_thread.joinable())
            return;
        m_yielded = true;
        if (m_db)
            sqlite3_interrupt(m_db);
    }
    m_wake.notify_all();
}

void CatalogueCheck::run(QString path) {
    // The user's work comes first: the check takes only what the processors leave over.
    ::setpriority(PRIO_PROCESS, pid_t(::syscall(SYS_gettid)), 19);
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            // After a write, a moment of quiet before reading again: writes come in bursts.
            while (!m_stopping && m_yielded) {
                m_yielded = false;
                m_wake.wait_for(lock, std::chrono::milliseconds(kQuietMs),
                                [this] { return m_stopping || m_yielded; });
            }
            if (m_stopping)
                return;
        }
        QString damage;
        if (checkOnce(path, damage)) {
            m_finished = true;
            if (!damage.isEmpty() && m_damaged)
                m_damaged(damage);
            return;
        }
        // After a pass returns false, m_yielded tells an interrupted pass, which is retried, from
        // one that could not open or read the file.
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return;
        if (!m_yielded) {
            // Neither damage nor a yield stopped it (the file busy or gone): nothing to tell.
            m_finished = true;
            return;
        }
    }
}

bool CatalogueCheck::checkOnce(const QString& path, QString& damage) {
    sqlite3* db = nullptr;
    const QByteArray name = QFile::encodeName(path);
    if (sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return false;
    }
    {
        std::lock_guard lock(m_mutex);
        // Checked again here because a yield between the open and the publication would have found
        // m_db null and interrupted nothing.
        if (m_stopping || m_yielded) {
            sqlite3_close_v2(db);
            return false;
        }
        m_db = db;
    }
    ++m_runs;
    // Little cache: the file is read once, and the program's memory stays as it was.
    sqlite3_exec(db, "PRAGMA cache_size = -512", nullptr, nullptr, nullptr);
    sqlite3_busy_timeout(db, 2000);

    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &st, nullptr);
    QString found;
    while (rc == SQLITE_OK || rc == SQLITE_ROW) {
        rc = sqlite3_step(st);
        if (rc != SQLITE_ROW)
            break;
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        const QString line = QString::fromUtf8(text ? text : "");
        // Only the first line other than "ok" is kept for the message.
        if (line != QLatin1String("ok") && found.isEmpty())
            found = line;
    }
    // Read before the statement is finalized and the connection closed, while it still describes
    // the step's failure.
    const QString failure = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(st);
    {
        std::lock_guard lock(m_mutex);
        m_db = nullptr;
    }
    sqlite3_close_v2(db);

    // The mask reduces any extended result code to its primary code.
    const int primary = rc & 0xFF;
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB) {
        damage = CatalogueDamagedText(path, failure);
        return true;
    }
    // Any other code, such as the interrupt from a yield or a lock still held after the 2000 ms
    // timeout, means the pass did not finish.
    if (rc != SQLITE_DONE)
        return false;
    if (!found.isEmpty())
        damage = CatalogueDamagedText(path, found);
    return true;
}

QString CatalogueDamagedText(const QString& file, const QString& detail) {
    return QStringLiteral("Файл каталога ") + file +
           QStringLiteral(" повреждён. Сохраните копию этого файла, пока он ещё читается: до "
                          "следующего запуска программа ничего не будет в него записывать (") +
           detail + QLatin1Char(')');
}
