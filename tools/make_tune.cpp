// Composes the credits tune: a short looping piece in A minor as an XM module (six channels,
// four patterns, seven instruments whose samples are computed here).
// Usage: make_tune <output file>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Every pattern has 64 rows, and compose fills them as four bars of 16 rows.
constexpr int kRows = 64;
constexpr int kChannels = 6;
// Note value 97 is the XM key-off. The Lead channel uses it to end a note, with no instrument and
// no volume.
constexpr int kKeyOff = 97;
constexpr double kPi = 3.14159265358979323846;

// Channels of the arrangement.
enum Channel { Lead, Arp, Bass, Drums, Hat, Pad };
// Instruments, numbered from 1 as the pattern data counts them.
enum Instrument { InsLead = 1, InsArp, InsBass, InsPad, InsKick, InsSnare, InsHat };

// Only the low eight bits are kept, so a negative value is written in two's complement: -5 becomes
// 0xFB.
void put8(Bytes& b, int v) {
    b.push_back(static_cast<std::uint8_t>(v & 0xFF));
}
void put16(Bytes& b, int v) {
    put8(b, v);
    put8(b, v >> 8);
}
// Multi-byte values are little-endian: 0x0104 is written as 04 01.
void put32(Bytes& b, std::uint32_t v) {
    put16(b, static_cast<int>(v & 0xFFFF));
    put16(b, static_cast<int>(v >> 16));
}
// A text shorter than the width is padded with zero bytes, and a longer one is cut off. A text
// that fills the width gets no terminating zero.
void putText(Bytes& b, const std::string& text, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i)
        put8(b, i < text.size() ? text[i] : 0);
}

// ---- samples (8-bit signed) ----

struct Sample {
    std::string name;
    std::vector<std::int8_t> data;
    bool loop = false;
    int volume = 64;
    int panning = 128;
    int relativeNote = 12; // computed at twice the base rate: one octave up
};

// Scales -1..1 to -127..127 and clamps anything beyond that, so a wave that overshoots clips
// instead of wrapping. For example, 0.5 becomes 64.
std::int8_t clip(double v) {
    return static_cast<std::int8_t>(std::clamp<long>(std::lround(v * 127.0), -127, 127));
}

// One cycle of 64 points; at the module's base rate doubled it sounds at the written pitch.
std::vector<std::int8_t> cycle(double (*wave)(double)) {
    // Each point samples the wave at its phase i/64, so point 16 takes wave(0.25).
    std::vector<std::int8_t> out(64);
    for (int i = 0; i < 64; ++i)
        out[i] = clip(wave(i / 64.0));
    return out;
}

double leadWave(double t) {
    // A pulse of a quarter, its edges softened by a few harmonics only.
    double v = 0;
    // This is the Fourier series of a pulse a quarter of the cycle wide, cut off after seven
    // harmonics. The phase term centres the pulse on t = 0.125.
    for (int h = 1; h <= 7; ++h)
        v += std::sin(kPi * h * 0.25) / h * std::cos(2 * kPi * h * t - kPi * h * 0.25);
    return 0.55 * v;
}
double arpWave(double t) {
    return 0.7 * std::sin(2 * kPi * t) + 0.25 * std::sin(6 * kPi * t);
}
// The triangle runs from -1 up to 1 at t = 0.5 and back down. The saw runs from -1 to 1, so the
// mix peaks at 0.8.
double bassWave(double t) {
    // Between a triangle and a saw.
    const double tri = t < 0.5 ? 4 * t - 1 : 3 - 4 * t;
    const double saw = 2 * t - 1;
    return 0.8 * (0.6 * tri + 0.4 * saw);
}
double padWave(double t) {
    return 0.6 * std::sin(2 * kPi * t) + 0.2 * std::sin(4 * kPi * t) + 0.1 * std::sin(8 * kPi * t);
}

