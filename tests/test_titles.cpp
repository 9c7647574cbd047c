// The credits roll and its music: the tune we carry, the player's thread, the scrolling text
// and what closes the window.

#include "base/platform/GlobalMain.h"
#include "gui/toolkit/VistaButton.h"
#include "gui/windows/frmAbout.h"
#include "gui/windows/frmTitles.h"
#include "music/ModulePlayer.h"
#include "support/TestEnv.h"
#include "support/Windows.h"

#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QFrame>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int kRate = 44100;

struct SilentOutput {
    SilentOutput() { Music::setAudioOutputEnabled(false); }
    ~SilentOutput() {
        Music::play(0, 0, 0);
        Music::setAudioOutputEnabled(std::nullopt);
    }
};

// The loudest sample of a stretch.
int peak(const std::vector<qint16>& samples) {
    int p = 0;
    for (qint16 s : samples)
        p = qMax(p, qAbs(int(s)));
    return p;
}

std::vector<qint16> render(Music::ModuleRenderer& r, double seconds) {
    std::vector<qint16> out(static_cast<std::size_t>(seconds * kRate) * 2);
    r.render(kRate, out.data(), qint64(out.size() / 2));
    return out;
}

// Threads of the player, as the system lists them: whatever threads the sound system keeps
// for itself are not counted.
int musicThreads() {
    int count = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == Music::kThreadName)
            ++count;
    }
    return count;
}

// A sound device whose server stalls as the tune starts, until the test lets it go. What
// happens to it is kept apart from it, so that it can be read after the thread is gone.
struct StallLog {
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool released = false;
    bool stopped = false;
    bool destroyed = false;
    bool stoppedOnItsThread = false;

    void release() {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
    bool waitEntered() {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [this] { return entered; });
    }
    bool stillInStart() {
        std::lock_guard lock(mutex);
        return entered && !released;
    }
};

class StallingOutput : public Music::Output {
public:
    StallingOutput(std::shared_ptr<StallLog> log, std::chrono::seconds stall)
        : m_log(std::move(log)), m_stall(stall) {}
    ~StallingOutput() override {
        std::lock_guard lock(m_log->mutex);
        m_log->destroyed = true;
    }
    int sampleRate() const override { return 44100; }
    bool start(QIODevice*) override {
        m_thread = std::this_thread::get_id();
        std::unique_lock lock(m_log->mutex);
        m_log->entered = true;
        m_log->changed.notify_all();
        // A bound, so that a player that waits for it fails the test instead of hanging it.
        if (!m_log->changed.wait_for(lock, m_stall, [this] { return m_log->released; }))
            m_log->released = true;
        return true;
    }
    void stop() override {
        std::lock_guard lock(m_log->mutex);
        m_log->stopped = true;
        m_log->stoppedOnItsThread = std::this_thread::get_id() == m_thread;
    }
    int state() const override { return 0; }

private:
    std::shared_ptr<StallLog> m_log;
    std::chrono::seconds m_stall;
    std::thread::id m_thread;
};

// A sound device that takes the tune at once and plays nothing.
class QuietOutput : public Music::Output {
public:
    int sampleRate() const override { return 44100; }
    bool start(QIODevice*) override { return true; }
    void stop() override {}
    int state() const override { return 0; }
};

struct OutputFake {
    explicit OutputFake(Music::OutputFactory factory) {
        Music::setOutputFactory(std::move(factory));
    }
    ~OutputFake() {
        Music::play(0, 0, 0);
        Music::setOutputFactory(nullptr);
    }
};

constexpr char kStalledAtExit[] = "--stalled-at-exit";

// The child's run: the credits' tune stopped while the sound server holds it, then the
// program ends as usual with that thread still there.
int stalledAtExit(int argc, char* argv[]) {
    QApplication app(argc, argv);
    auto log = std::make_shared<StallLog>();
    Music::setOutputFactory(
        [log] { return std::make_unique<StallingOutput>(log, std::chrono::seconds(3600)); });
    if (!Music::play(1, 0, 0) || !log->waitEntered())
        return 3;
    Music::play(0, 0, 0);
    if (!log->stillInStart())
        return 4;
    return 0;
}

// The credits as the about window's button opens them.
frmTitles* openTitles(TestEnv& env, frmAbout& about) {
    about.VistaButton1_Click();
    return lastModal<frmTitles>(env);
}

} // namespace

