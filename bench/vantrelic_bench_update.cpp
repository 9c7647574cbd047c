// vantrelic_bench_update [--runs N]
// The update merge: 10,000 new entries into a 100,000-entry category from a loopback HTTP
// server, from the click on "Обновить!" to the list updated and painted, beside its floor measured
// in the same run: libcurl fetching the same 10,000 files with as many parallel transfers, plus
// SQLite inserting them in one transaction. Also the category's append of the merged names
// beside one sort of the whole list, which shows that no name costs a re-sort.
#include "CatalogueGenerator.h"

#include "base/catalogue/CategoryListModel.h"
#include "base/catalogue/CurrentCategory.h"
#include "base/platform/Ansi.h"
#include "base/platform/AppPath.h"
#include "base/platform/Shell.h"
#include "base/update/UpdateServer.h"
#include "gui/toolkit/Dialogs.h"
#include "gui/toolkit/InterfaceStyle.h"
#include "gui/toolkit/VistaButton.h"
#include "gui/update/frmUpdate.h"
#include "net/UrlDownloader.h"
#include "support/RecordingLauncher.h"
#include "support/ScriptedService.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QListView>
#include <QPointer>
#include <QTemporaryDir>
#include <QTextStream>

#include <curl/curl.h>
#include <httplib.h>
#include <sqlite3.h>

#include <algorithm>
#include <fcntl.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

QTextStream out(stdout);
QTextStream err(stderr);

const QString kTable = QStringLiteral("Programs");
constexpr int kExisting = 100000;
constexpr int kNew = 10000;

double msSince(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The update server: static files from memory, kept connections, no Nagle delay (as nginx
// and the like run).
class Server {
public:
    explicit Server(QHash<QByteArray, QByteArray> files) : m_files(std::move(files)) {
        m_server.set_keep_alive_max_count(1000000);
        m_server.set_tcp_nodelay(true);
        // A thread per connection: kept connections waiting for their next request must not
        // hold back new ones.
        m_server.new_task_queue = [] { return new httplib::ThreadPool(64); };
        m_server.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
            const auto it = m_files.constFind(QByteArray::fromStdString(req.target));
            if (it == m_files.cend()) {
                res.status = 404;
                return;
            }
            res.set_content(it->constData(), size_t(it->size()), "application/octet-stream");
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~Server() {
        m_server.stop();
        m_thread.join();
    }
    QString root() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

private:
    const QHash<QByteArray, QByteArray> m_files;
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
};

// The request target of an address of the fake host "http://h": what the server will see.
QByteArray pathOf(const QString& url) {
    return url.mid(8).toLatin1();
}

// ---- the floor ----

struct FloorFile {
    int fd = -1;
};

size_t writeFloor(char* data, size_t size, size_t n, void* user) {
    const auto* f = static_cast<FloorFile*>(user);
    return ::write(f->fd, data, size * n) == ssize_t(size * n) ? size * n : 0;
}

// libcurl alone: the same files, as many at once, over kept connections, each into a file.
double curlFloorMs(const QStringList& urls, const QString& folder, int parallel) {
    QDir().mkpath(folder);
    QElapsedTimer t;
    t.start();
    CURLM* multi = curl_multi_init();
    curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, long(parallel));
    std::vector<CURL*> idle;
    std::vector<FloorFile> files(size_t(urls.size()));
    std::vector<QByteArray> urlBytes;
    urlBytes.reserve(size_t(urls.size()));
    int next = 0, active = 0;
    auto start = [&](int i) {
        CURL* easy = idle.empty() ? curl_easy_init() : idle.back();
        if (!idle.empty())
            idle.pop_back();
        files[size_t(i)].fd =
            ::open(QFile::encodeName(folder + QStringLiteral("/%1").arg(i)).constData(),
                   O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        urlBytes.push_back(urls.at(i).toUtf8());
        curl_easy_setopt(easy, CURLOPT_URL, urlBytes.back().constData());
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, writeFloor);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &files[size_t(i)]);
        curl_easy_setopt(easy, CURLOPT_PRIVATE, reinterpret_cast<void*>(qintptr(i)));
        curl_multi_add_handle(multi, easy);
        ++active;
    };
    while (next < urls.size() || active > 0) {
        while (active < parallel && next < urls.size())
            start(next++);
        int running = 0;
        curl_multi_perform(multi, &running);
        int queued = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
            if (msg->msg != CURLMSG_DONE)
                continue;
            void* priv = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &priv);
            ::close(files[size_t(qintptr(priv))].fd);
            curl_multi_remove_handle(multi, msg->easy_handle);
            idle.push_back(msg->easy_handle);
            --active;
        }
        if (active >= parallel || next >= urls.size())
            curl_multi_poll(multi, nullptr, 0, 100, nullptr);
    }
    for (CURL* easy : idle)
        curl_easy_cleanup(easy);
    curl_multi_cleanup(multi);
    return msSince(t);
}

