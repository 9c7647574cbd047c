/*
 * Downloads batches of http and https addresses through one libcurl multi handle. Each body goes
 * to a temporary file beside its target and is renamed into place only on success. fetchAll holds
 * a mutex for the whole batch and keeps up to parallelTransfers Transfer records active. Its loop
 * checks the cancel flag, starts more jobs, drives the transfers, collects the finished ones, ends
 * stalled ones and polls. The body and header callbacks record activity, byte counts and refusals
 * on each Transfer; finish turns those, with libcurl's code and the HTTP status, into the Result
 * at the job's index and returns the handle to Impl's idle list for reuse.
 */
#include "net/UrlDownloader.h"

#include "base/platform/SystemError.h"

#include <QFile>
#include <QFileInfo>

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// libcurl's global set-up, done once before the first handle is made.
void initCurl() {
    // A function-local static is initialised once even when several downloaders are built at the
    // same time, so curl_global_init runs a single time.
    static const bool done = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        return true;
    }();
    Q_UNUSED(done);
}

QString systemError(int err) {
    return systemErrorText(err);
}

// One transfer under way: its handle, the temporary file its body goes to, and what the
// callbacks learned.
struct Transfer {
    CURL* easy = nullptr;
    int job = -1;
    // Stays -1 until mkostemp succeeds; finish closes it and sets it back to -1.
    int fd = -1;
    QByteArray tempName;
    QByteArray finalName;
    QByteArray url;
    bool secure = false; // an https address: it is never followed to plain http
    // The smaller of the job's maxSize and the downloader's maxFileSize.
    qint64 cap = 0;
    qint64 written = 0;
    // The bytes of the whole fetch so far and how many it may take (negative: no budget).
    qint64* fetched = nullptr;
    qint64 budget = -1;
    bool anyBytes = false; // the server has sent something
    bool tooLarge = false;
    bool overBudget = false;
    int writeErrno = 0;
    // Set when the transfer is added and refreshed by both callbacks; the stall check measures
    // silence from here.
    Clock::time_point lastActivity;
    // Handed to libcurl as its error buffer; a non-zero first byte means libcurl wrote a message
    // there.
    char errorBuffer[CURL_ERROR_SIZE] = {};
};

// Returning anything other than length makes libcurl end the transfer with a write error. The cap
// is tested before the budget, so a body too big for its own file reports TooLarge. Example: cap
// 100, written 90, a chunk of 20 gives 110 > 100, so tooLarge. The budget counts all transfers of
// the fetch: budget 1000, fetched 990, chunk 20 gives overBudget.
size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t length = size * count;
    t->lastActivity = Clock::now();
    t->anyBytes = true;
    if (t->written + qint64(length) > t->cap) {
        t->tooLarge = true;
        return 0; // anything but length ends the transfer
    }
    if (t->budget >= 0 && *t->fetched + qint64(length) > t->budget) {
        t->overBudget = true;
        return 0;
    }
    size_t done = 0;
    // write may take only part of the chunk, so it is called again on the rest; EINTR is retried.
    while (done < length) {
        const ssize_t n = ::write(t->fd, data + done, length - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            t->writeErrno = errno;
            return 0;
        }
        done += size_t(n);
    }
    // The counts grow only once the whole chunk is on disk.
    t->written += qint64(length);
    *t->fetched += qint64(length);
    return length;
}

// Headers count as activity, so anyBytes switches the transfer to the shorter stall limit once the
// server has answered at all.
size_t onHeader(char*, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    t->lastActivity = Clock::now();
    t->anyBytes = true;
    return size * count;
}

} // namespace

struct UrlDownloader::Impl {
    CURLM* multi = nullptr;
    // Handles of finished transfers, kept for the next ones with the options every transfer
    // shares.
    std::vector<CURL*> idle;
    Limits limits;

    // Between fetches every handle sits in idle, because finish returns each one there.
    ~Impl() {
        for (CURL* easy : idle)
            curl_easy_cleanup(easy);
        curl_multi_cleanup(multi);
    }