// A repeatable noise source, so the file is the same on every run.
struct Noise {
    // The fixed seed makes the sequence, and with it the snare and hat samples, the same on every
    // run.
    std::uint32_t state = 0x1234567u;
    double next() {
        state = state * 1664525u + 1013904223u;
        // The top 24 bits of the state, divided by 2^23 and offset by 1, give a value in [-1, 1).
        return static_cast<double>(state >> 8) / static_cast<double>(1u << 23) - 1.0;
    }
};

constexpr double kDrumRate = 16726.0;

std::vector<std::int8_t> kick() {
    // With this rate, the kick is 4181 points long, the snare 3010 and the hat 836.
    const int n = static_cast<int>(kDrumRate * 0.25);
    std::vector<std::int8_t> out(n);
    double phase = 0;
    for (int i = 0; i < n; ++i) {
        const double t = i / kDrumRate;
        // The pitch starts at 155 and sinks towards 45 as the exponential dies away.
        const double freq = 45 + 110 * std::exp(-t * 30);
        // The phase is summed step by step rather than computed as freq * t, so the wave stays
        // continuous while the pitch slides.
        phase += 2 * kPi * freq / kDrumRate;
        out[i] = clip(0.95 * std::exp(-t * 11) * std::sin(phase));
    }
    return out;
}

std::vector<std::int8_t> snare() {
    const int n = static_cast<int>(kDrumRate * 0.18);
    std::vector<std::int8_t> out(n);
    Noise noise;
    for (int i = 0; i < n; ++i) {
        const double t = i / kDrumRate;
        const double tone = std::sin(2 * kPi * 185 * t) * std::exp(-t * 35);
        out[i] = clip(0.45 * tone + 0.55 * noise.next() * std::exp(-t * 18));
    }
    return out;
}

std::vector<std::int8_t> hat() {
    const int n = static_cast<int>(kDrumRate * 0.05);
    std::vector<std::int8_t> out(n);
    Noise noise;
    // The hat uses a different seed from the snare, so the two noises do not share their values.
    noise.state = 0x9E3779B9u;
    double previous = 0;
    for (int i = 0; i < n; ++i) {
        const double t = i / kDrumRate;
        // Subtracting the previous value acts as a simple high-pass filter.
        const double white = noise.next();
        // The difference of two noise values keeps mostly the high end.
        out[i] = clip(0.5 * (white - previous) * std::exp(-t * 70));
        previous = white;
    }
    return out;
}

// ---- instruments ----

struct Envelope {
    std::vector<std::pair<int, int>> points; // tick, volume 0..64
    int sustain = -1;                        // index of the sustain point, -1 for none
};

struct Instr {
    std::string name;
    Sample sample;
    Envelope volume;
    int fadeout = 0;
};

