#include "net/BackgroundFetch.h"

#include <QMetaObject>

#include <chrono>

BackgroundFetch::BackgroundFetch(UrlDownloader& downloader, QObject* parent)
    : QObject(parent), m_downloader(downloader) {}

BackgroundFetch::~BackgroundFetch() {
    cancel();
}

bool BackgroundFetch::start(QList<UrlDownloader::Job> jobs, std::function<void(int)> progress,
                            std::function<void(const Results&)> finished, qint64 byteBudget) {
    if (m_running)
        return false;
    if (m_thread.joinable())
        m_thread.join();
    m_running = true;
    m_cancel = false;
    m_lastStarted = -1;
    m_progressPosted = false;
    m_progress = std::move(progress);
    m_finished = std::move(finished);
    const unsigned generation = ++m_generation;
    m_thread = std::thread([this, generation, byteBudget, jobs = std::move(jobs)] {
        // A few reports a second are all an eye can follow; more would only keep the window
        // repainting at the cost of the transfers.
        auto lastPost = std::chrono::steady_clock::time_point();
        const auto started = [this, generation, &lastPost](int job) {
            m_lastStarted = job;
            const auto now = std::chrono::steady_clock::now();
            if (now - lastPost < kProgressInterval || m_progressPosted.exchange(true))
                return;
            lastPost = now;
            // One report waiting in the queue is enough: it reads the latest job.
            QMetaObject::invokeMethod(
                this, [this, generation] { reportProgress(generation); }, Qt::QueuedConnection);
        };
        const Results results = m_downloader.fetchAll(jobs, &m_cancel, started, byteBudget);
        QMetaObject::invokeMethod(
            this, [this, generation, results] { reportFinished(generation, results); },
            Qt::QueuedConnection);
    });
    return true;
}

void BackgroundFetch::cancel() {
    if (m_thread.joinable()) {
        m_cancel = true;
        m_downloader.wake();
        m_thread.join();
    }
    m_running = false;
    ++m_generation;
}

void BackgroundFetch::reportProgress(unsigned generation) {
    m_progressPosted = false;
    if (generation != m_generation || !m_running)
        return;
    if (m_progress)
        m_progress(m_lastStarted);
}

void BackgroundFetch::reportFinished(unsigned generation, const Results& results) {
    if (generation != m_generation || !m_running)
        return;
    if (m_thread.joinable())
        m_thread.join();
    m_running = false;
    // The callback may start the next fetch, so it is taken out first.
    auto finished = std::move(m_finished);
    m_progress = {};
    if (finished)
        finished(results);
}
