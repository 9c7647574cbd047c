#include "music/ModulePlayer.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QIODevice>
#include <QMediaDevices>
#include <QThread>

#include <libopenmpt/libopenmpt.hpp>

#include <atomic>
#include <chrono>
#include <mutex>
#include <shared_mutex>
#include <sstream>
#include <thread>

static void initMusicResources() {
    static bool done = false;
    if (done)
        return;
    done = true;
    Q_INIT_RESOURCE(music);
}

namespace Music {

// ---- rendering ----

ModuleRenderer::ModuleRenderer(std::unique_ptr<openmpt::module> module)
    : m_module(std::move(module)) {
    // -1: at the end, go on from the song's restart position, for ever.
    m_module->set_repeat_count(-1);
}

ModuleRenderer::~ModuleRenderer() = default;

std::unique_ptr<ModuleRenderer> ModuleRenderer::load(const QByteArray& data) {
    if (data.isEmpty())
        return nullptr;
    try {
        // The library's own log would go to the standard error stream; nobody reads it.
        std::ostringstream log;
        auto module = std::make_unique<openmpt::module>(data.constData(),
                                                        static_cast<std::size_t>(data.size()), log);
        return std::unique_ptr<ModuleRenderer>(new ModuleRenderer(std::move(module)));
    } catch (const std::exception&) {
        return nullptr;
    }
}

void ModuleRenderer::render(int sampleRate, qint16* out, qint64 frames) {
    while (frames > 0) {
        const auto chunk = static_cast<std::size_t>(qMin<qint64>(frames, 4096));
        std::size_t got = m_module->read_interleaved_stereo(sampleRate, chunk, out);
        if (got == 0) {
            // Only a module that cannot go on stops here; the rest is silence.
            std::fill(out, out + frames * 2, qint16(0));
            return;
        }
        out += got * 2;
        frames -= static_cast<qint64>(got);
    }
}

double ModuleRenderer::durationSeconds() const {
    return m_module->get_duration_seconds();
}

int ModuleRenderer::currentOrder() const {
    return m_module->get_current_order();
}

int ModuleRenderer::orders() const {
    return m_module->get_num_orders();
}

QByteArray ModuleRenderer::type() const {
    return QByteArray::fromStdString(m_module->get_metadata("type"));
}

int ModuleRenderer::patterns() const {
    return m_module->get_num_patterns();
}

int ModuleRenderer::instruments() const {
    return m_module->get_num_instruments();
}

QByteArray resourceModule(int resource) {
    initMusicResources();
    if (resource <= 0)
        return {};
    QFile f(QStringLiteral(":/music/%1.xm").arg(resource));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// ---- playing ----

namespace {

std::optional<bool>& outputOverride() {
    static std::optional<bool> value;
    return value;
}

OutputFactory& outputFactory() {
    static OutputFactory factory;
    return factory;
}

// What the playing thread reports; read from the interface thread. Both hold it, so a thread
// left behind still has it when it wakes.
struct Shared {
    std::atomic<qint64> bytesPulled{0};
    std::atomic<int> sinkState{-1};
    std::atomic<bool> hasOutput{false};
    std::atomic<bool> ready{false};
};

// Threads left behind may wake while the application is being torn down, when the sound
// system they would release may already be gone: from then on they release nothing. Never
// destroyed, as such a thread may look at it at any time.
struct ExitGate {
    // Shared by every thread releasing its device; taken whole by the application's end.
    std::shared_timed_mutex releasing;
    std::atomic<bool> closing{false};
};

ExitGate& exitGate() {
    static auto* gate = new ExitGate;
    return *gate;
}

// The sound device reads the tune from here as it needs it.
class RenderDevice : public QIODevice {
public:
    RenderDevice(ModuleRenderer& renderer, int sampleRate, Shared& shared)
        : m_renderer(renderer), m_rate(sampleRate), m_shared(shared) {}

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return 1 << 20; }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        const qint64 frames = maxSize / 4;
        if (frames <= 0)
            return 0;
        m_renderer.render(m_rate, reinterpret_cast<qint16*>(data), frames);
        m_shared.bytesPulled += frames * 4;
        return frames * 4;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    ModuleRenderer& m_renderer;
    int m_rate;
    Shared& m_shared;
};

// The machine's sound device.
class SystemOutput : public Output {
public:
    static std::unique_ptr<Output> make() {
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull())
            return nullptr;
        QAudioFormat format;
        format.setChannelCount(2);
        format.setSampleFormat(QAudioFormat::Int16);
        format.setSampleRate(44100);
        if (!device.isFormatSupported(format))
            format.setSampleRate(device.preferredFormat().sampleRate());
        if (!device.isFormatSupported(format))
            return nullptr;
        return std::unique_ptr<Output>(new SystemOutput(device, format));
    }

    int sampleRate() const override { return m_sink.format().sampleRate(); }
    bool start(QIODevice* source) override {
        m_sink.start(source);
        return m_sink.error() == QAudio::NoError;
    }
    void stop() override { m_sink.stop(); }
    int state() const override { return int(m_sink.state()); }

private:
    SystemOutput(const QAudioDevice& device, const QAudioFormat& format) : m_sink(device, format) {
        QObject::connect(&m_sink, &QAudioSink::stateChanged, [this](QAudio::State s) {
            if (stateChanged)
                stateChanged(int(s));
        });
    }

    QAudioSink m_sink;
};

// The player's own thread: it loads the tune, hands it to the sound device and keeps the
// device fed from its event loop until it is told to quit; everything it made goes with it.
// It owns all it uses, so that it can be left behind while the sound system holds it.
class PlayerThread : public QThread {
public:
    PlayerThread(QByteArray module, bool outputEnabled, OutputFactory factory,
                 std::shared_ptr<Shared> shared)
        : m_module(std::move(module)), m_outputEnabled(outputEnabled),
          m_factory(std::move(factory)), m_shared(std::move(shared)) {
        setObjectName(QString::fromLatin1(kThreadName));
    }

protected:
    void run() override {
        Shared& shared = *m_shared;
        std::unique_ptr<ModuleRenderer> renderer = ModuleRenderer::load(m_module);
        std::unique_ptr<Output> output;
        std::unique_ptr<RenderDevice> device;
        if (renderer && m_outputEnabled)
            output = m_factory ? m_factory() : SystemOutput::make();
        if (output) {
            output->stateChanged = [state = m_shared](int s) { state->sinkState = s; };
            device = std::make_unique<RenderDevice>(*renderer, output->sampleRate(), shared);
            device->open(QIODevice::ReadOnly);
            // A device that refused the stream leaves the tune silent, nothing more.
            shared.hasOutput = output->start(device.get());
            shared.sinkState = output->state();
        }
        shared.ready = true;
        // A quit that arrives before the thread reaches its loop ends that loop at once.
        exec();

        ExitGate& gate = exitGate();
        std::shared_lock<std::shared_timed_mutex> releasing(gate.releasing);
        if (gate.closing) {
            // The application is gone or going: the device, and whatever of Qt a return from
            // here would touch, may be too. The process ends around this thread.
            releasing.unlock();
            (void)output.release();
            (void)device.release();
            (void)renderer.release();
            for (;;)
                std::this_thread::sleep_for(std::chrono::hours(1));
        }
        if (output)
            output->stop();
        output.reset();
        device.reset();
        shared.hasOutput = false;
    }

private:
    QByteArray m_module;
    bool m_outputEnabled;
    OutputFactory m_factory;
    std::shared_ptr<Shared> m_shared;
};

class Player {
public:
    ~Player() { stop(); }

