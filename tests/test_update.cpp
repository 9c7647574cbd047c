/*
 * Tests for the update check, from the server's name list down to the rows stored in the
 * catalogue. The name parser and name rules are tested on their own, then UrlDownloader's limits,
 * redirects, proxy, parallel fetches, cancel and byte budget against a local TestHttpServer, then
 * the frmUpdate window end to end through UpdateFixture. Each window test scripts the server's
 * replies and the answers to the message boxes, then compares the boxes shown, the status line,
 * the table's rows, the record requests the server saw and the files left in the test folder. A
 * getaddrinfo override defined here lets tests stage a name that is unknown and a lookup that
 * hangs.
 */
#include "base/catalogue/CatalogueStore.h"
#include "base/catalogue/CategoryListModel.h"
#include "base/catalogue/CurrentCategory.h"
#include "base/platform/AppPath.h"
#include "base/platform/Links.h"
#include "base/update/UpdateMerge.h"
#include "base/update/UpdateServer.h"
#include "gui/main/frmMain.h"
#include "gui/toolkit/VistaButton.h"
#include "gui/update/frmUpdate.h"
#include "net/UrlDownloader.h"
#include "support/HttpServer.h"
#include "support/MainWindowFixture.h"
#include "support/TestEnv.h"
#include "support/Windows.h"

#include <QComboBox>
#include <QDirIterator>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

#include <condition_variable>
#include <dlfcn.h>
#include <mutex>
#include <netdb.h>
#include <sqlite3.h>
#include <string_view>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

// The system's resolver, as libcurl's lookup thread calls it, with names of the tests' own:
// "*.never-answers.test" wait until released (a name server that never replies),
// "*.not-found.test" are unknown at once. Every other name goes to the system.
namespace fakeResolver {
// Guards release; the hung lookups wait on it, and the test takes it to set the flag.
std::mutex mutex;
// Notified by the test after it sets release, waking every lookup held in the override.
std::condition_variable released;
// Stays true once set, so a test that stages a hang must set it back to false first, as
// closingDuringALookupReturnsAtOnce does.
bool release = false;
// Atomic so the test thread can poll it without the mutex; it counts lookups now held inside the
// override.
std::atomic<int> waiting{0};
} // namespace fakeResolver

// Declared as the C library declares it: a cancellation point, so without noexcept.
extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints,
                           addrinfo** res) {
    using Real = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
    // RTLD_NEXT yields the next definition after this one in lookup order, the C library's own;
    // the function-local static makes that lookup happen once, with thread-safe initialisation.
    static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "getaddrinfo"));
    // A null node becomes an empty name, which matches neither suffix, and the original null is
    // still what the real resolver gets.
    const std::string_view name = node ? node : "";
    // The wait is bounded at 20 seconds so that a test which never releases cannot keep a lookup
    // thread forever; released or timed out, the lookup reports the temporary failure EAI_AGAIN.
    if (name.ends_with(".never-answers.test")) {
        using namespace fakeResolver;
        // Counted before the lock is taken, so the test sees the lookup as under way as soon as it
        // has entered.
        ++waiting;
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate covers spurious wakeups and a release that was set before this wait began.
        released.wait_for(lock, 20s, [] { return release; });
        --waiting;
        return EAI_AGAIN;
    }
    // Reported at once, with no wait, as a name the resolver does not know.
    if (name.ends_with(".not-found.test"))
        return EAI_NONAME;
    // Every other name goes to the system, including the loopback addresses of the tests' own
    // servers.
    return real(node, service, hints, res);
}

