#include "music/ModulePlayer.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QCoreApplication>
#include <QFile>
#include <QIODevice>
#include <QMediaDevices>
#include <QThread>

#include <libopenmpt/libopenmpt.hpp>

#include <atomic>
#include <sstream>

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

// What the playing thread reports; read from the interface thread.
struct Shared {
    std::atomic<qint64> bytesPulled{0};
    std::atomic<int> sinkState{-1};
    std::atomic<bool> hasOutput{false};
    std::atomic<bool> ready{false};
};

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

// The player's own thread: it loads the tune, hands it to the sound device and keeps the
// device fed from its event loop until it is told to quit; everything it made goes with it.
class PlayerThread : public QThread {
public:
    PlayerThread(QByteArray module, bool outputEnabled)
        : m_module(std::move(module)), m_outputEnabled(outputEnabled) {}

    Shared shared;

protected:
    void run() override {
        std::unique_ptr<ModuleRenderer> renderer = ModuleRenderer::load(m_module);
        if (!renderer || !m_outputEnabled) {
            shared.ready = true;
            exec();
            return;
        }
        std::unique_ptr<QAudioSink> sink;
        std::unique_ptr<RenderDevice> device;
        const QAudioDevice output = QMediaDevices::defaultAudioOutput();
        if (!output.isNull()) {
            QAudioFormat format;
            format.setChannelCount(2);
            format.setSampleFormat(QAudioFormat::Int16);
            format.setSampleRate(44100);
            if (!output.isFormatSupported(format))
                format.setSampleRate(output.preferredFormat().sampleRate());
            if (output.isFormatSupported(format)) {
                sink = std::make_unique<QAudioSink>(output, format);
                QObject::connect(sink.get(), &QAudioSink::stateChanged,
                                 [this](QAudio::State s) { shared.sinkState = int(s); });
                device = std::make_unique<RenderDevice>(*renderer, format.sampleRate(), shared);
                device->open(QIODevice::ReadOnly);
                sink->start(device.get());
                shared.sinkState = int(sink->state());
                // A device that refused the stream leaves the tune silent, nothing more.
                shared.hasOutput = sink->error() == QAudio::NoError;
            }
        }
        shared.ready = true;
        exec();
        if (sink) {
            sink->stop();
            sink.reset();
        }
        device.reset();
        shared.hasOutput = false;
    }

private:
    QByteArray m_module;
    bool m_outputEnabled;
};

class Player {
public:
    ~Player() { stop(); }

    bool start(const QByteArray& module) {
        stop();
        bool enabled = true;
        if (outputOverride())
            enabled = *outputOverride();
        m_thread = std::make_unique<PlayerThread>(module, enabled);
        m_thread->start();
        return true;
    }

    void stop() {
        if (!m_thread)
            return;
        // A quit that arrives before the thread reaches its loop ends that loop at once.
        m_thread->quit();
        m_thread->wait();
        m_thread.reset();
    }

    Status status() const {
        Status s;
        if (!m_thread)
            return s;
        s.playing = true;
        s.threadRunning = m_thread->isRunning();
        s.ready = m_thread->shared.ready;
        s.hasOutput = m_thread->shared.hasOutput;
        s.bytesPulled = m_thread->shared.bytesPulled;
        s.sinkState = m_thread->shared.sinkState;
        return s;
    }

private:
    std::unique_ptr<PlayerThread> m_thread;
};

Player& player() {
    static Player p;
    static const bool stopsWithTheApplication = [] {
        // The sound device goes before the application object does, whatever is playing.
        if (QCoreApplication::instance())
            qAddPostRoutine([] { player().stop(); });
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

} // namespace Music