    bool start(const QByteArray& module) {
        stop();
        bool enabled = true;
        if (outputOverride())
            enabled = *outputOverride();
        m_shared = std::make_shared<Shared>();
        m_thread = std::make_unique<PlayerThread>(module, enabled, outputFactory(), m_shared);
        m_thread->start();
        return true;
    }

    void stop() {
        if (!m_thread)
            return;
        m_shared.reset();
        std::unique_ptr<PlayerThread> thread = std::move(m_thread);
        thread->quit();
        if (thread->wait(QDeadlineTimer(kStopWaitMs)))
            return;
        // The sound system holds the thread (a stalled server can keep it for minutes, and
        // the window waiting on it would never close). It finishes on its own; its object
        // goes once it has, as a QThread may not be destroyed while it runs.
        PlayerThread* left = thread.release();
        QObject::connect(left, &QThread::finished, left, &QObject::deleteLater,
                         Qt::DirectConnection);
        if (left->isFinished()) {
            // It finished in the meantime, maybe before the connection was made.
            left->wait();
            delete left;
        }
    }

    Status status() const {
        Status s;
        if (!m_thread)
            return s;
        s.playing = true;
        s.threadRunning = m_thread->isRunning();
        s.ready = m_shared->ready;
        s.hasOutput = m_shared->hasOutput;
        s.bytesPulled = m_shared->bytesPulled;
        s.sinkState = m_shared->sinkState;
        return s;
    }

private:
    std::unique_ptr<PlayerThread> m_thread;
    std::shared_ptr<Shared> m_shared;
};

Player& player() {
    static Player p;
    static const bool stopsWithTheApplication = [] {
        // The sound device goes before the application object does, whatever is playing.
        if (QCoreApplication::instance())
            qAddPostRoutine([] {
                player().stop();
                // A thread releasing its device gets the same moment to finish; any thread
                // that wakes later leaves everything as it is.
                ExitGate& gate = exitGate();
                const bool quiet =
                    gate.releasing.try_lock_for(std::chrono::milliseconds(kStopWaitMs));
                gate.closing = true;
                if (quiet)
                    gate.releasing.unlock();
            });
        return true;
    }();
    Q_UNUSED(stopsWithTheApplication);
    return p;
}

} // namespace

bool play(int resource, int module, int flags) {
    if (resource == 0 && module == 0 && flags == 0) {
        player().stop();
        return true;
    }
    // Only tunes of the program itself, played from its resources in a loop.
    if (module != 0 || flags != 0)
        return false;
    const QByteArray data = resourceModule(resource);
    if (data.isEmpty())
        return false;
    return player().start(data);
}

Status status() {
    return player().status();
}

void setAudioOutputEnabled(std::optional<bool> enabled) {
    outputOverride() = enabled;
}

void setOutputFactory(OutputFactory factory) {
    outputFactory() = std::move(factory);
}

} // namespace Music