namespace {

// The table of the catalogue under test; it also forms the path segment of every list and record
// address.
const QString kTable = QStringLiteral("Programs");
// The exact box texts the window shows; tests compare them whole, so a change in wording fails
// them.
const QString kQuestionWhatsNew =
    QStringLiteral("Читать что нового? (будет выполнен переход на сайт)");
const QString kUpdated = QStringLiteral("База обновлена!");
const QString kError = QStringLiteral("Произошла ошибка!");
const QString kUpToDate = QStringLiteral("У вас самая свежая база данных!");

// The caps the tests use: small enough to exceed cheaply, a stall given up after a second.
constexpr qint64 kTestCap = 64 * 1024;

// Short limits so each failure shows within seconds: fewer than lowSpeedBytes in each
// lowSpeedWindow counts as too slow, and a whole transfer is given up at transferCeiling.
UrlDownloader::Limits testLimits() {
    UrlDownloader::Limits limits;
    limits.connectTimeout = 2000ms;
    limits.stallTimeout = 1000ms;
    limits.lowSpeedBytes = 100;
    limits.lowSpeedWindow = 2s;
    limits.transferCeiling = 4000ms;
    limits.maxFileSize = kTestCap;
    return limits;
}

// Lookups of the machine's own proxy settings are kept out of the name tests.
struct NoProxy {
    // Saves and clears both spellings of each proxy variable, so that no lookup goes to a proxy
    // host in place of the name under test.
    NoProxy() {
        for (const char* var :
             {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"}) {
            saved << qMakePair(QByteArray(var), qgetenv(var));
            qunsetenv(var);
        }
    }
    // Only values that were not empty are put back; a variable set to an empty value before is
    // left unset.
    ~NoProxy() {
        for (const auto& [var, value] : saved)
            if (!value.isEmpty())
                qputenv(var.constData(), value);
    }
    QList<QPair<QByteArray, QByteArray>> saved;
};

// A reply sent a few bytes at a time: piece bytes every everyMs milliseconds.
TestHttpServer::Reply drip(const QByteArray& body, int everyMs, int piece) {
    TestHttpServer::Reply r;
    r.body = body;
    r.dripEveryMs = everyMs;
    r.dripPiece = piece;
    return r;
}

// Every file under the folder, as paths relative to it, sorted.
QStringList filesUnder(const QString& folder) {
    // Hidden and System are included so that dot files, sockets and links left behind are counted
    // as well.
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

// The text of every record served here: Cyrillic and a CRLF break, so a stored row equals
// textOf(name) only if the code page and line breaks come through unchanged.
QString textOf(const QString& name) {
    return QStringLiteral("Текст ") + name + QStringLiteral("\r\nвторая строка");
}

TestHttpServer::Reply ok(const QByteArray& body) {
    TestHttpServer::Reply r;
    r.body = body;
    return r;
}

// The body is never empty, so a failure can only be told from the status code, not from a missing
// body.
TestHttpServer::Reply status(int code) {
    TestHttpServer::Reply r;
    r.status = code;
    r.body = "<html><body>Error " + QByteArray::number(code) + "</body></html>";
    return r;
}

// The list is encoded with toAnsi, in the single-byte code page the list is read in, as the
// parsing rows show for Windows-1251.
TestHttpServer::Reply listOf(const QString& text) {
    return ok(toAnsi(text));
}

// The rows every window test starts from; the Cyrillic name lets the letter-case matching be
// tested beyond ASCII.
const Rows kExisting{{QStringLiteral("Alpha"), QStringLiteral("Текст Alpha")},
                     {QStringLiteral("Бета"), QStringLiteral("Текст Бета")}};

// The update window over "Программы" of a fresh catalogue, with a downloader of short limits.
struct UpdateFixture {
    // Order matters: the catalogue is created and filled, and the category loaded, before the
    // window that is given the category is built.
    explicit UpdateFixture(const Rows& existing = kExisting,
                           UrlDownloader::Limits limits = testLimits())
        : downloader(limits) {
        CreateCatalogue(catalogue());
        fill(kTable, existing);
        category.load(kTable);
        w = new frmUpdate(&owner, category, &downloader);
        w->show();
    }
    // delete on a QPointer whose window is already gone deletes null, which does nothing; the
    // deferred deletes are then flushed so the window is gone before the downloader and category
    // members it was given are destroyed.
    ~UpdateFixture() {
        delete w.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Clicks "Обновить!" with the address typed in and waits until the check has ended.
    void check(const QString& server) {
        // The window is given the address as typed, the same as a user editing the box.
        w->cmbServer->setEditText(server);
        emit w->Command1->Click();
        // The window may delete itself after a merge, so both a null pointer and a finished check
        // end the wait; 60 seconds bounds a check that hangs.
        QTRY_VERIFY_WITH_TIMEOUT(!w || !w->checking(), 60000);
        // Flushing the deferred deletes and waiting for scratch removals here lets later checks of
        // the folder see its final state.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        UpdateMerge::waitForScratchRemovals();
    }
    // Closes the window if it still exists, then settles deletes and scratch removals as check
    // does.
    void closeWindow() {
        if (w)
            w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        UpdateMerge::waitForScratchRemovals();
    }

    // The parent given to the window, so it opens as a child of a widget that outlives it.
    QWidget owner;
    CurrentCategory category;
    UrlDownloader downloader;
    // A QPointer, so tests can see that the window deleted itself after a merge or a close.
    QPointer<frmUpdate> w;
};

// The texts of all boxes shown so far, in the order they appeared.
QStringList boxTexts(const TestEnv& env) {
    QStringList texts;
    for (const auto& box : env.dialogs.messages)
        texts << box.text;
    return texts;
}

// The record requests the server saw, in order.
QList<QByteArray> recordRequests(const TestHttpServer& server) {
    // The list request is left out: only record paths and redirect targets count, so a test can
    // tell which records were asked for.
    QList<QByteArray> out;
    for (const QByteArray& t : server.targets())
        if (t.contains("/base/") || t.startsWith("/elsewhere/"))
            out << t;
    return out;
}

// A record the script serves, by name, with the reply given for its address.
struct Record {
    QString name;
    TestHttpServer::Reply reply;
};

// The usual record: the text of textOf(name), encoded as the server sends it.
Record rec(const QString& name) {
    return {name, ok(toAnsi(textOf(name)))};
}

// A record served with a reply of its own, such as an error status or a stalled body.
Record rec(const QString& name, const TestHttpServer::Reply& reply) {
    return {name, reply};
}

// One scripted server and what the user must see and the catalogue must hold after it.
struct Case {
    // The reply to the list request.
    TestHttpServer::Reply list;
    // Records served by name; a name in the list with no record here fails to download, as the
    // "records missing" row shows.
    QList<Record> records;
    QList<Dialogs::Answer> answers;       // empty: every box takes its first button (Yes, OK)
    QStringList boxes;                    // the texts of the boxes, in order
    QString stat;                         // the status line when the window stays open
    QStringList added;                    // the entries appended, in storage order
    QList<QByteArray> asked;              // the record requests, in any order
    QList<TestHttpServer::Reply> extra{}; // served at /elsewhere/<n>
};

} // namespace

// These declarations let the three types be used as columns of the data-driven tests and read back
// with QFETCH.
Q_DECLARE_METATYPE(Case)
Q_DECLARE_METATYPE(TestHttpServer::Reply)
Q_DECLARE_METATYPE(UrlDownloader::Failure)

class TestUpdate : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function and each of its data rows.
    void init();
    // Closes any window a failed test left open, so the next test starts without it.
    void cleanup();

    void listParsing_data();
    void listParsing();
    void namesThatCannotBeEntries_data();
    void namesThatCannotBeEntries();
    void addressesArePercentEncoded();

    void downloaderLimits_data();
    void downloaderLimits();
    void downloaderConnectTimeout();
    void downloaderGoesThroughTheEnvironmentsProxy();
    void downloaderFetchesInParallelOverFewConnections();
    void downloaderCancelDropsEverything();
    void downloaderByteBudget();
    void closingDuringALookupReturnsAtOnce();

    void runsFromTheMainWindow();
    void checkAgainstServer_data();
    void checkAgainstServer();
    void failuresAreExplained_data();
    void failuresAreExplained();
    void budgetsOfOneCheck();
    void scratchFolderIsNeverFollowed_data();
    void scratchFolderIsNeverFollowed();
    void scratchRemovalGoesAside();
    void mergeTellsTheCategoryAndOffersWhatsNew_data();
    void mergeTellsTheCategoryAndOffersWhatsNew();
    void secondCheckStartsAfresh();
    void busyWindowIgnoresClicksAndCancelsOnClose();
    void storeFailureAddsNothing();
};

// Requests to the tests' own servers bypass a proxy, while a proxy set for another host, as in the
// proxy test, is still used.
void TestUpdate::init() {
    // A proxy of the machine must not stand between the tests and their own servers.
    qputenv("no_proxy", "127.0.0.1,localhost");
}

void TestUpdate::cleanup() {
    closeWindows();
}

// ---- the list and the names ----

void TestUpdate::listParsing_data() {
    // Besides the names kept, the parser counts the lines it dropped as blank, unsafe or repeated.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("blank");
    QTest::addColumn<int>("unsafe");
    QTest::addColumn<int>("repeated");

    // An empty body gives no names and no counts.
    QTest::newRow("empty") << QByteArray() << QStringList{} << 0 << 0 << 0;
    QTest::newRow("no break after the last")
        << QByteArray("a\r\nb") << QStringList{"a", "b"} << 0 << 0 << 0;
    QTest::newRow("break after the last")
        << QByteArray("a\r\nb\r\n") << QStringList{"a", "b"} << 0 << 0 << 0;
    // Three blank lines: the leading one and the two between "a" and "b".
    QTest::newRow("blank lines") << QByteArray("\r\na\r\n\r\n\r\nb") << QStringList{"a", "b"} << 3
                                 << 0 << 0;
    // A bare LF and a bare CR each end a line, just as CRLF does.
    QTest::newRow("bare LF and CR")
        << QByteArray("a\nb\rc") << QStringList{"a", "b", "c"} << 0 << 0 << 0;
    // Spaces around a name are part of it: " Ёлка " is kept as sent.
    QTest::newRow("Windows-1251, blanks kept")
        << toAnsi(QStringLiteral(" Ёлка \r\nигра")) << QStringList{" Ёлка ", "игра"} << 0 << 0 << 0;
    // Three repeats: "ИГРА" and "игра" match "Игра", "game" matches "Game"; the first spelling of
    // each is kept.
    QTest::newRow("repeats in any letter case")
        << toAnsi(QStringLiteral("Игра\r\nИГРА\r\nигра\r\nGame\r\ngame"))
        << QStringList{"Игра", "Game"} << 0 << 0 << 3;
    // Eight unsafe lines: "../Options.ini", "a/b", "..", "/etc/x", "c\d", the one with a tab, "."
    // and the 51 x's; the 50 y's and ".hidden" pass.
    QTest::newRow("unsafe names")
        << QByteArray("../Options.ini\r\na/b\r\n..\r\n/etc/x\r\nc\\d\r\ntab\there\r\n.\r\n" +
                      QByteArray(51, 'x') + "\r\n" + QByteArray(50, 'y') + "\r\n.hidden")
        << QStringList{QString(50, 'y'), ".hidden"} << 0 << 8 << 0;
}

// QTEST compares each count with the column of the same name.
void TestUpdate::listParsing() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, names);
    const UpdateServer::NameList list = UpdateServer::parseList(bytes);
    QCOMPARE(list.names, names);
    QTEST(list.blank, "blank");
    QTEST(list.unsafe, "unsafe");
    QTEST(list.repeated, "repeated");
}

// The problem is stored as an int, because the column holds the enum cast from
// UpdateServer::NameProblem.
void TestUpdate::namesThatCannotBeEntries_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("problem");
    using P = UpdateServer::NameProblem;
    QTest::newRow("ordinary") << QStringLiteral("Пасхалка в Word 97 (скрытая игра)")
                              << int(P::None);
    // Only "." and ".." are dot names; dots elsewhere, even three alone, are allowed.
    QTest::newRow("dots inside") << QStringLiteral("a..b") << int(P::None);
    QTest::newRow("three dots") << QStringLiteral("...") << int(P::None);
    QTest::newRow("empty") << QString() << int(P::Empty);
    // The limit counts characters: 51 Cyrillic letters are too long, while the busy-window test
    // uses 50 as the longest allowed.
    QTest::newRow("51 characters") << QString(51, QChar(0x0439)) << int(P::TooLong);
    QTest::newRow("NUL") << QString(QChar(0)) + QStringLiteral("x") << int(P::ControlCharacter);
    QTest::newRow("line break") << QStringLiteral("a\nb") << int(P::ControlCharacter);
    // U+0098 is a C1 control character and is refused, like the C0 controls above it.
    QTest::newRow("C1 control of the code page")
        << QStringLiteral("a\u0098b") << int(P::ControlCharacter);
    QTest::newRow("slash") << QStringLiteral("a/b") << int(P::PathSeparator);
    // A backslash counts as a separator as well, so a name cannot step out of the folder on either
    // kind of path.
    QTest::newRow("backslash") << QStringLiteral("..\\Options.ini") << int(P::PathSeparator);
    QTest::newRow("dot") << QStringLiteral(".") << int(P::DotName);
    QTest::newRow("dot dot") << QStringLiteral("..") << int(P::DotName);
}

