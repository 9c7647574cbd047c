#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <memory>
#include <optional>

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

} // namespace Music
