#pragma once

#include <QList>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

// Fetches web addresses into local files over libcurl (http and https only). A file appears
// under its name only once its transfer has completed: the body goes to a temporary file
// beside it, which is renamed at the end and removed on any failure, so a failed, refused or
// cut transfer never leaves a file behind. HTTP errors (status 400 and above) are failures;
// redirects are followed a few times; proxies come from the environment (http_proxy,
// https_proxy, no_proxy). Connections are kept between transfers and reused.
//
// One downloader serves the program for the whole run (shared()); tests make their own with
// shorter limits. A downloader runs one fetch at a time and may be used from any thread.
class UrlDownloader {
public:
    // No connection within this time ends the attempt.
    static constexpr std::chrono::milliseconds kConnectTimeout{15000};
    // A transfer during which no byte arrives for this long is given up: a server that
    // accepts and then says nothing, or stops half-way, never holds the program. Before the
    // first byte the connect time-out is allowed on top.
    static constexpr std::chrono::milliseconds kStallTimeout{30000};
    // A transfer slower than this on average over the window is given up: a server that
    // drips a byte now and then defeats the stall limit, not this one.
    static constexpr long kLowSpeedBytes = 64; // bytes a second
    static constexpr std::chrono::seconds kLowSpeedWindow{60};
    // No transfer, connect included, takes longer than this, however it goes.
    static constexpr std::chrono::milliseconds kTransferCeiling{15 * 60 * 1000};
    // Larger bodies are refused, whether the server announces the size or not.
    static constexpr qint64 kMaxFileSize = 32 * 1024 * 1024;
    // Redirects followed for one address.
    static constexpr int kMaxRedirects = 5;
    // Transfers run at once by fetchAll().
    static constexpr int kParallelTransfers = 8;

    struct Limits {
        std::chrono::milliseconds connectTimeout = kConnectTimeout;
        std::chrono::milliseconds stallTimeout = kStallTimeout;
        long lowSpeedBytes = kLowSpeedBytes; // 0: no speed limit
        std::chrono::seconds lowSpeedWindow = kLowSpeedWindow;
        std::chrono::milliseconds transferCeiling = kTransferCeiling;
        qint64 maxFileSize = kMaxFileSize;
        int maxRedirects = kMaxRedirects;
        int parallelTransfers = kParallelTransfers;
        // A file of PEM certificates trusted instead of the system's; empty for the system's.
        QString extraCertificates;
    };

    enum class Failure {
        None,
        Cancelled,
        LocalFile,  // the temporary file could not be made, written or renamed
        Connect,    // no connection (refused, unknown host, connect time-out)
        Stalled,    // no byte for the stall time
        TooSlow,    // below the minimum speed over its window, or past the overall ceiling
        TooLarge,   // the body is larger than the cap
        OverBudget, // the fetch's total of bytes is spent
        HttpStatus, // the server answered with an error status
        Insecure,   // an https address redirected to plain http
        Transfer,   // anything else on the way (bad address, cut connection, TLS, redirects)
    };

    struct Result {
        Failure failure = Failure::None;
        int httpStatus = 0; // the last status the server sent, 0 when none
        QString detail;     // libcurl's or the system's words, for the curious
        int curlCode = 0;   // libcurl's code for the failure, 0 when none
        bool ok() const { return failure == Failure::None; }
    };

    // Why a transfer failed, in a few Russian words for the user: the server was not found,
    // refused the connection, did not answer in time, has a certificate that is not trusted,
    // answered with an HTTP status. Empty for a transfer that succeeded or was cancelled.
    static QString reason(const Result& result);

    struct Job {
        QString url;
        QString path;
        qint64 maxSize = -1; // a tighter cap for this file; -1 takes the downloader's
    };

    UrlDownloader();
    explicit UrlDownloader(Limits limits);
    ~UrlDownloader();
    UrlDownloader(const UrlDownloader&) = delete;
    UrlDownloader& operator=(const UrlDownloader&) = delete;

    // The program's downloader, made at its first use and kept for the run.
    static UrlDownloader& shared();

    const Limits& limits() const { return m_limits; }

    // Fetches one address into the file; true when the file now holds the whole body.
    bool DownloadFile(const QString& url, const QString& path);
    Result fetch(const QString& url, const QString& path);

    // Fetches every job, parallelTransfers at a time, and returns one result per job in the
    // order given. When byteBudget is not negative the bodies of all jobs together may not
    // exceed it: the transfer that would pass it and every job after it fail OverBudget. started(i)
    // is called (on the calling thread) as job i begins. When *cancel becomes true the fetch ends
    // soon after (wake() makes it at once): transfers under way are dropped with their temporary
    // files, and every job not finished is reported Cancelled.
    QList<Result> fetchAll(const QList<Job>& jobs, const std::atomic<bool>* cancel = nullptr,
                           const std::function<void(int)>& started = {}, qint64 byteBudget = -1);

    // Wakes a fetch waiting on the network so that it looks at its cancel flag now. Safe from
    // any thread.
    void wake();

private:
    struct Impl;
    Limits m_limits;
    std::unique_ptr<Impl> m_impl;
    std::mutex m_busy; // one fetch at a time
};
