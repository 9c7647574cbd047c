/*
 * Web servers for tests on the loopback address: an in-process httplib server whose replies are
 * scripted per request target, a python3 http.server child process serving a folder, and a port
 * whose accept queue stays full. The in-process server listens on its own thread; handler threads
 * share the reply table, request log and a stopping flag under one mutex, and the destructor
 * raises that flag to release waiting handlers before stopping the server.
 */
#include "support/HttpServer.h"

#include <QElapsedTimer>
#include <QHash>
#include <QThread>
#include <QUrl>

#include <httplib.h>

#include <arpa/inet.h>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// A socket bound to 127.0.0.1 on a port the system picks; -1 on failure.
int boundSocket(int* port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The zeroed address leaves port 0, so bind lets the system choose one and getsockname reads
    // it back.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    *port = ntohs(addr.sin_port);
    return fd;
}

bool answers(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(quint16(port));
    // A successful connect only shows that something listens on the port; nothing is sent.
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

} // namespace

struct TestHttpServer::Impl {
    std::unique_ptr<httplib::Server> owned;
    // Refers to whichever of Server or SSLServer owned holds; owned is declared first, so it
    // exists when this reference is bound.
    httplib::Server& server;
    bool tls = false;
    std::thread thread;
    int port = 0;

    // Guards stopping, replies and requests, which handler threads and the test thread both touch.
    mutable std::mutex mutex;
    std::condition_variable released;
    bool stopping = false;
    QHash<QByteArray, Reply> replies;
    QList<Request> requests;

    explicit Impl(bool withTls)
        : owned(withTls ? std::make_unique<httplib::SSLServer>(
                              (QStringLiteral(TEST_TLS_DIR) + "/cert.pem").toStdString().c_str(),
                              (QStringLiteral(TEST_TLS_DIR) + "/key.pem").toStdString().c_str())
                        : std::make_unique<httplib::Server>()),
          server(*owned), tls(withTls) {}

    // Waits the time unless the server stops first; false when it stops.
    bool pause(int ms) {
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate ends the wait early once stopping is set, and wait_for then returns true,
        // so pause returns false.
        return !released.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping; });
    }

    void handle(const httplib::Request& req, httplib::Response& res) {
        const QByteArray target = QByteArray::fromStdString(req.target);
        Reply reply;
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Every request is logged, matched or not, before its reply is looked up; the reply is
            // copied so the body is sent without holding the lock.
            requests.append({target, req.remote_port});
            const auto it = replies.constFind(target);
            if (it == replies.cend()) {
                reply.status = 404;
                reply.body = "<html><body>404 Not Found</body></html>";
            } else {
                reply = *it;
            }
        }
        res.status = reply.status;
        if (!reply.location.isEmpty())
            res.set_header("Location", reply.location.toStdString());
        const QByteArray body = reply.body;
        if (reply.dripEveryMs > 0) {
            const int every = reply.dripEveryMs;
            const size_t piece = size_t(std::max(1, reply.dripPiece));
            res.set_content_provider(
                size_t(body.size()), "application/octet-stream",
                [this, body, every, piece](size_t offset, size_t, httplib::DataSink& sink) {
                    // httplib calls this again at the offset reached so far; the first piece goes
                    // at once and each later one after a pause. With 5 bytes and pieces of 2,
                    // pieces of 2, 2 and 1 bytes go out with two pauses; false ends the response
                    // once the server stops.
                    if (offset > 0 && !pause(every))
                        return false;
                    const size_t n = std::min(piece, size_t(body.size()) - offset);
                    return sink.write(body.constData() + offset, n);
                });
        } else if (reply.stall) {
            res.set_content_provider(size_t(body.size()), "application/octet-stream",
                                     [this, body](size_t offset, size_t, httplib::DataSink& sink) {
                                         // The announced length is the whole body but only its
                                         // first half (3 bytes of 7) is written; the next call
                                         // blocks up to 60 seconds or until the server stops, then
                                         // aborts the response.
                                         if (offset == 0) {
                                             sink.write(body.constData(), size_t(body.size() / 2));
                                             return true;
                                         }
                                         std::unique_lock<std::mutex> lock(mutex);
                                         released.wait_for(lock, std::chrono::seconds(60),
                                                           [this] { return stopping; });
                                         return false;
                                     });
        } else if (reply.chunked) {
            res.set_chunked_content_provider(
                "application/octet-stream", [body](size_t offset, httplib::DataSink& sink) {
                    // At most 4096 bytes per call; done() marks the end, at once for an empty
                    // body.
                    const size_t chunk = std::min<size_t>(4096, size_t(body.size()) - offset);
                    if (chunk > 0)
                        sink.write(body.constData() + offset, chunk);
                    if (offset + chunk >= size_t(body.size()))
                        sink.done();
                    return true;
                });
        } else {
            res.set_content(body.toStdString(), "application/octet-stream");
        }
    }
};

