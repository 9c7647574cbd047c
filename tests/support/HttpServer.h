#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>

#include <memory>

// A real HTTP server on 127.0.0.1, inside the test process, on a port the system picks.
// Every path is scripted: what it answers, and how. Paths are the raw request targets, as
// they travel (percent-encoded). Any other path answers 404.
class TestHttpServer {
public:
    struct Reply {
        int status = 200;
        QByteArray body;
        QByteArray location; // sent as Location (for redirects)
        // Sends the first half of the body and then nothing more until the server stops.
        bool stall = false;
        // Sends the body in chunks without announcing its length.
        bool chunked = false;
        // Sends the body dripPiece bytes at a time, one piece every dripEveryMs milliseconds.
        int dripEveryMs = 0;
        int dripPiece = 1;
    };

    struct Request {
        QByteArray target;
        int remotePort = 0; // tells the connections apart
    };

    // With tls, the server speaks https with the certificate of tlsCertificate() (issued to
    // 127.0.0.1, trusted by nobody unless told).
    explicit TestHttpServer(bool tls = false);
    ~TestHttpServer();
    static QString tlsCertificate();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    // "http://127.0.0.1:<port>" (https with tls), no slash at the end.
    QString root() const;
    int port() const;

    void reply(const QByteArray& target, const Reply& reply);
    // A plain 200 with the body.
    void file(const QByteArray& target, const QByteArray& body);

    QList<Request> requests() const;
    QList<QByteArray> targets() const;
    int count(const QByteArray& target) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The path of an entry's record on the server, percent-encoded as it travels.
QByteArray recordTarget(const QString& table, const QString& name);
QByteArray listTarget(const QString& table);

// `python3 -m http.server` serving a folder on 127.0.0.1, a separate web server of the kind
// users run. Stopped (by the test that started it) when it goes out of scope.
class PythonHttpServer {
public:
    // Starts it and waits until it answers; false when it would not start.
    bool start(const QString& folder);
    ~PythonHttpServer();
    QString root() const;

private:
    QProcess m_process;
    int m_port = 0;
};

// A port on 127.0.0.1 that accepts no new connection: its queue is full and nobody takes
// from it, so a connect attempt waits until it gives up.
class BlackHolePort {
public:
    BlackHolePort();
    ~BlackHolePort();
    int port() const { return m_port; }

private:
    int m_listener = -1;
    QList<int> m_clients;
    int m_port = 0;
};