void TestUpdate::namesThatCannotBeEntries() {
    QFETCH(QString, name);
    QTEST(int(UpdateServer::nameProblem(name)), "problem");
}

void TestUpdate::addressesArePercentEncoded() {
    // The server address is used as typed: the preset ones end in "/", which doubles it.
    QCOMPARE(UpdateServer::listUrl(QStringLiteral("https://example.org/"), kTable),
             QStringLiteral("https://example.org//vt_upd/Programs/spisok.txt"));
    // The name is sent as percent-encoded UTF-8; '/' becomes %2F so it cannot add a path level,
    // and '%', '+', '?', '#' and the space are encoded too.
    QCOMPARE(UpdateServer::recordUrl(QStringLiteral("http://h"), kTable,
                                     QStringLiteral("Ёлка 100% a+b?#/")),
             QStringLiteral("http://h/vt_upd/Programs/base/"
                            "%D0%81%D0%BB%D0%BA%D0%B0%20100%25%20a%2Bb%3F%23%2F"));
}

// ---- the downloader ----

void TestUpdate::downloaderLimits_data() {
    // The path is the one fetched; it differs from "/file" only for the redirect loop.
    QTest::addColumn<TestHttpServer::Reply>("reply");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<UrlDownloader::Failure>("failure");
    using F = UrlDownloader::Failure;

    // Chunked replies carry no length, so the cap is tested while the body arrives: exactly the
    // cap passes, one byte more is refused.
    TestHttpServer::Reply chunked = ok(QByteArray(kTestCap, 'c'));
    chunked.chunked = true;
    TestHttpServer::Reply chunkedOver = ok(QByteArray(kTestCap + 1, 'c'));
    chunkedOver.chunked = true;
    // The server stops sending part way, so only the one-second stall limit can end the transfer.
    TestHttpServer::Reply stall = ok(QByteArray(1000, 's'));
    stall.stall = true;
    // A redirect to "/there", which the test serves, so a followed redirect delivers "moved here".
    TestHttpServer::Reply toThere = status(302);
    toThere.location = "/there";
    // "/loop" redirects to itself; the downloader must give up with Transfer rather than follow it
    // forever.
    TestHttpServer::Reply loop = status(302);
    loop.location = "/loop";

    QTest::newRow("complete") << ok("body") << QByteArray("/file") << F::None;
    // An empty body is still a success.
    QTest::newRow("empty body") << ok("") << QByteArray("/file") << F::None;
    QTest::newRow("404 page") << status(404) << QByteArray("/file") << F::HttpStatus;
    QTest::newRow("500") << status(500) << QByteArray("/file") << F::HttpStatus;
    // Here the length is announced, so the transfer is refused as TooLarge.
    QTest::newRow("announced over the cap")
        << ok(QByteArray(kTestCap + 1, 'a')) << QByteArray("/file") << F::TooLarge;
    QTest::newRow("unannounced over the cap") << chunkedOver << QByteArray("/file") << F::TooLarge;
    QTest::newRow("exactly the cap") << chunked << QByteArray("/file") << F::None;
    QTest::newRow("stalled") << stall << QByteArray("/file") << F::Stalled;
    QTest::newRow("redirected") << toThere << QByteArray("/file") << F::None;
    QTest::newRow("redirect loop") << loop << QByteArray("/loop") << F::Transfer;
    // A byte now and then keeps the stall limit away; the average speed gives it up.
    QTest::newRow("slow drip") << drip(QByteArray(1000, 'd'), 300, 1) << QByteArray("/file")
                               << F::TooSlow;
    // 1000 bytes every 100 ms is about 10000 bytes a second, well above the low-speed floor, but
    // 60000 bytes take about six seconds, past the four-second ceiling; 60000 is under the
    // 65536-byte cap, so TooLarge does not apply.
    QTest::newRow("fast enough but past the ceiling")
        << drip(QByteArray(60000, 'd'), 100, 1000) << QByteArray("/file") << F::TooSlow;
}

// fetch and DownloadFile are checked to agree: the bool from DownloadFile is true exactly when
// fetch reports no failure.
void TestUpdate::downloaderLimits() {
    QFETCH(TestHttpServer::Reply, reply);
    QFETCH(QByteArray, path);
    QFETCH(UrlDownloader::Failure, failure);

    TestEnv env;
    TestHttpServer server;
    server.reply(path, reply);
    server.file("/there", "moved here");
    // A file of the same name is there already: a failed transfer must leave it alone.
    env.writeBytes(QStringLiteral("dl/target"), "old");

    UrlDownloader downloader(testLimits());
    const UrlDownloader::Result result =
        downloader.fetch(server.root() + QString::fromLatin1(path), env.path("dl/target"));
    QCOMPARE(result.failure, failure);
    QCOMPARE(
        downloader.DownloadFile(server.root() + QString::fromLatin1(path), env.path("dl/again")),
        failure == UrlDownloader::Failure::None);
    if (result.ok()) {
        // For the redirect rows the body comes from "/there", not from the reply that was fetched.
        const QByteArray expected = reply.location.isEmpty() ? reply.body : "moved here";
        QCOMPARE(env.readBytes("dl/target"), expected);
        // Both successful downloads are present and nothing else is left beside them.
        QCOMPARE(filesUnder(env.path("dl")), (QStringList{"again", "target"}));
    } else {
        // A failed fetch must leave the existing target exactly as it was.
        QCOMPARE(env.readBytes("dl/target"), QByteArray("old"));
        // Neither the body nor a temporary file is left.
        QCOMPARE(filesUnder(env.path("dl")), QStringList{"target"});
    }
}

// Connect failures, covering both a port that times out and one that refuses.
void TestUpdate::downloaderConnectTimeout() {
    TestEnv env;
    QDir().mkpath(env.path("dl"));
    UrlDownloader downloader(testLimits());

    // The test expects a Connect failure on this port once the two-second connect limit has run
    // out.
    BlackHolePort silent;
    const auto timedOut = downloader.fetch(
        QStringLiteral("http://127.0.0.1:%1/x").arg(silent.port()), env.path("dl/x"));
    QCOMPARE(timedOut.failure, UrlDownloader::Failure::Connect);

    // The server is created and destroyed in a scope, so its port has no listener when the fetch
    // tries it.
    int closedPort = 0;
    {
        TestHttpServer gone;
        closedPort = gone.port();
    }
    const auto refused =
        downloader.fetch(QStringLiteral("http://127.0.0.1:%1/x").arg(closedPort), env.path("dl/x"));
    QCOMPARE(refused.failure, UrlDownloader::Failure::Connect);

    // Only http and https: the user may type any address into the server box.
    const auto other = downloader.fetch(QStringLiteral("file:///etc/hostname"), env.path("dl/x"));
    QCOMPARE(other.failure, UrlDownloader::Failure::Transfer);
    // None of the three failed fetches left a file.
    QCOMPARE(filesUnder(env.path("dl")), QStringList{});
}

void TestUpdate::downloaderGoesThroughTheEnvironmentsProxy() {
    TestEnv env;
    QDir().mkpath(env.path("dl"));
    // The test server stands in as the proxy: it is asked for the whole address, and the
    // host in it is never looked up.
    TestHttpServer proxy;
    // The target is registered as the whole address, since a proxy receives the absolute form of
    // the request.
    proxy.file("http://update.example.invalid/vt_upd/x", "through the proxy");
    qputenv("http_proxy", proxy.root().toLatin1());
    UrlDownloader downloader(testLimits());
    const auto result = downloader.fetch(QStringLiteral("http://update.example.invalid/vt_upd/x"),
                                         env.path("dl/x"));
    // Unset before the checks, so that a failing check does not leave the proxy set for later
    // tests.
    qunsetenv("http_proxy");
    QVERIFY2(result.ok(), qPrintable(result.detail));
    QCOMPARE(env.readBytes("dl/x"), QByteArray("through the proxy"));
    // Exactly one request, for the whole address.
    QCOMPARE(proxy.targets(), QList<QByteArray>{"http://update.example.invalid/vt_upd/x"});
}

