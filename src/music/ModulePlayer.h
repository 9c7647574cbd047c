#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>

class QIODevice;

namespace openmpt {
class module;
}

// The tracker-music player of the credits roll. One call starts a tune stored in the program
// and returns at once; the tune is rendered and played on a thread of the player's own, in a
// loop, until the stop call. Without a sound device it plays nothing and reports nothing.
namespace Music {

// Renders a module as interleaved 16-bit stereo, starting over from the top at its end.
class ModuleRenderer {
public:
    ~ModuleRenderer();
    // Nothing when the bytes are not a module the renderer understands.
    static std::unique_ptr<ModuleRenderer> load(const QByteArray& data);

    // Fills all `frames` frames (two samples each) at the given rate.
    void render(int sampleRate, qint16* out, qint64 frames);
    double durationSeconds() const;
    // Where in the song's order list the rendering stands.
    int currentOrder() const;
    int orders() const;
    // The module's format as libopenmpt names it ("xm").
    QByteArray type() const;
    int patterns() const;
    int instruments() const;

private:
    explicit ModuleRenderer(std::unique_ptr<openmpt::module> module);
    std::unique_ptr<openmpt::module> m_module;
};

// The bytes of a module the program carries: resource 1 is the credits tune. Empty when the
// program has no such resource.
QByteArray resourceModule(int resource);

// Starts resource `resource` of `module` (0: the program itself) with `flags` (0: from the
// program's resources, loop at the end, start at once), stopping whatever played before.
// play(0, 0, 0) stops the music and releases the thread and the sound device. Returns at
// once; false when there is no such tune or the flags ask for something this player does not
// do. A missing sound device is no failure.
bool play(int resource, int module, int flags);

// What the player is doing, for tests and for a look from outside.
struct Status {
    bool playing = false; // a tune was started and not stopped
    bool threadRunning = false;
    bool ready = false;     // the thread has set up and is playing, or silent
    bool hasOutput = false; // a sound device took the tune
    qint64 bytesPulled = 0; // what the sound device has read so far
    int sinkState = -1;     // QAudio::State of the device, -1 when there is none
};
Status status();

// false: behave as on a machine without a sound device (tests); std::nullopt: use the
// machine's own.
void setAudioOutputEnabled(std::optional<bool> enabled);

// The sound device as the player drives it, made and used on the player's thread. A sound
// server may stall in any of these calls for as long as it likes; the player never waits for
// it beyond a short time.
class Output {
public:
    virtual ~Output() = default;
    virtual int sampleRate() const = 0;
    // Starts pulling 16-bit stereo frames from `source`; false when the device refused them.
    virtual bool start(QIODevice* source) = 0;
    virtual void stop() = 0;
    // QAudio::State of the device.
    virtual int state() const = 0;
    // Called on the player's thread whenever the device's state changes.
    std::function<void(int state)> stateChanged;
};

// Makes the output on the player's thread; nothing when the machine has no usable device.
using OutputFactory = std::function<std::unique_ptr<Output>()>;
// An empty factory: the machine's own sound device (tests put a fake in its place).
void setOutputFactory(OutputFactory factory);

// The name of the player's threads, as the system lists them.
inline constexpr char kThreadName[] = "VantrelicMusic";

// How long stopping waits for the player's thread before leaving it behind.
constexpr int kStopWaitMs = 500;

} // namespace Music
