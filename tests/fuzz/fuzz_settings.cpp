// The settings files: arbitrary bytes as Options.ini or Language.ini, a read and a write of a
// key the input chooses. Nothing may crash, a read gives at most the buffer's characters, a
// refused write leaves the file as it was, and a write changes one line only: every byte
// outside that line stays as it was, and the value reads back.
//
// Input: mode byte, key length, key (Windows-1251), value length, value, then the file.
//   mode bit 0: Options.ini ("Main", 255) or Language.ini ("Падонак", 999)
//   mode bit 1: no file at all when the rest is empty
//   mode bit 2: line breaks, "=" and "[" dropped from key and value, so most writes go in
//   mode bit 3: the value as UTF-8, so it may hold characters the code page lacks

#include "FuzzInput.h"

#include "base/platform/Ansi.h"
#include "base/settings/INI.h"

#include <QFile>

#include <algorithm>
#include <vector>

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

bool isLineEnd(char c) {
    return c == '\r' || c == '\n';
}

QString cleaned(QString text) {
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    text.remove(QLatin1Char('='));
    text.remove(QLatin1Char('['));
    return text;
}

// What a value written as these bytes reads back as: blanks at both ends dropped, then one
// pair of surrounding quotes, then cut to the buffer.
QString readBack(QByteArray bytes, bool utf8, int buffer) {
    qsizetype b = 0, e = bytes.size();
    while (b < e && isBlank(bytes[b]))
        ++b;
    while (e > b && isBlank(bytes[e - 1]))
        --e;
    if (e - b >= 2 && bytes[b] == bytes[e - 1] && (bytes[b] == '"' || bytes[b] == '\'')) {
        ++b;
        --e;
    }
    bytes = bytes.mid(b, e - b);
    QString text = utf8 ? QString::fromUtf8(bytes) : Ansi::decode(bytes);
    if (text.size() > buffer - 1) {
        text.truncate(buffer - 1);
        if (text.back().isHighSurrogate())
            text.chop(1);
    }
    return text;
}

// True when after is before with, at most, the text of one line replaced and lines added at
// one place: there is a split before = A + R + B, after = A + I + B, with R holding no line
// end.
bool changesOneLine(const QByteArray& before, const QByteArray& after) {
    const qsizetype n = before.size(), m = after.size();
    qsizetype prefix = 0;
    while (prefix < n && prefix < m && before[prefix] == after[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < n && suffix < m && before[n - 1 - suffix] == after[m - 1 - suffix])
        ++suffix;
    // Line ends in before[0, k), to test any R = before[a, b) in constant time.
    std::vector<qsizetype> ends(std::size_t(n) + 1, 0);
    for (qsizetype k = 0; k < n; ++k)
        ends[std::size_t(k) + 1] = ends[std::size_t(k)] + (isLineEnd(before[k]) ? 1 : 0);
    // A is at most the common prefix, B at most the common suffix, and R no shorter than
    // what after lacks: the shortest R for each A.
    for (qsizetype a = 0; a <= prefix; ++a) {
        const qsizetype b = std::max({a, n - suffix, a + (n - m)});
        if (b > n)
            continue;
        if (ends[std::size_t(b)] == ends[std::size_t(a)])
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    const std::uint8_t mode = in.byte();
    QString key = Ansi::decode(in.bytes(in.byte() % 32));
    const QByteArray valueBytes = in.bytes(in.byte());
    QString value = (mode & 8) ? QString::fromUtf8(valueBytes) : Ansi::decode(valueBytes);
    const QByteArray file = in.rest();
    if (mode & 4) {
        key = cleaned(key);
        value = cleaned(value);
    }
    const bool options = mode & 1;
    const QString section = options ? QStringLiteral("Main") : QStringLiteral("Падонак");
    const int buffer = options ? 255 : 999;

    const QString path = FuzzSupport::scratchFolder() + QStringLiteral("/settings.ini");
    QFile::remove(path);
    const bool missing = (mode & 2) && file.isEmpty();
    if (!missing)
        FuzzSupport::writeFile(path, file);

    const QString read = INI::GetProfileString(path, section, key, QStringLiteral("x"), buffer);
    FUZZ_CHECK(read.size() <= buffer - 1, "a read gave more than its buffer");

    const bool written = INI::WriteProfileString(path, section, key, value);
    const QByteArray after = FuzzSupport::readFile(path);
    if (!written) {
        FUZZ_CHECK(missing ? after.isNull() : after == file, "a refused write changed the file");
        return 0;
    }
    FUZZ_CHECK(!after.isNull(), "a write reported success but left no file");
    FUZZ_CHECK(changesOneLine(missing ? QByteArray("") : file, after),
               "a write changed bytes outside the written line");

    // The file keeps its encoding: UTF-8 after a byte-order mark, else the code page.
    const bool utf8 = !missing && file.startsWith("\xEF\xBB\xBF");
    const QByteArray stored = utf8 ? value.toUtf8() : Ansi::encode(value);
    const QString expected = readBack(stored, utf8, buffer);
    const QString again =
        INI::GetProfileString(path, section, key.trimmed(), QStringLiteral("x"), buffer);
    FUZZ_CHECK(again == expected, "a written value does not read back");
    return 0;
}