    // A reused handle keeps these shared options; the per-transfer options are set again by start
    // each time and overwrite the previous transfer's.
    CURL* takeHandle() {
        if (!idle.empty()) {
            CURL* easy = idle.back();
            idle.pop_back();
            return easy;
        }
        CURL* easy = curl_easy_init();
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, long(limits.maxRedirects));
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(limits.connectTimeout.count()));
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, long(limits.transferCeiling.count()));
        // A lowSpeedBytes of 0 or less leaves libcurl's speed check off.
        if (limits.lowSpeedBytes > 0) {
            curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, limits.lowSpeedBytes);
            curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, long(limits.lowSpeedWindow.count()));
        }
        // A transfer dropped while its name is still being looked up must not wait for the
        // system's resolver: the lookup is left to finish on its own, and the window that
        // cancelled stays responsive.
        curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
        // libcurl copies string options, so the temporary encoded name can go at once.
        if (!limits.extraCertificates.isEmpty())
            curl_easy_setopt(easy, CURLOPT_CAINFO,
                             QFile::encodeName(limits.extraCertificates).constData());
        // Statuses of 400 and above end the transfer with CURLE_HTTP_RETURNED_ERROR, which finish
        // reports as HttpStatus.
        curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
        curl_easy_setopt(easy, CURLOPT_USERAGENT, "Vantrelic/4.8");
        return easy;
    }
};

UrlDownloader::UrlDownloader(Limits limits) : m_limits(limits), m_impl(std::make_unique<Impl>()) {
    initCurl();
    // Clamped before Impl gets its copy: with 0, fetchAll would start nothing and report every job
    // Cancelled.
    m_limits.parallelTransfers = std::max(1, m_limits.parallelTransfers);
    m_impl->limits = m_limits;
    m_impl->multi = curl_multi_init();
    curl_multi_setopt(m_impl->multi, CURLMOPT_MAX_HOST_CONNECTIONS,
                      long(m_limits.parallelTransfers));
    // Twice the parallel count is kept in the connection cache, so connections survive between
    // fetches.
    curl_multi_setopt(m_impl->multi, CURLMOPT_MAXCONNECTS, long(m_limits.parallelTransfers * 2));
}

UrlDownloader::UrlDownloader() : UrlDownloader(Limits{}) {}

UrlDownloader::~UrlDownloader() = default;

UrlDownloader& UrlDownloader::shared() {
    static UrlDownloader downloader;
    return downloader;
}

bool UrlDownloader::DownloadFile(const QString& url, const QString& path) {
    return fetch(url, path).ok();
}

// constFirst is sound here because fetchAll returns exactly one result per job.
UrlDownloader::Result UrlDownloader::fetch(const QString& url, const QString& path) {
    return fetchAll({Job{url, path}}).constFirst();
}

// Interrupts the curl_multi_poll in fetchAll's loop, which then sees the cancel flag at the top of
// its next round.
void UrlDownloader::wake() {
    curl_multi_wakeup(m_impl->multi);
}

QString UrlDownloader::reason(const Result& r) {
    switch (r.failure) {
    case Failure::None:
    case Failure::Cancelled:
        return {};
    case Failure::LocalFile:
        return QStringLiteral("Не удалось сохранить файл на диск: ") + r.detail;
    case Failure::Connect:
        switch (r.curlCode) {
        case CURLE_COULDNT_RESOLVE_HOST:
            return QStringLiteral("Сервер не найден.");
        case CURLE_COULDNT_RESOLVE_PROXY:
            return QStringLiteral("Прокси-сервер не найден.");
        case CURLE_COULDNT_CONNECT:
            return QStringLiteral("Сервер отказал в соединении.");
        default:
            // Also reached for a Connect set by a time-out before the first byte.
            return QStringLiteral("Сервер не ответил вовремя.");
        }
    case Failure::Stalled:
        return QStringLiteral("Сервер перестал отвечать.");
    case Failure::TooSlow:
        return QStringLiteral("Сервер передаёт данные слишком медленно.");
    case Failure::TooLarge:
        return QStringLiteral("Файл на сервере слишком велик.");
    case Failure::OverBudget:
        return QStringLiteral("Сервер прислал слишком много данных за одну проверку.");
    case Failure::HttpStatus:
        return QStringLiteral("Сервер ответил: HTTP %1.").arg(r.httpStatus);
    case Failure::Insecure:
        return QStringLiteral(
            "Сервер перенаправил защищённый адрес (https) на незащищённый (http).");
    case Failure::Transfer:
        switch (r.curlCode) {
        case CURLE_PEER_FAILED_VERIFICATION:
            return QStringLiteral("Сертификат сервера не заслуживает доверия.");
        case CURLE_SSL_CONNECT_ERROR:
            return QStringLiteral("Не удалось установить защищённое соединение.");
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_URL_MALFORMAT:
            return QStringLiteral("Неверный адрес сервера.");
        case CURLE_TOO_MANY_REDIRECTS:
            return QStringLiteral("Слишком много перенаправлений.");
        default:
            return QStringLiteral("Соединение прервано.");
        }
    }
    return {};
}