// SQLite alone: the same rows in one transaction.
double sqliteFloorMs(const QString& path, const QStringList& names, const QStringList& texts) {
    QElapsedTimer t;
    t.start();
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO \"Programs\" (Name, Ref) VALUES (?1, ?2)", -1, &st,
                       nullptr);
    for (int i = 0; i < names.size(); ++i) {
        const QByteArray n = names.at(i).toUtf8(), r = texts.at(i).toUtf8();
        sqlite3_bind_text(st, 1, n.constData(), int(n.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, r.constData(), int(r.size()), SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return msSince(t);
}

bool copyFile(const QString& from, const QString& to) {
    QFile::remove(to);
    return QFile::copy(from, to);
}

void printRow(const QString& figure, double value, double floor, double target) {
    const double ratio = floor > 0 ? value / floor : 0;
    QString verdict;
    if (target > 0)
        verdict = QStringLiteral("<= %1  %2")
                      .arg(target, 0, 'f', 2)
                      .arg(ratio <= target ? QStringLiteral("met") : QStringLiteral("MISSED"));
    out << QStringLiteral("%1 %2 %3 %4  %5\n")
               .arg(figure, -52)
               .arg(QString::number(value, 'f', 1) + QStringLiteral(" ms"), 11)
               .arg(floor > 0 ? QString::number(floor, 'f', 1) + QStringLiteral(" ms")
                              : QStringLiteral("-"),
                    11)
               .arg(floor > 0 ? QString::number(ratio, 'f', 2) : QStringLiteral("-"), 6)
               .arg(verdict);
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("no_proxy", "127.0.0.1,localhost");
    QApplication app(argc, argv);
    QApplication::setStyle(CreateInterfaceStyle());
    QApplication::setQuitOnLastWindowClosed(false);
    int runs = 5;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--runs") && i + 1 < args.size()) {
            runs = qMax(1, args.at(++i).toInt());
        } else {
            err << "usage: vantrelic_bench_update [--runs N]\n";
            return 2;
        }
    }

    QTemporaryDir temp;
    const QString master = temp.filePath(QStringLiteral("master.dat"));
    err << "generating a catalogue of " << kExisting << " entries and a server of "
        << kExisting + kNew << " ...\n";
    err.flush();
    // The generator's first table takes seed 2: the server's first 100,000 names are the
    // category's, the last 10,000 are new.
    CatalogueGenerator::generate(master, {{kTable, kExisting}});
    const QStringList all = CatalogueGenerator::makeNames(kExisting + kNew, 2);
    const QStringList fresh = all.mid(kExisting);
    QStringList texts;
    QHash<QByteArray, QByteArray> files;
    const QString base = QStringLiteral("http://h");
    files.insert(pathOf(UpdateServer::listUrl(base, kTable)), UpdateServer::listFile(all));
    QStringList urls;
    for (int i = 0; i < kNew; ++i) {
        texts << CatalogueGenerator::makeText(777u + quint32(i));
        files.insert(pathOf(UpdateServer::recordUrl(base, kTable, fresh.at(i))),
                     Ansi::encode(texts.last()));
    }
    Server server(files);
    for (const QString& name : fresh)
        urls << UpdateServer::recordUrl(server.root(), kTable, name);

    Dialogs::ScriptedService dialogs;
    Dialogs::setService(&dialogs);
    Shell::RecordingLauncher launcher;
    Shell::setLauncher(&launcher);
    UrlDownloader downloader;
    const int parallel = downloader.limits().parallelTransfers;

    std::vector<double> merge, closed, fetchFloor, insertFloor, append, sortAll;
    for (int run = 0; run <= runs; ++run) {
        // Run 0 warms caches and connections and is not counted.
        const QString appDir = temp.filePath(QStringLiteral("app"));
        QDir(appDir).removeRecursively();
        QDir().mkpath(appDir);
        copyFile(master, appDir + QStringLiteral("/Vantrelic.dat"));
        AppPath::set(appDir);

        CurrentCategory category;
        category.load(kTable);
        QListView view;
        view.setModel(category.list());
        view.setUniformItemSizes(true);
        view.setLayoutMode(QListView::Batched);
        view.setBatchSize(2000);
        view.resize(257, 485);
        view.show();
        QCoreApplication::processEvents();

        QWidget owner;
        QPointer<frmUpdate> w = new frmUpdate(&owner, category, &downloader);
        w->show();
        w->cmbServer->setEditText(server.root());
        dialogs.messages.clear();
        dialogs.answers = {Dialogs::Answer::Yes, Dialogs::Answer::Ok, Dialogs::Answer::No};
        QCoreApplication::processEvents();

        // The floor, on a fresh copy of the same catalogue; measured before the merge in every
        // other run, so that a machine getting busier or quieter favours neither.
        double fetchMs = 0, insertMs = 0;
        auto floor = [&] {
            const QString floorDb = temp.filePath(QStringLiteral("floor.dat"));
            copyFile(master, floorDb);
            const QString folder = temp.filePath(QStringLiteral("floor%1").arg(run));
            ::sync();
            fetchMs = curlFloorMs(urls, folder, parallel);
            insertMs = sqliteFloorMs(floorDb, fresh, texts);
            QDir(folder).removeRecursively();
        };
        if (run % 2 == 1)
            floor();

        // Both sides write and remove ten thousand files: what one left to the disk must not
        // be written back while the other is measured.
        ::sync();
        QElapsedTimer t;
        // The list is updated when the category reports the new entries and the list has
        // painted them (in the program the box that follows lets it paint at once).
        double listedMs = -1;
        QObject::connect(&category, &CurrentCategory::entriesAdded, &view, [&] {
            view.viewport()->repaint();
            listedMs = msSince(t);
        });
        t.start();
        QEventLoop untilClosed;
        QObject::connect(w, &QObject::destroyed, &untilClosed, &QEventLoop::quit);
        emit w->Command1->Click();
        if (w)
            untilClosed.exec();
        const double closedMs = msSince(t);
        if (listedMs < 0 || category.list()->count() != kExisting + kNew ||
            dialogs.messages.size() < 2 ||
            dialogs.messages.at(1).text != QStringLiteral("База обновлена!")) {
            err << "the merge went wrong: " << category.list()->count() << " names listed";
            for (const auto& box : dialogs.messages)
                err << "; box: " << box.text;
            err << "\n";
            return 1;
        }

        if (run % 2 == 0)
            floor();

        // The category's own append of the same entries, and one sort of the whole list.
        copyFile(master, appDir + QStringLiteral("/Vantrelic.dat"));
        CurrentCategory again;
        again.load(kTable);
        QList<NewEntry> entries;
        for (int i = 0; i < kNew; ++i)
            entries.append({fresh.at(i), texts.at(i)});
        t.restart();
        const CategoryResult appended = again.appendMany(entries);
        const double appendMs = msSince(t);
        if (!appended.ok())
            err << "appendMany failed: " << appended.description << "\n";
        CategoryListModel model;
        t.restart();
        model.setNames(all);
        const double sortMs = msSince(t);

        if (run == 0)
            continue;
        merge.push_back(listedMs);
        closed.push_back(closedMs);
        fetchFloor.push_back(fetchMs);
        insertFloor.push_back(insertMs);
        append.push_back(appendMs);
        sortAll.push_back(sortMs);
        err << "run " << run << ": merge " << listedMs << " ms (window closed at " << closedMs
            << " ms), floor " << fetchMs << " + " << insertMs << " ms\n";
        err.flush();
    }
    AppPath::set(QString());

    out << "\nVantrelic update benchmark, " << runs << " runs, medians; " << parallel
        << " parallel transfers\n\n";
    out << QStringLiteral("%1 %2 %3 %4  %5\n")
               .arg(QStringLiteral("figure"), -52)
               .arg(QStringLiteral("value"), 11)
               .arg(QStringLiteral("floor"), 11)
               .arg(QStringLiteral("ratio"), 6)
               .arg(QStringLiteral("target"));
    printRow(QStringLiteral("merge 10,000 into 100,000, click to list updated"), median(merge),
             median(fetchFloor) + median(insertFloor), 2.0);
    printRow(QStringLiteral("  and on to the window closed, scratch files removed"), median(closed),
             0, 0);
    printRow(QStringLiteral("  floor: libcurl fetching the 10,000 files"), median(fetchFloor), 0,
             0);
    printRow(QStringLiteral("  floor: SQLite inserting them, one transaction"), median(insertFloor),
             0, 0);
    printRow(QStringLiteral("appendMany 10,000 into 100,000 vs SQLite + one sort"), median(append),
             median(insertFloor) + median(sortAll), 0);
    printRow(QStringLiteral("  one sort of all 110,000 names (setNames)"), median(sortAll), 0, 0);
    out.flush();
    return 0;
}