class TestTitles : public QObject {
    Q_OBJECT

private slots:
    void tuneRendersThroughoutAndLoops();
    void notAModule_data();
    void notAModule();
    void playerRefusesWhatItCannotPlay_data();
    void playerRefusesWhatItCannotPlay();
    void withoutSoundDeviceItIsSilentSuccess();
    void playAndStopLeaveNoThread();
    void stopNeverWaitsForTheSoundServer_data();
    void stopNeverWaitsForTheSoundServer();
    void opensFullScreenWithTheCredits();
    void scrollsUpAndStartsOver();
    void closeRules_data();
    void closeRules();
    void reopeningStartsOver();
};

void TestTitles::tuneRendersThroughoutAndLoops() {
    const QByteArray bytes = Music::resourceModule(1);
    QVERIFY(bytes.startsWith("Extended Module: "));
    std::unique_ptr<Music::ModuleRenderer> r = Music::ModuleRenderer::load(bytes);
    QVERIFY(r);
    QCOMPARE(r->type(), QByteArray("xm"));
    QVERIFY(r->patterns() >= 3);
    QVERIFY(r->instruments() >= 3);
    const double length = r->durationSeconds();
    QVERIFY2(length > 15 && length < 120, qPrintable(QString::number(length)));

    // Sound in every half second of the tune, not just somewhere in it.
    for (double at = 0; at + 0.5 <= length; at += 0.5)
        QVERIFY2(peak(render(*r, 0.5)) > 1000, qPrintable(QString::number(at)));
    QCOMPARE(r->currentOrder(), r->orders() - 1);
    // Past the end it goes on from the top.
    render(*r, length - std::floor(length / 0.5) * 0.5 + 0.1);
    QCOMPARE(r->currentOrder(), 0);
    QVERIFY(peak(render(*r, 3.0)) > 1000);
}

void TestTitles::notAModule_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("nothing") << QByteArray();
    QTest::newRow("text") << QByteArray("Это не музыка, а просто текст.");
    QTest::newRow("zeros") << QByteArray(4096, '\0');
}

void TestTitles::notAModule() {
    QFETCH(QByteArray, bytes);
    QVERIFY(!Music::ModuleRenderer::load(bytes));
}

void TestTitles::playerRefusesWhatItCannotPlay_data() {
    QTest::addColumn<int>("resource");
    QTest::addColumn<int>("module");
    QTest::addColumn<int>("flags");
    QTest::newRow("no such tune") << 2 << 0 << 0;
    QTest::newRow("another program's") << 1 << 5 << 0;
    QTest::newRow("other flags") << 1 << 0 << 8;
}

void TestTitles::playerRefusesWhatItCannotPlay() {
    QFETCH(int, resource);
    QFETCH(int, module);
    QFETCH(int, flags);
    SilentOutput silent;
    QVERIFY(!Music::play(resource, module, flags));
    QVERIFY(!Music::status().playing);
}

void TestTitles::withoutSoundDeviceItIsSilentSuccess() {
    TestEnv env;
    SilentOutput silent;
    QVERIFY(Music::play(1, 0, 0));
    QVERIFY(Music::status().playing);
    QTRY_VERIFY(Music::status().ready);
    QVERIFY(Music::status().threadRunning);
    QVERIFY(!Music::status().hasOutput);
    QCOMPARE(Music::status().bytesPulled, 0);
    QVERIFY(Music::play(0, 0, 0));
    QVERIFY(!Music::status().playing);
    QVERIFY(env.dialogs.messages.isEmpty());
}

void TestTitles::playAndStopLeaveNoThread() {
    // Whatever sound system this machine has, as the program meets it. A stop waits only so
    // long for the thread; on a busy machine (a sound library that tries to start its server,
    // the sanitizers) threads of earlier rounds may still be finishing when the next starts,
    // so each round asks only that one runs, and the rounds together that none is left.
    constexpr int kSettleMs = 60000;
    for (int i = 0; i < 100; ++i) {
        QVERIFY(Music::play(1, 0, 0));
        QTRY_VERIFY_WITH_TIMEOUT(musicThreads() >= 1, kSettleMs);
        // Every few rounds the thread gets far enough to play; the others stop it at once.
        if (i % 10 == 0)
            QTRY_VERIFY(Music::status().ready);
        QVERIFY(Music::play(0, 0, 0));
        QVERIFY(!Music::status().playing);
    }
    QTRY_COMPARE_WITH_TIMEOUT(musicThreads(), 0, kSettleMs);
    // Starting again while playing replaces the tune; whatever the first thread was doing,
    // once stopped none is left. (A replaced thread the backend holds may outlive the new
    // one's start, so the count in between is not asked.)
    QVERIFY(Music::play(1, 0, 0));
    QVERIFY(Music::play(1, 0, 0));
    QTRY_VERIFY_WITH_TIMEOUT(musicThreads() >= 1, kSettleMs);
    QVERIFY(Music::play(0, 0, 0));
    QTRY_COMPARE_WITH_TIMEOUT(musicThreads(), 0, kSettleMs);
}