// Sixty jobs over four parallel transfers; every body must land in its own file.
void TestUpdate::downloaderFetchesInParallelOverFewConnections() {
    TestEnv env;
    QDir().mkpath(env.path("dl"));
    TestHttpServer server;
    QList<UrlDownloader::Job> jobs;
    for (int i = 0; i < 60; ++i) {
        const QByteArray path = "/f" + QByteArray::number(i);
        server.file(path, "body " + QByteArray::number(i));
        jobs.append(
            {server.root() + QString::fromLatin1(path), env.path(QStringLiteral("dl/f%1").arg(i))});
    }
    UrlDownloader::Limits limits = testLimits();
    // Four parallel transfers, so at most four connections should ever be opened.
    limits.parallelTransfers = 4;
    UrlDownloader downloader(limits);
    QList<int> started;
    // No cancel flag; the callback records each job as it starts.
    const auto results = downloader.fetchAll(jobs, nullptr, [&](int job) { started << job; });
    QCOMPARE(results.size(), 60);
    for (int i = 0; i < 60; ++i) {
        QVERIFY2(results.at(i).ok(), qPrintable(results.at(i).detail));
        QCOMPARE(env.readBytes(QStringLiteral("dl/f%1").arg(i)), "body " + QByteArray::number(i));
    }
    // The start callback is called once for each of the sixty jobs.
    QCOMPARE(started.size(), 60);
    // Connections are kept and reused, at most one per parallel transfer, also by the next
    // fetch.
    downloader.fetch(jobs.first().url, env.path("dl/again"));
    // Each distinct client port is a separate connection; there may be no more than the four
    // parallel transfers.
    QSet<int> ports;
    for (const auto& r : server.requests())
        ports.insert(r.remotePort);
    QVERIFY2(ports.size() <= 4, qPrintable(QString::number(ports.size())));
}

// Twenty-one jobs that all stall; only the cancel can end them.
void TestUpdate::downloaderCancelDropsEverything() {
    TestEnv env;
    QDir().mkpath(env.path("dl"));
    TestHttpServer server;
    TestHttpServer::Reply stall = ok(QByteArray(1000, 's'));
    stall.stall = true;
    server.reply("/stall", stall);
    QList<UrlDownloader::Job> jobs{{server.root() + "/stall", env.path("dl/stall")}};
    for (int i = 0; i < 20; ++i)
        jobs.append({server.root() + "/stall", env.path(QStringLiteral("dl/s%1").arg(i))});

    // The default stall limit: only the cancel can end this fetch early.
    UrlDownloader downloader;
    std::atomic<bool> cancel{false};
    // Waits until at least two transfers reached the server, bounded at 30 seconds, then sets the
    // flag before calling wake, so whatever the wake rouses sees it set.
    std::thread canceller([&] {
        QElapsedTimer waited;
        waited.start();
        while (server.count("/stall") < 2 && waited.elapsed() < 30000)
            std::this_thread::sleep_for(10ms);
        cancel = true;
        downloader.wake();
    });
    // Blocks this thread until every job has ended; the canceller is joined afterwards.
    const auto results = downloader.fetchAll(jobs, &cancel);
    canceller.join();
    QVERIFY2(server.count("/stall") >= 2, "the transfers never reached the server");
    // Every job fails as Cancelled, including those that never started.
    for (const auto& r : results)
        QCOMPARE(r.failure, UrlDownloader::Failure::Cancelled);
    // No part body or temporary file is left for any cancelled job.
    QCOMPARE(filesUnder(env.path("dl")), QStringList{});
}

// Six bodies of 4000 bytes fetched one at a time against a budget of 10000: two make 8000, a third
// would make 12000.
void TestUpdate::downloaderByteBudget() {
    TestEnv env;
    QDir().mkpath(env.path("dl"));
    TestHttpServer server;
    QList<UrlDownloader::Job> jobs;
    for (int i = 0; i < 6; ++i) {
        server.file("/f" + QByteArray::number(i), QByteArray(4000, 'b'));
        jobs.append({server.root() + QStringLiteral("/f%1").arg(i),
                     env.path(QStringLiteral("dl/f%1").arg(i))});
    }
    UrlDownloader::Limits limits = testLimits();
    limits.parallelTransfers = 1;
    UrlDownloader downloader(limits);
    // Two bodies fit; the third would pass the budget, and nothing is fetched after it.
    const auto results = downloader.fetchAll(jobs, nullptr, {}, 10000);
    QList<UrlDownloader::Failure> failures;
    for (const auto& r : results)
        failures << r.failure;
    using F = UrlDownloader::Failure;
    QCOMPARE(failures, (QList<F>{F::None, F::None, F::OverBudget, F::OverBudget, F::OverBudget,
                                 F::OverBudget}));
    QCOMPARE(filesUnder(env.path("dl")), (QStringList{"f0", "f1"}));
    // Three requests: the third body was asked for and refused, and the jobs after it were never
    // sent.
    QCOMPARE(server.requests().size(), 3);
}

void TestUpdate::closingDuringALookupReturnsAtOnce() {
    {
        // Reset first, since an earlier test may have left release set.
        std::lock_guard<std::mutex> lock(fakeResolver::mutex);
        fakeResolver::release = false;
    }
    // Without proxy variables the lookup is of the typed host itself and so reaches the override.
    const NoProxy noProxy;
    TestEnv env;
    UpdateFixture f;
    f.w->cmbServer->setEditText(QStringLiteral("http://update.never-answers.test"));
    emit f.w->Command1->Click();
    // Waits until the lookup is actually held in the override.
    QTRY_VERIFY_WITH_TIMEOUT(fakeResolver::waiting > 0, 10000);

    // The lookup is still under way: closing must not wait for it.
    f.closeWindow();
    // Read right after closing: had the close waited for the lookup, it would have waited out the
    // 20-second bound and the count would be zero.
    const bool stillLooking = fakeResolver::waiting > 0;
    {
        std::lock_guard<std::mutex> lock(fakeResolver::mutex);
        // Released only after the reading, so the held lookups can end; notify_all is called once
        // the lock is dropped.
        fakeResolver::release = true;
    }
    fakeResolver::released.notify_all();
    QVERIFY2(stillLooking, "closing the window waited for the name lookup");
    QVERIFY(!f.w);
    QCOMPARE(env.dialogs.messages.size(), 0);
    // Only the catalogue file remains; the cancelled check left no scratch folder.
    QCOMPARE(filesUnder(env.dir()), QStringList{"Vantrelic.dat"});
    // The abandoned lookup ends on its own.
    QTRY_COMPARE_WITH_TIMEOUT(fakeResolver::waiting.load(), 0, 10000);
}

// ---- the window ----

void TestUpdate::runsFromTheMainWindow() {
    // The list has "alpha", which matches the existing "Alpha", so two names are new: "Zed" and
    // "Bravo".
    TestEnv env;
    TestHttpServer server;
    server.reply(listTarget(kTable), listOf("Zed\r\nalpha\r\nBravo"));
    server.reply(recordTarget(kTable, "Zed"), rec("Zed").reply);
    server.reply(recordTarget(kTable, "Bravo"), rec("Bravo").reply);
    // The main window's category starts with "Alpha" and "Charlie", and "Charlie" is selected.
    MainWindowFixture m(named({QStringLiteral("Alpha"), QStringLiteral("Charlie")}));
    m.select(QStringLiteral("Charlie"));

    emit m.w.cmdUpdate->Click();
    QPointer<frmUpdate> w = lastModal<frmUpdate>(env);
    QVERIFY(w);
    QCOMPARE(w->parentWidget(), &m.w);
    QVERIFY(w->isVisible());
    QCOMPARE(w->windowTitle(), QStringLiteral("Обновление базы - Программы"));
    QCOMPARE(w->size(), QSize(328, 81));
    QCOMPARE(w->Label1->text(), QStringLiteral("Сервер:"));
    QCOMPARE(w->Command1->Caption(), QStringLiteral("Обновить!"));
    QCOMPARE(w->stat->text(), QStringLiteral("Вас приветстует менеджер обновлений Vantrelic..."));
    QVERIFY(w->cmbServer->isEditable());
    QCOMPARE(w->cmbServer->currentText(), Links::UpdateServer);
    // The preset address ends in "/", which is why the list address doubles it.
    QVERIFY(Links::UpdateServer.endsWith(QLatin1Char('/')));
    QCOMPARE(w->cmbServer->count(), 3);
    QCOMPARE(w->cmbServer->itemText(1), Links::UpdateServerSecond);
    QCOMPARE(w->cmbServer->itemText(2), Links::UpdateMirror);
    // These lists and the file box are helpers the window keeps hidden.
    for (QWidget* hidden : {static_cast<QWidget*>(w->List1), static_cast<QWidget*>(w->List2),
                            static_cast<QWidget*>(w->File1)})
        QVERIFY(!hidden->isVisible());

    // The merged names take their sorted places in the main list, the count follows, and
    // the entry the user had selected stays selected.
    w->cmbServer->setEditText(server.root());
    emit w->Command1->Click();
    // The window closes itself after a merge; 30 seconds bounds the whole check.
    QTRY_VERIFY_WITH_TIMEOUT(!w, 30000);
    // Only the first two boxes are compared: the question and the confirmation.
    QCOMPARE(boxTexts(env).mid(0, 2), (QStringList{"Новых записей 2, обновить?", kUpdated}));
    QCOMPARE(m.w.listModel->names(), (QStringList{"Alpha", "Bravo", "Charlie", "Zed"}));
    QCOMPARE(m.w.lblCount->text(), QStringLiteral("Количество записей: 4"));
    QCOMPARE(m.w.selectedName(), QStringLiteral("Charlie"));
}