void writeInstrument(Bytes& b, const Instr& ins) {
    // The instrument header size is counted from this field. The sample header that follows is 40
    // bytes.
    put32(b, 263);
    putText(b, ins.name, 22);
    put8(b, 0);  // type
    put16(b, 1); // one sample
    put32(b, 40);
    // All 96 notes are mapped to the instrument's only sample.
    for (int i = 0; i < 96; ++i)
        put8(b, 0); // every note plays sample 0
    for (int i = 0; i < 12; ++i) {
        // There are always 12 point slots. Those beyond the envelope's points are zero-filled.
        const bool used = i < static_cast<int>(ins.volume.points.size());
        put16(b, used ? ins.volume.points[i].first : 0);
        put16(b, used ? ins.volume.points[i].second : 0);
    }
    for (int i = 0; i < 12; ++i) {
        put16(b, 0);
        put16(b, 32); // panning envelope unused: centre
    }
    // An empty envelope writes zero points here, and the type byte below leaves the envelope off.
    put8(b, static_cast<int>(ins.volume.points.size()));
    put8(b, 0);                               // panning points
    // A sustain of -1 writes 0, but the sustain bit of the type byte stays clear, so that 0 is
    // never used.
    put8(b, std::max(ins.volume.sustain, 0)); // sustain point
    put8(b, 0);                               // loop start
    put8(b, 0);                               // loop end
    put8(b, 0);                               // panning sustain
    put8(b, 0);                               // panning loop start
    put8(b, 0);                               // panning loop end
    // Bit 0 turns the volume envelope on, and bit 1 holds it at the sustain point until key-off.
    int volumeType = ins.volume.points.empty() ? 0 : 1;
    if (ins.volume.sustain >= 0)
        volumeType |= 2;
    put8(b, volumeType);
    put8(b, 0); // panning type
    put8(b, 0); // vibrato type
    put8(b, 0); // vibrato sweep
    put8(b, 0); // vibrato depth
    put8(b, 0); // vibrato rate
    put16(b, ins.fadeout);
    for (int i = 0; i < 22; ++i)
        put8(b, 0); // reserved

    const Sample& s = ins.sample;
    const auto length = static_cast<std::uint32_t>(s.data.size());
    put32(b, length);
    put32(b, 0);                   // loop start
    // A looped sample loops over its whole length with a forward loop (type 1). An unlooped one,
    // like the drums, plays once.
    put32(b, s.loop ? length : 0); // loop length
    put8(b, s.volume);
    put8(b, 0); // finetune
    put8(b, s.loop ? 1 : 0);
    put8(b, s.panning);
    put8(b, s.relativeNote);
    // The reserved byte stays 0.
    put8(b, 0);
    putText(b, s.name, 22);
    // Sample data as differences from the previous point.
    int previous = 0;
    // Sample data is stored as deltas: the points 10, 5 are written as 10, then -5. The
    // subtraction is done in int, and put8 wraps it into a byte.
    for (std::int8_t v : s.data) {
        put8(b, v - previous);
        previous = v;
    }
}

// The push order must match the Instrument enum, because the pattern data refers to instruments by
// position, from lead = 1 to hat = 7.
std::vector<Instr> instruments() {
    std::vector<Instr> list;
    // The lead's sustain index 2 holds the volume at 44 until key-off, then the fadeout of 1024
    // takes it down.
    list.push_back({"lead",
                    {"lead pulse", cycle(leadWave), true, 44, 150, 12},
                    {{{0, 64}, {4, 52}, {10, 44}, {30, 0}}, 2},
                    1024});
    list.push_back({"arp",
                    {"arp bell", cycle(arpWave), true, 36, 100, 12},
                    {{{0, 56}, {6, 30}, {16, 10}, {30, 0}}, -1},
                    0});
    list.push_back({"bass",
                    {"bass", cycle(bassWave), true, 52, 128, 12},
                    {{{0, 64}, {8, 48}, {20, 40}, {28, 0}}, 2},
                    1024});
    list.push_back({"pad",
                    {"pad", cycle(padWave), true, 30, 128, 12},
                    {{{0, 8}, {16, 40}, {24, 36}, {60, 0}}, 2},
                    512});
    // The drums have no envelope and no fadeout, so their volume comes from the sample alone.
    list.push_back({"kick", {"kick", kick(), false, 60, 128, 12}, {}, 0});
    list.push_back({"snare", {"snare", snare(), false, 46, 120, 12}, {}, 0});
    list.push_back({"hat", {"hat", hat(), false, 30, 170, 12}, {}, 0});
    return list;
}

// ---- patterns ----

struct Cell {
    int note = 0;
    int instrument = 0;
    int volume = 0; // volume column byte, 0 for none
};

using Pattern = std::array<std::array<Cell, kChannels>, kRows>;

// Notes as text, "A-2" or "G#4": XM octaves match the usual ones, C-4 being middle C.
int note(const char* text) {
    static const char* names[] = {"C-", "C#", "D-", "D#", "E-", "F-",
                                  "F#", "G-", "G#", "A-", "A#", "B-"};
    // Only the first two characters are matched against the names, and the third is read as the
    // octave. "A-2" gives 2 * 12 + 9 + 1 = 34, and "C-4" gives 49. An unknown name ends the
    // program.
    for (int i = 0; i < 12; ++i)
        if (text[0] == names[i][0] && text[1] == names[i][1])
            return (text[2] - '0') * 12 + i + 1;
    std::fprintf(stderr, "bad note %s\n", text);
    std::exit(1);
}