void TestTitles::stopNeverWaitsForTheSoundServer_data() {
    QTest::addColumn<QString>("then");
    QTest::newRow("the server wakes later") << "wakes";
    QTest::newRow("another tune meanwhile") << "another tune";
    QTest::newRow("the program ends first") << "exit";
}

void TestTitles::stopNeverWaitsForTheSoundServer() {
    QFETCH(QString, then);
    if (then == QLatin1String("exit")) {
        // A thread still held at the end must not bring the program down with it.
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kStalledAtExit)});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        return;
    }
    TestEnv env;
    auto log = std::make_shared<StallLog>();
    std::atomic<bool> stall{true};
    OutputFake fake([log, &stall]() -> std::unique_ptr<Music::Output> {
        if (stall)
            return std::make_unique<StallingOutput>(log, std::chrono::seconds(20));
        return std::make_unique<QuietOutput>();
    });
    QVERIFY(Music::play(1, 0, 0));
    QVERIFY(log->waitEntered());
    // The credits close while the server holds the tune's start.
    QVERIFY(Music::play(0, 0, 0));
    QVERIFY2(log->stillInStart(), "stopping waited for the sound server");
    QVERIFY(!Music::status().playing);
    QTRY_COMPARE(musicThreads(), 1);

    if (then == QLatin1String("another tune")) {
        stall = false;
        QVERIFY(Music::play(1, 0, 0));
        QTRY_VERIFY(Music::status().ready);
        QVERIFY(Music::status().hasOutput);
        QTRY_COMPARE(musicThreads(), 2);
        QVERIFY(Music::play(0, 0, 0));
        QTRY_COMPARE(musicThreads(), 1);
        QVERIFY(log->stillInStart());
    }
    // When the server wakes, the thread left behind releases its device on its own and goes.
    log->release();
    QTRY_COMPARE(musicThreads(), 0);
    QTRY_VERIFY(log->destroyed);
    QVERIFY(log->stopped);
    QVERIFY(log->stoppedOnItsThread);
    QVERIFY(!Music::status().playing);
}

