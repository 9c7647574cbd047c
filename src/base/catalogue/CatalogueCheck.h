#pragma once

#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include <sqlite3.h>

// SQLite's quick check of the whole catalogue file, on a thread and a read-only connection of
// its own: a damaged page in a category nobody opened is otherwise found only when a write
// lands on it. A million-entry file takes seconds, so the list never waits for it.
//
// While the check reads, its read lock keeps the program's own writes waiting; a write
// therefore calls yield() first, which stops a running check at once, and the check starts
// again from the beginning once the writes have left it a moment of quiet.
class CatalogueCheck {
public:
    // Called on the check's thread, once, when the file is found damaged, with the damage in
    // the user's words.
    explicit CatalogueCheck(std::function<void(const QString& damage)> damaged);
    // Stops a running check and waits for its thread, which lets go at once.
    ~CatalogueCheck();
    CatalogueCheck(const CatalogueCheck&) = delete;
    CatalogueCheck& operator=(const CatalogueCheck&) = delete;

    // Starts checking the file; only the first call of a check's life does anything.
    void start(const QString& path);
    // A write is about to begin: a running check lets go of the file.
    void yield();

    // How many times the check has started reading the file, and whether one read it to the
    // end: for tests.
    int runs() const { return m_runs.load(); }
    bool finished() const { return m_finished.load(); }

    // How long the writes must leave the file alone before the check starts again.
    static constexpr int kQuietMs = 1500;

private:
    void run(QString path);
    // One pass: empty when the file is sound; the damage when not; nullopt-like flag when
    // stopped or unable to read.
    bool checkOnce(const QString& path, QString& damage);

    std::function<void(const QString&)> m_damaged;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    sqlite3* m_db = nullptr; // the check's connection while it reads, under m_mutex
    bool m_stopping = false;
    bool m_yielded = false;
    std::atomic<int> m_runs{0};
    std::atomic<bool> m_finished{false};
};

// The text shown once when the check finds the file damaged.
QString CatalogueDamagedText(const QString& file, const QString& detail);