// Case fields are filled in declaration order: list, records, answers, boxes, status line, added,
// asked, extra. An empty status line means the window closed after a merge.
void TestUpdate::checkAgainstServer_data() {
    QTest::addColumn<Case>("c");
    const QString ask1 = QStringLiteral("Новых записей 1, обновить?");
    const QString ask2 = QStringLiteral("Новых записей 2, обновить?");
    const QString ask3 = QStringLiteral("Новых записей 3, обновить?");
    const QString gamma = QStringLiteral("Gamma"), delta = QStringLiteral("Delta"),
                  epsilon = QStringLiteral("Epsilon");
    const QByteArray gammaAt = "/vt_upd/Programs/base/Gamma";
    const QByteArray deltaAt = "/vt_upd/Programs/base/Delta";
    const QByteArray epsilonAt = "/vt_upd/Programs/base/Epsilon";

    const QString failed = QStringLiteral("Ошибка обновления!");
    // A failing list asks for no records and the window stays open with the failure in its status
    // line.
    QTest::newRow("list 404") << Case{
        status(404), {}, {}, {kError + "\nСервер ответил: HTTP 404."}, failed};
    QTest::newRow("list 500") << Case{
        status(500), {}, {}, {kError + "\nСервер ответил: HTTP 500."}, failed};
    QTest::newRow("list over the cap") << Case{ok(QByteArray(kTestCap + 1, 'a')),
                                               {},
                                               {},
                                               {kError + "\nФайл на сервере слишком велик."},
                                               failed};
    // An empty list means the catalogue is up to date, unlike a list that is present but holds
    // nothing usable.
    QTest::newRow("list empty") << Case{ok(""), {}, {}, {kUpToDate}, "Обновлений нет."};
    // Both names match existing rows in another letter case, so the "alpha" record served here is
    // never asked for.
    QTest::newRow("known names in another letter case")
        << Case{listOf("alpha\r\nБЕТА\r\n"), {rec("alpha")}, {}, {kUpToDate}, "Обновлений нет."};
    QTest::newRow("no break after the last") << Case{listOf("Alpha\r\nGamma"),
                                                     {rec(gamma)},
                                                     {},
                                                     {ask1, kUpdated, kQuestionWhatsNew},
                                                     {},
                                                     {gamma},
                                                     {gammaAt}};
    // Listed Gamma then Delta, but stored Delta then Gamma.
    QTest::newRow("trailing break and blank lines, appended alphabetically")
        << Case{listOf("\r\nGamma\r\n\r\nDelta\r\n"),
                {rec(gamma), rec(delta)},
                {},
                {ask2, kUpdated, kQuestionWhatsNew},
                {},
                {delta, gamma},
                {gammaAt, deltaAt}};
    // The first spelling, "gamma", is the one kept, requested and stored.
    QTest::newRow("repeats in any letter case") << Case{listOf("gamma\r\nGAMMA\r\nGamma\r\nALPHA"),
                                                        {rec("gamma")},
                                                        {},
                                                        {ask1, kUpdated, kQuestionWhatsNew},
                                                        {},
                                                        {"gamma"},
                                                        {"/vt_upd/Programs/base/gamma"}};
    // Six names skipped: "../Options.ini", "a/b", "..", "/etc/x", the one with a control byte and
    // the 51 x's. Records for two of them are served, so any request for them would show in the
    // asked list.
    QTest::newRow("unsafe names") << Case{
        listOf("../Options.ini\r\na/b\r\n..\r\n/etc/x\r\nbad\x01name\r\n" + QString(51, 'x') +
               "\r\nGamma"),
        {rec(gamma), rec("../Options.ini"), rec("..")},
        {},
        {ask1, "Добавлено записей: 1 из 1.\nПропущено недопустимых имён в списке сервера: 6.",
         kQuestionWhatsNew},
        {},
        {gamma},
        {gammaAt}};
    // Delta has no record; it is still asked for and reported as one that could not be loaded.
    QTest::newRow("records missing")
        << Case{listOf("Gamma\r\nDelta\r\nEpsilon"),
                {rec(gamma), rec(epsilon)},
                {},
                {ask3, "Добавлено записей: 2 из 3.\nНе удалось загрузить: 1.", kQuestionWhatsNew},
                {},
                {epsilon, gamma},
                {gammaAt, deltaAt, epsilonAt}};
    // Even with nothing added the window closes and the what's-new question is still asked.
    QTest::newRow("nothing arrives")
        << Case{listOf("Gamma\r\nDelta"),
                {rec(gamma, status(500)), rec(delta, status(404))},
                {},
                {ask2, "Добавлено записей: 0 из 2.\nНе удалось загрузить: 2.", kQuestionWhatsNew},
                {},
                {},
                {gammaAt, deltaAt}};
    // An empty record text is rejected; the other record of the batch is still added.
    QTest::newRow("empty record") << Case{
        listOf("Gamma\r\nDelta"),
        {rec(gamma, ok("")), rec(delta)},
        {},
        {ask2,
         "Добавлено записей: 1 из 2.\nОтклонено (пустой или негодный текст, или такая запись "
         "уже есть): 1.",
         kQuestionWhatsNew},
        {},
        {delta},
        {gammaAt, deltaAt}};
    // The catalogue would keep only what comes before a NUL: such a record is refused, and
    // the others of the batch still go in.
    QTest::newRow("records with a NUL") << Case{
        listOf("Gamma\r\nDelta\r\nEpsilon"),
        {rec(gamma, ok(QByteArray("\0Text", 5))), rec(delta, ok(QByteArray("Te\0xt", 5))),
         rec(epsilon)},
        {},
        {ask3,
         "Добавлено записей: 1 из 3.\nОтклонено (пустой или негодный текст, или такая запись "
         "уже есть): 2.",
         kQuestionWhatsNew},
        {},
        {epsilon},
        {gammaAt, deltaAt, epsilonAt}};
    // Unannounced over the cap, and a record whose body stops: both fail to download, and the
    // third still goes in.
    TestHttpServer::Reply overCap = ok(QByteArray(kTestCap + 1, 'a'));
    overCap.chunked = true;
    TestHttpServer::Reply stall = ok(QByteArray(1000, 's'));
    stall.stall = true;
    QTest::newRow("record over the cap, stalled record")
        << Case{listOf("Gamma\r\nDelta\r\nEpsilon"),
                {rec(gamma, overCap), rec(delta, stall), rec(epsilon)},
                {},
                {ask3, "Добавлено записей: 1 из 3.\nНе удалось загрузить: 2.", kQuestionWhatsNew},
                {},
                {epsilon},
                {gammaAt, deltaAt, epsilonAt}};
    // The record's address redirects to "/elsewhere/0", served from extra; both addresses appear
    // among the requests.
    TestHttpServer::Reply moved = status(301);
    moved.location = "/elsewhere/0";
    QTest::newRow("record redirected") << Case{listOf("Gamma"),
                                               {rec(gamma, moved)},
                                               {},
                                               {ask1, kUpdated, kQuestionWhatsNew},
                                               {},
                                               {gamma},
                                               {gammaAt, "/elsewhere/0"},
                                               {ok(toAnsi(textOf(gamma)))}};
    // Names with Cyrillic letters, spaces and the signs '+', '%' and '#'; their addresses are
    // percent-encoded UTF-8.
    const QString word = QStringLiteral("Пасхалка в Word 97");
    const QString fir = QStringLiteral("Ёлка + 100% #1");
    QTest::newRow("Cyrillic, blanks and signs in names")
        << Case{listOf(word + "\r\n" + fir),
                {rec(word), rec(fir)},
                {},
                {ask2, kUpdated, kQuestionWhatsNew},
                {},
                {fir, word},
                {"/vt_upd/Programs/base/"
                 "%D0%9F%D0%B0%D1%81%D1%85%D0%B0%D0%BB%D0%BA%D0%B0%20%D0%B2%20Word%2097",
                 "/vt_upd/Programs/base/%D0%81%D0%BB%D0%BA%D0%B0%20%2B%20100%25%20%231"}};
    // Declining the question adds nothing, asks for no record and leaves the window open.
    QTest::newRow("answer No") << Case{listOf("Gamma"),
                                       {rec(gamma)},
                                       {Dialogs::Answer::No},
                                       {ask1},
                                       "Проверяем наличие обновлений"};
}