void TestTitles::opensFullScreenWithTheCredits() {
    TestEnv env;
    WindowsCleanup cleanup;
    SilentOutput silent;
    frmAbout about(nullptr);
    QPointer<frmTitles> titles = openTitles(env, about);
    QVERIFY(titles);
    QCOMPARE(titles->parentWidget(), &about);
    const QRect screen = titles->screen()->geometry();
    QCOMPARE(titles->geometry(), screen);
    QVERIFY(titles->windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(titles->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(titles->palette().color(QPalette::Window), QColor(Qt::black));
    QVERIFY(Music::status().playing);

    const QString text = titles->lblCast->text();
    QCOMPARE(text, frmTitles::creditsText());
    QCOMPARE(text.count(QStringLiteral("\r\n")), 42);
    QVERIFY(text.endsWith(QStringLiteral("\r\n")));
    QVERIFY(text.contains(QStringLiteral("Программисты:")));
    QVERIFY(text.contains(QStringLiteral("Полезные сайты:")));
    QCOMPARE(text.count(QLatin1Char('\n')), text.count(QLatin1Char('\r')));

    const QFont f = titles->lblCast->font();
    QVERIFY(f.bold());
    QCOMPARE(f.pointSize(), 18);
    QVERIFY(QFontInfo(f).fixedPitch());
    QCOMPARE(titles->lblCast->palette().color(QPalette::WindowText), QColor(Qt::white));

    QCOMPARE(titles->fraCast->width(), screen.width());
    QCOMPARE(titles->lblCast->geometry(), QRect(0, 0, screen.width(), titles->fraCast->height()));
    QCOMPARE(titles->castTopTwips(), screen.height() * 15);
    QCOMPARE(titles->fraCast->y(), screen.height());
    // The wrapped text fills the block: taller than one line for each of its 42.
    QVERIFY(titles->lblCast->height() > 42 * QFontMetrics(f).height());
    QVERIFY(titles->tmrCast->isActive());
    QCOMPARE(titles->tmrCast->interval(), 10);
    titles->close();
}

void TestTitles::scrollsUpAndStartsOver() {
    TestEnv env;
    WindowsCleanup cleanup;
    SilentOutput silent;
    frmAbout about(nullptr);
    QPointer<frmTitles> titles = openTitles(env, about);
    titles->tmrCast->stop(); // stepped by hand
    QVERIFY(QTest::qWaitForWindowExposed(titles));
    const int bottom = titles->screenHeightTwips();
    QCOMPARE(titles->castTopTwips(), bottom);
    const int height = titles->castHeightTwips();
    QCOMPARE(height, titles->lblCast->height() * 15);
    titles->tmrCast_Timer();
    QCOMPARE(titles->castTopTwips(), bottom - 7);
    QCOMPARE(titles->fraCast->y(), int(std::floor((bottom - 7) / 15.0)));

    // The last tick that keeps the block on its way: its bottom edge 200 twips above the
    // top or less.
    const int lastTick = (bottom + height + 200) / 7;
    for (int tick = 2; tick <= lastTick; ++tick) {
        titles->tmrCast_Timer();
        if (tick % 100 == 0)
            titles->grab(); // painted on its way
    }
    QCOMPARE(titles->castTopTwips(), bottom - 7 * lastTick);
    QVERIFY(titles->castTopTwips() + height >= -200);
    titles->tmrCast_Timer();
    QCOMPARE(titles->castTopTwips(), bottom);
    QCOMPARE(titles->fraCast->y(), bottom / 15);
    // All the way up, painted many times, and the text was laid out once.
    QCOMPARE(titles->lblCast->layouts(), 1);
    titles->close();
}

void TestTitles::closeRules_data() {
    QTest::addColumn<int>("key"); // 0: a click instead
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("onLabel");
    QTest::addColumn<bool>("closes");
    QTest::newRow("click on the background") << 0 << QString() << false << true;
    QTest::newRow("click on the text") << 0 << QString() << true << true;
    QTest::newRow("letter") << int(Qt::Key_A) << "a" << false << true;
    QTest::newRow("Cyrillic letter") << 0x0416 << "ж" << false << true;
    QTest::newRow("space") << int(Qt::Key_Space) << " " << false << true;
    QTest::newRow("Enter") << int(Qt::Key_Return) << "\r" << false << true;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << "\x1b" << false << true;
    QTest::newRow("Backspace") << int(Qt::Key_Backspace) << "\b" << false << true;
    QTest::newRow("left arrow") << int(Qt::Key_Left) << QString() << false << false;
    QTest::newRow("F1") << int(Qt::Key_F1) << QString() << false << false;
    QTest::newRow("Shift") << int(Qt::Key_Shift) << QString() << false << false;
    QTest::newRow("Delete") << int(Qt::Key_Delete) << "\x7f" << false << false;
}

void TestTitles::closeRules() {
    QFETCH(int, key);
    QFETCH(QString, text);
    QFETCH(bool, onLabel);
    QFETCH(bool, closes);
    TestEnv env;
    WindowsCleanup cleanup;
    SilentOutput silent;
    frmAbout about(nullptr);
    QPointer<frmTitles> titles = openTitles(env, about);
    QVERIFY(QTest::qWaitForWindowExposed(titles));
    // The text from the middle of the screen down, so that a click can land on it or above it.
    titles->fraCast->move(0, titles->height() / 2);
    if (key == 0) {
        QWidget* target = onLabel ? static_cast<QWidget*>(titles->lblCast) : titles.data();
        const QPoint at = onLabel ? QPoint(titles->lblCast->width() / 2, 10) : QPoint(10, 10);
        QVERIFY(onLabel || !titles->fraCast->geometry().contains(at));
        QTest::mouseClick(target, Qt::LeftButton, {}, at);
    } else {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(titles, &press);
    }
    QCOMPARE(titles->isVisible(), !closes);
    QCOMPARE(Music::status().playing, !closes);
    if (titles)
        titles->close();
    QVERIFY(!Music::status().playing);
}

void TestTitles::reopeningStartsOver() {
    TestEnv env;
    WindowsCleanup cleanup;
    SilentOutput silent;
    frmAbout about(nullptr);
    for (int round = 0; round < 30; ++round) {
        QPointer<frmTitles> titles = openTitles(env, about);
        QVERIFY(titles);
        QCOMPARE(titles->castTopTwips(), titles->screenHeightTwips());
        QVERIFY(Music::status().playing);
        for (int tick = 0; tick < round; ++tick)
            titles->tmrCast_Timer();
        // Closed at once, or after the player has got going.
        if (round % 3 == 0)
            QTRY_VERIFY(Music::status().ready);
        titles->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!titles);
        QVERIFY(!Music::status().playing);
    }
}

int main(int argc, char* argv[]) {
    if (argc == 2 && qstrcmp(argv[1], kStalledAtExit) == 0)
        return stalledAtExit(argc, argv);
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestTitles tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "test_titles.moc"