void set(Pattern& p, int row, Channel ch, int n, int ins, int vol = 0) {
    // The volume column byte for volume v is 0x10 + v, so 40 is written as 0x38. Since a volume of
    // 0 means none, a cell cannot set volume 0.
    p[row][ch] = Cell{n, ins, vol ? 0x10 + vol : 0};
}

struct Chord {
    const char* bass;                 // root, octave 2
    const char* fifth;                // fifth above it
    std::array<const char*, 3> tones; // octave 4, for the arpeggio
    const char* pad;
};

// Four bars of sixteen rows each.
using Progression = std::array<Chord, 4>;

const Chord Am{"A-2", "E-3", {"A-4", "C-5", "E-5"}, "C-4"};
const Chord F{"F-2", "C-3", {"F-4", "A-4", "C-5"}, "A-3"};
const Chord C{"C-3", "G-3", {"C-4", "E-4", "G-4"}, "E-4"};
const Chord G{"G-2", "D-3", {"G-4", "B-4", "D-5"}, "B-3"};
const Chord Dm{"D-3", "A-3", {"D-4", "F-4", "A-4"}, "F-4"};
const Chord E{"E-2", "B-2", {"E-4", "G#4", "B-4"}, "G#3"};

struct Layers {
    bool arp;
    bool drums;
};

// A melody as (row, note or "===" for key-off).
using Melody = std::vector<std::pair<int, const char*>>;

Pattern compose(const Progression& chords, Layers layers, const Melody& melody) {
    Pattern p{};
    for (int bar = 0; bar < 4; ++bar) {
        const Chord& c = chords[bar];
        const int at = bar * 16;
        set(p, at, Pad, note(c.pad), InsPad, 40);
        // Rows 6 and 14 play the fifth, and row 10 plays the root an octave up. For Am, A-2 is 34
        // and row 10 gets 46.
        const int bassRows[] = {0, 3, 6, 8, 10, 12, 14};
        for (int r : bassRows) {
            const bool fifth = r == 6 || r == 14;
            const int n = note(fifth ? c.fifth : c.bass) + (r == 10 ? 12 : 0);
            set(p, at + r, Bass, n, InsBass, r == 0 ? 64 : 48);
        }
        if (layers.arp) {
            // On rows 0, 2, … 14 the tone index runs 0, 1, 2, 1, 0, 1, 2, 1. From row 8 on the
            // tones go an octave up, and rows divisible by 4 are accented at 36.
            const int order[] = {0, 1, 2, 1};
            for (int r = 0; r < 16; r += 2)
                set(p, at + r, Arp, note(c.tones[order[(r / 2) % 4]]) + (r >= 8 ? 12 : 0), InsArp,
                    r % 4 == 0 ? 36 : 26);
        }
        // The hat plays on every pattern, with the off-beat rows 2, 6, 10 and 14 louder at 40.
        for (int r = 0; r < 16; r += 2)
            set(p, at + r, Hat, note("C-4"), InsHat, r % 4 == 2 ? 40 : 24);
        if (layers.drums) {
            set(p, at, Drums, note("C-4"), InsKick);
            set(p, at + 4, Drums, note("C-4"), InsSnare);
            set(p, at + 8, Drums, note("C-4"), InsKick);
            // Only odd bars add the softer kick on row 10.
            if (bar % 2 == 1)
                set(p, at + 10, Drums, note("C-4"), InsKick, 44);
            set(p, at + 12, Drums, note("C-4"), InsSnare);
        }
    }
    // The melody is written last, and only into the Lead channel, which nothing else fills.
    for (const auto& [row, text] : melody) {
        if (text[0] == '=')
            p[row][Lead] = Cell{kKeyOff, 0, 0};
        else
            set(p, row, Lead, note(text), InsLead);
    }
    return p;
}