TestHttpServer::TestHttpServer(bool tls) : d(std::make_unique<Impl>(tls)) {
    // A high keep-alive limit lets one connection carry many requests, and the tests tell
    // connections apart by remote port.
    d->server.set_keep_alive_max_count(1000000);
    d->server.set_tcp_nodelay(true);
    // A thread per connection: kept connections waiting for their next request must not
    // hold back new ones.
    d->server.new_task_queue = [] { return new httplib::ThreadPool(64); };
    // The pattern matches every path, so all GET requests reach handle.
    d->server.Get(
        ".*", [this](const httplib::Request& req, httplib::Response& res) { d->handle(req, res); });
    d->port = d->server.bind_to_any_port("127.0.0.1");
    if (d->port <= 0)
        qFatal("the test server could not bind");
    d->thread = std::thread([this] { d->server.listen_after_bind(); });
    // Waits until the listen thread runs, so a test may send requests as soon as the constructor
    // returns.
    while (!d->server.is_running())
        QThread::msleep(1);
}

TestHttpServer::~TestHttpServer() {
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        // The flag is raised before stop so dripping or stalled handlers wake and return instead
        // of holding a worker thread until their wait runs out.
        d->stopping = true;
    }
    d->released.notify_all();
    d->server.stop();
    d->thread.join();
}

QString TestHttpServer::root() const {
    return QStringLiteral("%1://127.0.0.1:%2")
        .arg(d->tls ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(d->port);
}

QString TestHttpServer::tlsCertificate() {
    return QStringLiteral(TEST_TLS_DIR) + QStringLiteral("/cert.pem");
}

int TestHttpServer::port() const {
    return d->port;
}

void TestHttpServer::reply(const QByteArray& target, const Reply& reply) {
    std::lock_guard<std::mutex> lock(d->mutex);
    d->replies.insert(target, reply);
}

void TestHttpServer::file(const QByteArray& target, const QByteArray& body) {
    Reply r;
    r.body = body;
    reply(target, r);
}

QList<TestHttpServer::Request> TestHttpServer::requests() const {
    std::lock_guard<std::mutex> lock(d->mutex);
    // A copy taken under the lock, so the caller may read it while requests keep arriving.
    return d->requests;
}

QList<QByteArray> TestHttpServer::targets() const {
    QList<QByteArray> out;
    for (const Request& r : requests())
        out << r.target;
    return out;
}

int TestHttpServer::count(const QByteArray& target) const {
    return int(targets().count(target));
}

QByteArray recordTarget(const QString& table, const QString& name) {
    // Table and name are encoded apart, so a "/" in a name stays inside its segment as %2F.
    return "/vt_upd/" + QUrl::toPercentEncoding(table) + "/base/" + QUrl::toPercentEncoding(name);
}

QByteArray listTarget(const QString& table) {
    return "/vt_upd/" + QUrl::toPercentEncoding(table) + "/spisok.txt";
}

// ---- python3 -m http.server ----

bool PythonHttpServer::start(const QString& folder) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        // The port is free a moment ago; another program may take it first, hence the tries.
        const int fd = boundSocket(&m_port);
        if (fd < 0)
            return false;
        ::close(fd);
        // It logs every request; the tests read what arrived from the catalogue instead.
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start(QStringLiteral("python3"),
                        {QStringLiteral("-m"), QStringLiteral("http.server"),
                         QString::number(m_port), QStringLiteral("--bind"),
                         QStringLiteral("127.0.0.1"), QStringLiteral("--directory"), folder});
        // A missing python3 makes start return false at once rather than retrying.
        if (!m_process.waitForStarted(10000))
            return false;
        QElapsedTimer waited;
        waited.start();
        // Polls every 20 ms for up to 20 seconds; if the process exits first, for instance because
        // the port was taken, the loop ends and the next attempt picks another port.
        while (m_process.state() == QProcess::Running && waited.elapsed() < 20000) {
            if (answers(m_port))
                return true;
            QThread::msleep(20);
        }
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    return false;
}

PythonHttpServer::~PythonHttpServer() {
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QString PythonHttpServer::root() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

// ---- a port that never accepts ----

BlackHolePort::BlackHolePort() {
    m_listener = boundSocket(&m_port);
    // A backlog of 0 and connections that are never accepted keep the queue full.
    if (m_listener < 0 || ::listen(m_listener, 0) != 0)
        qFatal("no listening socket");
    // Fill the accept queue; the next connection attempt gets no answer at all.
    for (int i = 0; i < 3; ++i) {
        // Non-blocking, so connect returns at once while the handshake completes in the
        // background.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(quint16(m_port));
        ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        m_clients << fd;
    }
    // Gives those handshakes time to land in the queue before a test connects.
    QThread::msleep(100);
}

BlackHolePort::~BlackHolePort() {
    for (int fd : m_clients)
        ::close(fd);
    ::close(m_listener);
}