QList<UrlDownloader::Result> UrlDownloader::fetchAll(const QList<Job>& jobs,
                                                     const std::atomic<bool>* cancel,
                                                     const std::function<void(int)>& started,
                                                     qint64 byteBudget) {
    // A second caller blocks here until the running fetch returns.
    std::lock_guard<std::mutex> lock(m_busy);
    Impl& impl = *m_impl;
    // Every result starts as Cancelled, so jobs never started before a cancel keep that.
    QList<Result> results(jobs.size());
    for (Result& r : results)
        r.failure = Failure::Cancelled;

    std::vector<std::unique_ptr<Transfer>> active;
    // Shared by pointer with every transfer; budgetSpent makes the jobs after an OverBudget
    // failure fail without connecting.
    qint64 fetched = 0;
    bool budgetSpent = false;
    // A null flag means the fetch cannot be cancelled.
    auto cancelled = [cancel] { return cancel && cancel->load(); };

    // Ends a transfer: its handle leaves the multi handle, its body becomes the file or is
    // thrown away.
    auto finish = [&](std::unique_ptr<Transfer>& t, CURLcode code, Failure forced) {
        long status = 0;
        // Read before the handle leaves the multi handle.
        curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
        curl_multi_remove_handle(impl.multi, t->easy);
        impl.idle.push_back(t->easy);
        t->easy = nullptr;

        Result r;
        r.httpStatus = int(status);
        r.curlCode = int(code);
        // A failing close counts as a write failure unless an earlier write error is already
        // recorded.
        if (::close(t->fd) != 0 && !t->writeErrno)
            t->writeErrno = errno;
        t->fd = -1;

        // Forced reasons win, then the callback flags, then libcurl's code: a refusal in onBody
        // comes back as CURLE_WRITE_ERROR, which would otherwise read as Transfer.
        if (forced != Failure::None) {
            r.failure = forced;
        } else if (t->tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
            r.failure = Failure::TooLarge;
        } else if (t->overBudget) {
            r.failure = Failure::OverBudget;
            budgetSpent = true;
        } else if (t->writeErrno) {
            r.failure = Failure::LocalFile;
            r.detail = systemError(t->writeErrno);
        } else if (code == CURLE_HTTP_RETURNED_ERROR ||
                   (code == CURLE_OK && (status < 200 || status > 299))) {
            r.failure = Failure::HttpStatus;
        } else if (code == CURLE_OPERATION_TIMEDOUT) {
            // Before the first byte only the connect limit can have run out.
            r.failure = t->anyBytes ? Failure::TooSlow : Failure::Connect;
        } else if (code == CURLE_COULDNT_CONNECT || code == CURLE_COULDNT_RESOLVE_HOST ||
                   code == CURLE_COULDNT_RESOLVE_PROXY) {
            r.failure = Failure::Connect;
        } else if (code == CURLE_UNSUPPORTED_PROTOCOL && t->secure && status >= 300 &&
                   status <= 399) {
            r.failure = Failure::Insecure;
        } else if (code != CURLE_OK) {
            r.failure = Failure::Transfer;
        }
        if (r.failure == Failure::None) {
            // The temporary file sits in the target's folder, so the rename stays within one file
            // system and replaces the target in one step.
            if (::rename(t->tempName.constData(), t->finalName.constData()) != 0) {
                r.failure = Failure::LocalFile;
                r.detail = systemError(errno);
            }
        } else if (r.detail.isEmpty() && code != CURLE_OK) {
            r.detail =
                QString::fromUtf8(t->errorBuffer[0] ? t->errorBuffer : curl_easy_strerror(code));
        }
        // The temporary file is removed on every failure, a failed rename included.
        if (r.failure != Failure::None)
            ::unlink(t->tempName.constData());
        // Stored by job index, so results keep the order of jobs.
        results[t->job] = r;
    };

    auto start = [&](int job) {
        const Job& j = jobs.at(job);
        auto t = std::make_unique<Transfer>();
        t->job = job;
        // Example: maxSize 1 MiB with the 32 MiB default gives 1 MiB; maxSize -1 gives 32 MiB.
        t->cap = j.maxSize >= 0 ? std::min(j.maxSize, m_limits.maxFileSize) : m_limits.maxFileSize;
        t->url = j.url.toUtf8();
        t->secure = t->url.trimmed().toLower().startsWith("https:");
        t->fetched = &fetched;
        t->budget = byteBudget;
        // Checked before any file is made, so a spent budget leaves nothing on disk.
        if (budgetSpent) {
            results[job] = Result{Failure::OverBudget, 0, QString(), 0};
            return;
        }
        const QFileInfo target(j.path);
        t->finalName = QFile::encodeName(target.absoluteFilePath());
        QByteArray temp = QFile::encodeName(target.absolutePath()) + "/.vantrelic-download-XXXXXX";
        // mkostemp fills in the X's in place; O_CLOEXEC keeps the descriptor out of child
        // processes.
        t->fd = ::mkostemp(temp.data(), O_CLOEXEC);
        if (t->fd < 0) {
            results[job] = Result{Failure::LocalFile, 0, systemError(errno), 0};
            return;
        }
        t->tempName = temp;

        CURL* easy = impl.takeHandle();
        t->easy = easy;
        curl_easy_setopt(easy, CURLOPT_URL, t->url.constData());
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, t->secure ? "https" : "http,https");
        curl_easy_setopt(easy, CURLOPT_PRIVATE, t.get());
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, t.get());
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, t.get());
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t->errorBuffer);
        // Refused at once when the server announces a larger body; the write callback
        // refuses it when it does not.
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(t->cap));
        // The stall clock starts when the transfer is queued, not when it connects.
        t->lastActivity = Clock::now();
        if (curl_multi_add_handle(impl.multi, easy) != CURLM_OK) {
            // finish closes the descriptor, removes the temporary file and records Transfer for
            // the job.
            finish(t, CURLE_FAILED_INIT, Failure::Transfer);
            return;
        }
        active.push_back(std::move(t));
    };

    int next = 0;
    for (;;) {
        // Checked at the top of each round; transfers under way lose their temporary files, and
        // jobs not yet started keep their initial Cancelled.
        if (cancelled()) {
            for (auto& t : active)
                finish(t, CURLE_OK, Failure::Cancelled);
            active.clear();
            break;
        }
        while (int(active.size()) < m_limits.parallelTransfers && next < jobs.size()) {
            // Called before start, so progress names the job even when start fails at once.
            if (started)
                started(next);
            start(next++);
        }
        // Empty right after filling means no job is left to run.
        if (active.empty())
            break;

        int running = 0;
        // Advances every transfer without blocking.
        curl_multi_perform(impl.multi, &running);
        int queued = 0;
        while (CURLMsg* msg = curl_multi_info_read(impl.multi, &queued)) {
            if (msg->msg != CURLMSG_DONE)
                continue;
            const CURL* easy = msg->easy_handle;
            const CURLcode code = msg->data.result;
            auto it = std::find_if(active.begin(), active.end(),
                                   [easy](const auto& t) { return t->easy == easy; });
            // A handle not among the active transfers is skipped.
            if (it == active.end())
                continue;
            finish(*it, code, Failure::None);
            active.erase(it);
        }

        // Until the first byte the connect limit runs too: a slow connect is the connect
        // limit's to end, a server that connects and then says nothing the stall limit's.
        const auto now = Clock::now();
        for (auto it = active.begin(); it != active.end();) {
            // Example: with a 15 s connect limit and a 30 s stall limit, a silent transfer is
            // dropped after 45 s before its first byte, or after 30 s of silence later.
            const auto limit = (*it)->anyBytes ? m_limits.stallTimeout
                                               : m_limits.connectTimeout + m_limits.stallTimeout;
            if (now - (*it)->lastActivity > limit) {
                finish(*it, CURLE_OK, Failure::Stalled);
                it = active.erase(it);
            } else {
                ++it;
            }
        }
        if (active.empty() && next >= jobs.size())
            break;
        // Freed slots are filled before waiting, so finished transfers are replaced at once.
        if (int(active.size()) < m_limits.parallelTransfers && next < jobs.size())
            continue; // room for more before waiting
        // Short waits, so that the stall limit and a cancel are seen in time even when
        // nobody wakes us.
        curl_multi_poll(impl.multi, nullptr, 0, 100, nullptr);
    }
    return results;
}