void writePattern(Bytes& b, const Pattern& p) {
    Bytes data;
    for (const auto& row : p) {
        for (const Cell& c : row) {
            // Every cell starts with the packing bit, so an empty cell still takes one byte
            // (0x80).
            int flags = 0x80;
            if (c.note)
                flags |= 0x01;
            if (c.instrument)
                flags |= 0x02;
            if (c.volume)
                flags |= 0x04;
            put8(data, flags);
            if (c.note)
                put8(data, c.note);
            if (c.instrument)
                put8(data, c.instrument);
            if (c.volume)
                put8(data, c.volume);
        }
    }
    // The pattern header length is 9, followed by packing type 0, the row count and the packed
    // data size.
    put32(b, 9);
    put8(b, 0);
    put16(b, kRows);
    put16(b, static_cast<int>(data.size()));
    b.insert(b.end(), data.begin(), data.end());
}

std::vector<Pattern> patterns() {
    const Progression verse{Am, F, C, G};
    const Progression turn{Dm, F, G, E};
    const Melody none;
    const Melody first{{0, "E-5"},  {4, "D-5"},  {8, "C-5"},  {12, "D-5"}, {14, "E-5"}, {16, "A-4"},
                       {22, "C-5"}, {24, "F-5"}, {28, "E-5"}, {32, "G-4"}, {36, "C-5"}, {40, "E-5"},
                       {44, "G-5"}, {48, "D-5"}, {54, "B-4"}, {56, "G-4"}, {62, "==="}};
    const Melody second{{0, "F-5"},  {4, "E-5"},  {6, "D-5"},  {8, "A-4"},
                        {16, "C-5"}, {20, "D-5"}, {22, "F-5"}, {24, "A-5"},
                        {32, "G-5"}, {36, "F-5"}, {38, "D-5"}, {40, "B-4"},
                        {48, "B-4"}, {52, "G#4"}, {56, "E-4"}, {60, "==="}};
    // The first pattern has only the bass, pad and hat. The second adds the arpeggio and drums,
    // the third the first melody, and the fourth the turnaround with the second melody.
    return {compose(verse, {false, false}, none), compose(verse, {true, true}, none),
            compose(verse, {true, true}, first), compose(turn, {true, true}, second)};
}

Bytes module() {
    const std::vector<Pattern> pats = patterns();
    const std::vector<Instr> inss = instruments();
    // The order table plays the opening once, then the melody and the turnaround twice. Restart 0
    // loops back to the quiet opening.
    const std::vector<int> order{0, 1, 2, 3, 2, 3};

    Bytes b;
    // The XM signature is exactly 17 characters, so putText writes no padding here.
    putText(b, "Extended Module: ", 17);
    putText(b, "Vantrelic titles", 20);
    put8(b, 0x1A);
    putText(b, "Vantrelic make_tune", 20);
    put16(b, 0x0104);
    // The header size of 276 is counted from this field. It covers the 256-byte order table
    // written below.
    put32(b, 276);
    put16(b, static_cast<int>(order.size()));
    put16(b, 0); // restart: from the top
    put16(b, kChannels);
    put16(b, static_cast<int>(pats.size()));
    put16(b, static_cast<int>(inss.size()));
    put16(b, 1);   // linear frequencies
    put16(b, 6);   // ticks per row
    put16(b, 140); // beats per minute
    for (int i = 0; i < 256; ++i)
        put8(b, i < static_cast<int>(order.size()) ? order[i] : 0);
    // XM requires all patterns to come before all instruments.
    for (const Pattern& p : pats)
        writePattern(b, p);
    for (const Instr& ins : inss)
        writeInstrument(b, ins);
    return b;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_tune <output file>\n");
        return 2;
    }
    const Bytes bytes = module();
    std::FILE* f = std::fopen(argv[1], "wb");
    // A short write is treated the same as a failed open. The file is closed before returning 1.
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        if (f)
            std::fclose(f);
        return 1;
    }
    // Buffered data can still fail to write at close, so a failing fclose also returns 1.
    return std::fclose(f) == 0 ? 0 : 1;
}