// Runs one Case: serves the scripted list and records, queues the box answers, runs a check and
// compares everything afterwards.
void TestUpdate::checkAgainstServer() {
    QFETCH(Case, c);
    TestEnv env;
    TestHttpServer server;
    server.reply(listTarget(kTable), c.list);
    for (const Record& r : c.records)
        server.reply(recordTarget(kTable, r.name), r.reply);
    for (int i = 0; i < c.extra.size(); ++i)
        server.reply("/elsewhere/" + QByteArray::number(i), c.extra.at(i));
    // Answers are taken in order by the boxes; any box past them takes its first button.
    env.dialogs.answers.assign(c.answers.cbegin(), c.answers.cend());

    UpdateFixture f;
    f.check(server.root());
    // Ends here if the check itself failed to finish, so that no further mismatches are reported
    // after it.
    if (QTest::currentTestFailed())
        return;

    QCOMPARE(boxTexts(env), c.boxes);
    if (c.stat.isEmpty()) {
        QVERIFY2(!f.w, "the window closes after a merge");
    } else {
        QVERIFY(f.w);
        QCOMPARE(f.w->stat->text(), c.stat);
        // The scratch folder stays until the window closes, however it is closed.
        QVERIFY(QFileInfo::exists(env.path("tmp/base")));
        f.closeWindow();
    }

    // The expected table is the starting rows followed by each added name with textOf of that
    // name.
    Rows expected = kExisting;
    for (const QString& name : c.added)
        expected << qMakePair(name, textOf(name));
    QCOMPARE(rowsOf(kTable), expected);

    QList<QByteArray> asked = recordRequests(server);
    // Both lists are sorted, because parallel transfers reach the server in no fixed order.
    std::sort(asked.begin(), asked.end());
    std::sort(c.asked.begin(), c.asked.end());
    QCOMPARE(asked, c.asked);
    // The list is asked for exactly once per check.
    QCOMPARE(server.count(listTarget(kTable)), 1);
    // Nothing of the check is left, and nothing was written anywhere else.
    QCOMPARE(filesUnder(env.dir()), QStringList{"Vantrelic.dat"});
}

// The server column names how it is reached: "not found", "closed" and "silent" by address alone,
// "http", "https" and "trusted https" through the test server.
void TestUpdate::failuresAreExplained_data() {
    QTest::addColumn<QString>("server"); // which server answers, and how it is reached
    QTest::addColumn<TestHttpServer::Reply>("list");
    QTest::addColumn<QString>("reason");

    // An empty reply, for the rows whose server is never reached.
    const TestHttpServer::Reply none;
    TestHttpServer::Reply downgrade = status(302);
    // The https server redirects to a plain http address.
    downgrade.location = "http://127.0.0.1:1/vt_upd/Programs/spisok.txt";
    QTest::newRow("server not found") << "not found" << none << "Сервер не найден.";
    QTest::newRow("connection refused") << "closed" << none << "Сервер отказал в соединении.";
    QTest::newRow("no answer") << "silent" << none << "Сервер не ответил вовремя.";
    // The test server's certificate is not added to the trusted ones in this row, so TLS
    // verification fails.
    QTest::newRow("certificate not trusted")
        << "https" << ok("Gamma") << "Сертификат сервера не заслуживает доверия.";
    QTest::newRow("HTTP status") << "http" << status(503) << "Сервер ответил: HTTP 503.";
    QTest::newRow("redirect from https to http")
        << "trusted https" << downgrade
        << "Сервер перенаправил защищённый адрес (https) на незащищённый (http).";
    // One byte every 400 ms, about five in each two-second window, under the 100 required.
    QTest::newRow("slow drip") << "http" << drip(toAnsi("Gamma\r\nDelta"), 400, 1)
                               << "Сервер передаёт данные слишком медленно.";
    // A list with nothing usable is the server's fault, not "no news".
    const QString junk = QStringLiteral("Сервер прислал негодный список.");
    QTest::newRow("an error page served as the list")
        << "http"
        << ok("<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<title>Error</title>\r\n</head>\r\n"
              "<body>Not here</body>\r\n</html>\r\n")
        << junk;
    QTest::newRow("a page without a doctype")
        << "http" << ok("\r\n  <HTML><BODY>Gateway Timeout</BODY></HTML>") << junk;
    // A fixed seed makes the same bytes on every run; each byte is the top byte of the next state.
    QByteArray random(3000, '\0');
    quint32 x = 12345;
    for (char& c : random)
        c = char((x = x * 1103515245u + 12345u) >> 24);
    QTest::newRow("random bytes") << "http" << ok(random) << junk;
    // All four lines are unsafe, the 60 n's being too long, so nothing usable is left.
    QTest::newRow("only unsafe names")
        << "http" << ok("../x\r\na/b\r\n..\r\n" + QByteArray(60, 'n')) << junk;
}

void TestUpdate::failuresAreExplained() {
    QFETCH(QString, server);
    QFETCH(TestHttpServer::Reply, list);
    QFETCH(QString, reason);
    const NoProxy noProxy;
    TestEnv env;
    // True for both "https" rows.
    const bool tls = server.endsWith(QLatin1String("https"));
    TestHttpServer http(tls);
    http.reply(listTarget(kTable), list);
    BlackHolePort silent;
    int closedPort = 0;
    {
        TestHttpServer gone;
        closedPort = gone.port();
    }
    UrlDownloader::Limits limits = testLimits();
    // Only here is the test server's certificate trusted, so the connection succeeds and it is the
    // redirect that fails.
    if (server == QLatin1String("trusted https"))
        limits.extraCertificates = TestHttpServer::tlsCertificate();
    // Picks the address for the row: a name the resolver override reports unknown, a port with no
    // listener, a port that gives no answer, or the test server.
    const QString address =
        server == QLatin1String("not found") ? QStringLiteral("http://update.not-found.test")
        : server == QLatin1String("closed")  ? QStringLiteral("http://127.0.0.1:%1").arg(closedPort)
        : server == QLatin1String("silent")
            ? QStringLiteral("http://127.0.0.1:%1").arg(silent.port())
            : http.root();

    UpdateFixture f(kExisting, limits);
    f.check(address);
    QCOMPARE(boxTexts(env), QStringList{kError + QLatin1Char('\n') + reason});
    QVERIFY(f.w);
    QCOMPARE(f.w->stat->text(), QStringLiteral("Ошибка обновления!"));
    // After a failure the button can be pressed again.
    QVERIFY(f.w->Command1->isEnabled());
    QCOMPARE(rowsOf(kTable), kExisting);
    f.closeWindow();
    QCOMPARE(filesUnder(env.dir()), QStringList{"Vantrelic.dat"});
}

