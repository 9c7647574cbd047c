#pragma once

#include "net/UrlDownloader.h"

#include <QList>
#include <QObject>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

// Runs a downloader's fetchAll() on a thread of its own, so that the window that asked keeps
// repainting, and reports back on the owner's thread. Progress is reported a few times a
// second at most, with the job begun last; a cancel stops the transfers, waits for the thread
// and reports nothing more.
class BackgroundFetch : public QObject {
    Q_OBJECT

public:
    using Results = QList<UrlDownloader::Result>;
    static constexpr std::chrono::milliseconds kProgressInterval{50};

    explicit BackgroundFetch(UrlDownloader& downloader, QObject* parent = nullptr);
    ~BackgroundFetch() override; // cancels

    // Starts the jobs, with the downloader's byte budget for all of them (-1: none); false
    // when a fetch is running already.
    bool start(QList<UrlDownloader::Job> jobs, std::function<void(int job)> progress,
               std::function<void(const Results&)> finished, qint64 byteBudget = -1);
    void cancel();
    bool running() const { return m_running; }

private:
    void reportProgress(unsigned generation);
    void reportFinished(unsigned generation, const Results& results);

    UrlDownloader& m_downloader;
    std::thread m_thread;
    std::atomic<bool> m_cancel{false};
    std::atomic<int> m_lastStarted{-1};
    std::atomic<bool> m_progressPosted{false};
    bool m_running = false;
    // Tells reports of a cancelled fetch, still queued, from those of the current one.
    unsigned m_generation = 0;
    std::function<void(int)> m_progress;
    std::function<void(const Results&)> m_finished;
};