// Limits of a single check: how many names it offers, and the room it needs on disk.
void TestUpdate::budgetsOfOneCheck() {
    TestEnv env;
    TestHttpServer server;
    // More new names than one check takes: the rest wait for the next check.
    QStringList many;
    for (int i = 0; i < UpdateMerge::kMaxNamesPerCheck + 3; ++i)
        many << QStringLiteral("n%1").arg(i);
    server.reply(listTarget(kTable), listOf(many.join(QStringLiteral("\r\n"))));
    UrlDownloader::Limits limits = testLimits();
    // The full cap, so the long list itself is not refused by the small test cap.
    limits.maxFileSize = UrlDownloader::kMaxFileSize;
    // Declined, so the first check fetches no record.
    env.dialogs.answers = {Dialogs::Answer::No};
    UpdateFixture f(kExisting, limits);
    f.check(server.root());
    QCOMPARE(boxTexts(env), QStringList{QStringLiteral("Новых записей %1, обновить?\n(Ещё 3 "
                                                       "будут предложены при следующей "
                                                       "проверке.)")
                                            .arg(UpdateMerge::kMaxNamesPerCheck)});
    // The names offered are the first kMaxNamesPerCheck of the list, in list order.
    QCOMPARE(frmUpdate::items(f.w->List2).size(), UpdateMerge::kMaxNamesPerCheck);
    QCOMPARE(frmUpdate::items(f.w->List2).constLast(),
             QStringLiteral("n%1").arg(UpdateMerge::kMaxNamesPerCheck - 1));

    // A disk with too little room: refused before any record is asked for.
    env.dialogs.messages.clear();
    env.dialogs.answers = {};
    server.reply(listTarget(kTable), listOf("Gamma\r\nDelta"));
    server.reply(recordTarget(kTable, "Gamma"), rec("Gamma").reply);
    server.reply(recordTarget(kTable, "Delta"), rec("Delta").reply);
    // The free-space hook reports 10 MB for every path.
    UpdateMerge::setFreeSpaceTest([](const QString&) { return qint64(10) << 20; });
    f.check(server.root());
    // The hook is cleared before the checks, so a failure does not leave it set for later tests.
    UpdateMerge::setFreeSpaceTest({});
    QCOMPARE(boxTexts(env),
             (QStringList{QStringLiteral("Новых записей 2, обновить?"),
                          kError + QStringLiteral("\nНедостаточно места на диске для загрузки "
                                                  "записей: нужно ещё не меньше 6 МБ.\n"
                                                  "Освободите место и повторите попытку.")}));
    // The shortage is found before any record is asked for.
    QVERIFY(recordRequests(server).isEmpty());
    QCOMPARE(rowsOf(kTable), kExisting);
    f.closeWindow();
    QCOMPARE(filesUnder(env.dir()), QStringList{"Vantrelic.dat"});

    // The budget follows the free space, within its cap.
    QCOMPARE(UpdateMerge::byteBudget(-1), UpdateMerge::kMaxBytesPerCheck);
    QCOMPARE(UpdateMerge::byteBudget(qint64(100) << 30), UpdateMerge::kMaxBytesPerCheck);
    QCOMPARE(UpdateMerge::byteBudget((qint64(64) + 300) << 20), qint64(100) << 20);
    QCOMPARE(UpdateMerge::byteBudget(0), 0);
}

// Three kinds of thing standing at tmp before the check; the check must never write through a
// link.
void TestUpdate::scratchFolderIsNeverFollowed_data() {
    QTest::addColumn<QString>("tmp");     // what stands at tmp before the check
    QTest::addColumn<QString>("problem"); // the second line of the box, empty for none

    QTest::newRow("tmp a link to a folder")
        << "link"
        << "«tmp» в папке программы — ссылка на другое место. Программа её не "
           "трогает: удалите ссылку и повторите попытку.";
    QTest::newRow("tmp a file") << "file"
                                << "«tmp» в папке программы — не папка. Программа его не "
                                   "трогает: удалите или переименуйте его и повторите попытку.";
    QTest::newRow("links inside a real tmp") << "links inside" << QString();
}

void TestUpdate::scratchFolderIsNeverFollowed() {
    QFETCH(QString, tmp);
    QFETCH(QString, problem);
    TestEnv env;
    TestHttpServer server;
    server.reply(listTarget(kTable), listOf(""));
    // Somebody else's files, outside the program's folder.
    QTemporaryDir outside;
    QVERIFY(outside.isValid());
    QFile keep(outside.filePath(QStringLiteral("keep.txt")));
    QVERIFY(keep.open(QIODevice::WriteOnly));
    keep.write("keep");
    keep.close();
    // Byte paths for symlink(), encoded as the file system expects them.
    const QByteArray at = QFile::encodeName(env.path("tmp"));
    const QByteArray there = QFile::encodeName(outside.path());
    if (tmp == QLatin1String("link")) {
        // tmp itself is a link to the outside folder.
        QCOMPARE(::symlink(there.constData(), at.constData()), 0);
    } else if (tmp == QLatin1String("file")) {
        env.writeBytes(QStringLiteral("tmp"), "a file");
    } else {
        // A real tmp holding links into the outside folder, to a folder and to a file.
        QVERIFY(QDir().mkpath(env.path("tmp/base")));
        QCOMPARE(::symlink(there.constData(), (at + "/base/folder").constData()), 0);
        QCOMPARE(::symlink((there + "/keep.txt").constData(), (at + "/base/file").constData()), 0);
        QCOMPARE(::symlink(there.constData(), (at + "/list.txt").constData()), 0);
    }

    UpdateFixture f;
    f.check(server.root());
    QCOMPARE(boxTexts(env),
             QStringList{problem.isEmpty() ? kUpToDate : kError + QLatin1Char('\n') + problem});
    f.closeWindow();

    // The outside folder keeps its file in every row.
    QCOMPARE(filesUnder(outside.path()), QStringList{"keep.txt"});
    const QFileInfo left(env.path("tmp"));
    if (tmp == QLatin1String("link"))
        QCOMPARE(left.symLinkTarget(), outside.path());
    else if (tmp == QLatin1String("file"))
        QCOMPARE(env.readBytes("tmp"), QByteArray("a file"));
    else
        QVERIFY(!left.exists() && !left.isSymLink());
    // Two entries, the catalogue and the unchanged tmp, when tmp was refused; only the catalogue
    // when tmp was a real folder.
    QCOMPARE(QDir(env.dir())
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)
                 .size(),
             tmp == QLatin1String("links inside") ? 1 : 2);
}

// Two thousand files, so removing the folder takes a while.
void TestUpdate::scratchRemovalGoesAside() {
    TestEnv env;
    QVERIFY(QDir().mkpath(env.path("tmp/base")));
    for (int i = 0; i < 2000; ++i)
        env.writeBytes(QStringLiteral("tmp/base/r%1").arg(i), "x");
    // At once: tmp is gone from its place and a new check may make it again.
    QCOMPARE(UpdateMerge::discardScratch(env.dir()), QString());
    QVERIFY(!QFileInfo::exists(env.path("tmp")));
    // A new scratch folder can be made at once, while the old one is still being removed.
    QCOMPARE(UpdateMerge::prepareScratch(env.dir()), QString());
    QVERIFY(QFileInfo(env.path("tmp/base")).isDir());
    UpdateMerge::waitForScratchRemovals();
    // Once the removals end, only the newly prepared tmp remains, with no file in it.
    QCOMPARE(QDir(env.dir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{"tmp"});
    QCOMPARE(filesUnder(env.path("tmp")), QStringList{});

    // What a removal cut short by the program's end left behind goes with the next one.
    QVERIFY(QDir().mkpath(env.path("tmp.removing-1-0/base")));
    env.writeBytes(QStringLiteral("tmp.removing-1-0/base/r"), "x");
    QCOMPARE(UpdateMerge::discardScratch(env.dir()), QString());
    UpdateMerge::waitForScratchRemovals();
    // The leftover and the new tmp are both gone; the folder is empty, since this test made no
    // catalogue.
    QCOMPARE(QDir(env.dir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{});
}

void TestUpdate::mergeTellsTheCategoryAndOffersWhatsNew_data() {
    QTest::addColumn<bool>("read");
    QTest::newRow("read what is new") << true;
    QTest::newRow("not now") << false;
}

void TestUpdate::mergeTellsTheCategoryAndOffersWhatsNew() {
    QFETCH(bool, read);
    TestEnv env;
    TestHttpServer server;
    server.reply(listTarget(kTable), listOf("Zeta\r\nAlpha\r\nЁжик\r\nGamma"));
    for (const QString& name : {"Zeta", "Ёжик", "Gamma"})
        server.reply(recordTarget(kTable, name), rec(name).reply);
    // Yes to the update, OK to the confirmation, then the row's answer to the what's-new question.
    env.dialogs.answers = {Dialogs::Answer::Yes, Dialogs::Answer::Ok,
                           read ? Dialogs::Answer::Yes : Dialogs::Answer::No};

    UpdateFixture f;
    // Counts the category's entriesAdded signals over the whole merge.
    QSignalSpy added(&f.category, &CurrentCategory::entriesAdded);
    f.check(server.root());
    if (QTest::currentTestFailed())
        return;
    QVERIFY(!f.w);

    const auto& boxes = env.dialogs.messages;
    QCOMPARE(boxes.size(), 3);
    QCOMPARE(boxes.at(0).icon, Dialogs::Icon::Question);
    QCOMPARE(boxes.at(0).buttons, Dialogs::Buttons::YesNo);
    QCOMPARE(boxes.at(1).text, kUpdated);
    QCOMPARE(boxes.at(1).icon, Dialogs::Icon::None);
    QCOMPARE(boxes.at(1).title, QStringLiteral("Vantrelic"));
    QCOMPARE(boxes.at(2).text, kQuestionWhatsNew);
    QCOMPARE(boxes.at(2).icon, Dialogs::Icon::Question);
    QCOMPARE(boxes.at(2).buttons, Dialogs::Buttons::YesNo);
    // Always the project site's page, whichever server was chosen.
    QCOMPARE(env.launcher.opened, read ? QStringList{Links::WhatsNew} : QStringList{});
    QCOMPARE(Links::WhatsNew, Links::ProjectSite + QStringLiteral("/vt_upd/whatsnew.txt"));

    // One append for the whole merge; the category knows the names at once.
    QCOMPARE(added.size(), 1);
    // "ЁЖИК" must be found as well, since matching ignores letter case.
    for (const QString& name : {"Zeta", "Ёжик", "Gamma", "ЁЖИК"})
        QVERIFY2(f.category.contains(name), qPrintable(name));
    // Five: the two existing rows and three new ones.
    QCOMPARE(f.category.list()->count(), 5);
    const Rows rows = rowsOf(kTable);
    QCOMPARE(rows.size(), 5);
    // In the alphabetical order of the record files, not in the order of the list.
    QCOMPARE(rows.at(2).first, QStringLiteral("Gamma"));
    QCOMPARE(rows.at(3).first, QStringLiteral("Zeta"));
    QCOMPARE(rows.at(4).first, QStringLiteral("Ёжик"));
}

// A declined check followed by an accepted one; the second starts from a fresh list, not from the
// first one's results.
void TestUpdate::secondCheckStartsAfresh() {
    TestEnv env;
    TestHttpServer server;
    server.reply(listTarget(kTable), listOf("Gamma\r\nDelta"));
    server.reply(recordTarget(kTable, "Gamma"), rec("Gamma").reply);
    server.reply(recordTarget(kTable, "Delta"), rec("Delta").reply);
    // No to the first check, Yes to the second.
    env.dialogs.answers = {Dialogs::Answer::No, Dialogs::Answer::Yes};

    UpdateFixture f;
    f.check(server.root());
    QVERIFY(f.w);
    // After the decline the offered names stay in the hidden list, in list order.
    QCOMPARE(frmUpdate::items(f.w->List2), (QStringList{"Gamma", "Delta"}));
    f.check(server.root());
    QVERIFY(!f.w);
    QCOMPARE(boxTexts(env).mid(0, 3),
             (QStringList{"Новых записей 2, обновить?", "Новых записей 2, обновить?", kUpdated}));
    // Two record requests in all: the declined check asked for none.
    QCOMPARE(recordRequests(server).size(), 2);
    // The two existing rows and the two new ones.
    QCOMPARE(rowsOf(kTable).size(), 4);
}

void TestUpdate::busyWindowIgnoresClicksAndCancelsOnClose() {
    TestEnv env;
    TestHttpServer server;
    // Names as long as a name may be, in wide letters: the status line cannot show them whole.
    const QString wide1(50, QChar(0x0428)), wide2(50, QChar(0x0429));
    server.reply(listTarget(kTable), listOf(wide1 + "\r\n" + wide2));
    TestHttpServer::Reply stall = ok(QByteArray(1000, 's'));
    stall.stall = true;
    server.reply(recordTarget(kTable, wide1), stall);
    server.reply(recordTarget(kTable, wide2), stall);

    // The default stall limit: the window must not wait for it.
    UpdateFixture f(kExisting, UrlDownloader::Limits{});
    QVERIFY(f.w->Command1->isEnabled());
    f.w->cmbServer->setEditText(server.root());
    emit f.w->Command1->Click();
    // The event loop runs while the records come: the status line follows the transfers.
    QTRY_VERIFY(f.w->stat->text().startsWith(QStringLiteral("Загружаю ")));
    // Both records have been asked for and are now stalled.
    QTRY_COMPARE(recordRequests(server).size(), 2);
    QVERIFY(f.w->checking());
    QVERIFY(QFileInfo::exists(env.path("tmp/base")));
    // "Обновить!" looks as it works: not pressable while the check runs.
    QVERIFY(!f.w->Command1->isEnabled());
    // The name is shortened, not cut at the window's edge.
    const QString shown = f.w->stat->text();
    QVERIFY2(shown.endsWith(QChar(0x2026)), qPrintable(shown));
    // The shortened text fits within the label's contents width.
    QVERIFY(QFontMetrics(f.w->stat->font()).horizontalAdvance(shown) <=
            f.w->stat->contentsRect().width());

    // A click while busy must start nothing: after 50 ms the list has still been asked for only
    // once.
    emit f.w->Command1->Click();
    QTest::qWait(50);
    QCOMPARE(server.count(listTarget(kTable)), 1);

    // Closing cancels the transfers; the window deletes itself once the deferred deletes are
    // flushed.
    f.w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!f.w);
    UpdateMerge::waitForScratchRemovals();
    // Only the question was shown: the cancel brings no error box and no what's-new question.
    QCOMPARE(boxTexts(env), QStringList{"Новых записей 2, обновить?"});
    QCOMPARE(rowsOf(kTable), kExisting);
    QCOMPARE(filesUnder(env.dir()), QStringList{"Vantrelic.dat"});
    QVERIFY(env.launcher.opened.isEmpty());
}

// The records arrive, but writing them to the catalogue fails; nothing may be added.
void TestUpdate::storeFailureAddsNothing() {
    TestEnv env;
    TestHttpServer server;
    server.reply(listTarget(kTable), listOf("Gamma\r\nDelta"));
    server.reply(recordTarget(kTable, "Gamma"), rec("Gamma").reply);
    server.reply(recordTarget(kTable, "Delta"), rec("Delta").reply);

    UpdateFixture f;
    // Another program holds the catalogue locked for writing while the records arrive.
    sqlite3* other = nullptr;
    // A second connection to the same catalogue file.
    QCOMPARE(sqlite3_open(QFile::encodeName(catalogue()).constData(), &other), SQLITE_OK);
    // The exclusive transaction keeps the window's writes out until it ends.
    QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    f.check(server.root());
    // Rolled back and closed after the check, so the catalogue is free for the checks below.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    QVERIFY(f.w);
    // Two boxes: the question, then the failure to add.
    QCOMPARE(env.dialogs.messages.size(), 2);
    QVERIFY(env.dialogs.messages.at(1).text.startsWith(
        QStringLiteral("Не удалось добавить записи!\n")));
    QCOMPARE(env.dialogs.messages.at(1).title, QStringLiteral("Ошибка"));
    QCOMPARE(f.w->stat->text(), QStringLiteral("Ошибка обновления!"));
    QCOMPARE(rowsOf(kTable), kExisting);
    // The category was not told of names that were never stored.
    QVERIFY(!f.category.contains(QStringLiteral("Gamma")));
    f.closeWindow();
    QCOMPARE(filesUnder(env.dir()), QStringList{"Vantrelic.dat"});
}

// Creates the application and runs every test slot in the order declared.
QTEST_MAIN(TestUpdate)
#include "test_update.moc"
