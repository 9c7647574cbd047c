#include "base/settings/INI.h"

#include "base/platform/Ansi.h"
#include "base/platform/AppPath.h"
#include "base/platform/SaveFile.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>

namespace {

const QString kOptionsSection = QStringLiteral("Main");
const QString kLanguageSection = QStringLiteral("Падонак");
constexpr int kOptionsBuffer = 255;
constexpr int kLanguageBuffer = 999;

const QByteArray kUtf8Bom("\xEF\xBB\xBF", 3);

// A file that begins with a UTF-8 byte-order mark was saved as UTF-8 by an editor; it is
// read and extended in UTF-8 so that its text does not turn into mojibake.
struct Encoding {
    bool utf8 = false;

    QString decode(const char* data, qsizetype size) const {
        if (utf8)
            return QString::fromUtf8(data, size);
        return Ansi::decode(data, size);
    }

    QByteArray encode(const QString& text) const {
        if (utf8)
            return text.toUtf8();
        return Ansi::encode(text);
    }
};

std::atomic<quint64> g_examined{0};

// The first c in [from, to), or -1. Every search of the file goes through here, so that the
// bytes examined can be counted.
qsizetype findIn(const QByteArray& data, char c, qsizetype from, qsizetype to) {
    if (from >= to)
        return -1;
    const char* base = data.constData();
    const void* hit = std::memchr(base + from, c, size_t(to - from));
    const qsizetype pos = hit ? static_cast<const char*>(hit) - base : -1;
    g_examined.fetch_add(quint64((hit ? pos + 1 : to) - from), std::memory_order_relaxed);
    return pos;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// [begin, end) of a byte range with the blanks at both ends dropped.
void trim(const QByteArray& data, qsizetype& begin, qsizetype& end) {
    while (begin < end && isBlank(data[begin]))
        ++begin;
    while (end > begin && isBlank(data[end - 1]))
        --end;
}

// One line of the file as byte offsets: [start, contentEnd) is the text without the line
// end, [contentEnd, next) the line end itself, or on a last line without one, whatever
// stray byte ends the file.
struct Line {
    qsizetype start = 0;
    qsizetype contentEnd = 0;
    qsizetype next = 0;
    bool hasEnd = false;

    bool ended() const { return hasEnd; }
    QByteArray ending(const QByteArray& data) const {
        return data.mid(contentEnd, next - contentEnd);
    }
};

// The line end just before a line: CR LF, LF, CR alone, or nothing for the first line.
QByteArray endingBefore(const QByteArray& data, qsizetype start) {
    if (start > 0 && data[start - 1] == '\n')
        return start > 1 && data[start - 2] == '\r' ? QByteArray("\r\n") : QByteArray("\n");
    if (start > 0 && data[start - 1] == '\r')
        return QByteArray("\r");
    return {};
}

enum class LineKind { Blank, Section, Key, Other };

struct Parsed {
    LineKind kind = LineKind::Other;
    qsizetype nameBegin = 0, nameEnd = 0;   // section or key name
    qsizetype valueBegin = 0, valueEnd = 0; // key value, blanks dropped
};

Parsed parseLine(const QByteArray& data, const Line& line) {
    Parsed p;
    qsizetype b = line.start, e = line.contentEnd;
    trim(data, b, e);
    if (b == e) {
        p.kind = LineKind::Blank;
        return p;
    }
    if (data[b] == '[') {
        p.kind = LineKind::Section;
        p.nameBegin = b + 1;
        // Searches stop at the line's end: a file of many lines that are no key must not
        // be searched to its end once for each of them.
        const qsizetype close = findIn(data, ']', b + 1, e);
        p.nameEnd = close < 0 ? e : close;
        trim(data, p.nameBegin, p.nameEnd);
        return p;
    }
    const qsizetype eq = findIn(data, '=', b, e);
    if (eq < 0)
        return p; // not a key: ignored by lookups, kept by writes
    p.kind = LineKind::Key;
    p.nameBegin = b;
    p.nameEnd = eq;
    trim(data, p.nameBegin, p.nameEnd);
    p.valueBegin = eq + 1;
    p.valueEnd = e;
    trim(data, p.valueBegin, p.valueEnd);
    return p;
}

// Lines end in CR LF, LF or CR alone, in any mix, as the Windows profile functions read
// them. One exception: a lone CR as the very last byte, after a line that ended in CR LF or
// LF, is what is left of a cut CR LF rather than a line end of its own: the last line then
// has no line end, and the CR is kept as it is.
class LineReader {
public:
    LineReader(const QByteArray& data, qsizetype from) : m_data(data), m_pos(from) {}
    bool next(Line& line) {
        const qsizetype size = m_data.size();
        if (m_pos >= size)
            return false;
        line.start = m_pos;
        // The next CR and LF are remembered, so that a file without one of them is not
        // searched to its end for every line.
        if (m_cr == -2 || (m_cr >= 0 && m_cr < m_pos))
            m_cr = findIn(m_data, '\r', m_pos, size);
        if (m_lf == -2 || (m_lf >= 0 && m_lf < m_pos))
            m_lf = findIn(m_data, '\n', m_pos, size);
        const qsizetype end = m_cr < 0 ? m_lf : (m_lf < 0 ? m_cr : qMin(m_cr, m_lf));
        line.hasEnd = true;
        if (end < 0) {
            line.contentEnd = line.next = size;
            line.hasEnd = false;
        } else if (m_data[end] == '\n') {
            line.contentEnd = end;
            line.next = end + 1;
        } else if (end + 1 < size && m_data[end + 1] == '\n') {
            line.contentEnd = end;
            line.next = end + 2;
        } else if (end + 1 == size && endingBefore(m_data, line.start).endsWith('\n')) {
            line.contentEnd = end;
            line.next = size;
            line.hasEnd = false;
        } else {
            line.contentEnd = end;
            line.next = end + 1;
        }
        m_pos = line.next;
        return true;
    }

private:
    const QByteArray& m_data;
    qsizetype m_pos;
    qsizetype m_cr = -2, m_lf = -2; // -2: not searched yet, -1: none left
};

// The line end for a line written after the given one: the line end of that line, or where
// it is the last line and has none, that of the line before it; CR LF where the file gives
// no lead. Mixed files thus get the line end of their neighbourhood.
QByteArray endingAfter(const QByteArray& data, const Line& line) {
    if (line.ended())
        return line.ending(data);
    const QByteArray before = endingBefore(data, line.start);
    return before.isEmpty() ? QByteArray("\r\n") : before;
}

bool sameName(const QByteArray& data, qsizetype begin, qsizetype end, const Encoding& enc,
              const QString& name) {
    const qsizetype bytes = end - begin;
    // Case folding keeps the length in UTF-16 units for every letter either file can hold,
    // so a wrong length rules a name out without decoding it (lines may be megabytes long).
    if (enc.utf8 ? (bytes < name.size() || bytes > 4 * name.size()) : bytes != name.size())
        return false;
    return enc.decode(data.constData() + begin, bytes).compare(name, Qt::CaseInsensitive) == 0;
}

enum class Load { Missing, Unreadable, Ok };

// Reads a whole profile file. Anything that is there but is not a readable regular file
// (a folder, a pipe, a read error) counts as unreadable, so that no write replaces it.
Load loadFile(const QString& path, QByteArray& out) {
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return Load::Missing;
    if (!info.isFile())
        return Load::Unreadable;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return Load::Unreadable;
    out = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return Load::Unreadable;
    return Load::Ok;
}

// True when the bytes hold at least one character beyond ASCII and every such character is
// a well-formed UTF-8 sequence (no overlong forms, surrogates or code points beyond U+10FFFF).
bool looksLikeUtf8(const QByteArray& data) {
    const auto* p = reinterpret_cast<const unsigned char*>(data.constData());
    const qsizetype n = data.size();
    bool multiByte = false;
    for (qsizetype i = 0; i < n;) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int follow = 0;
        unsigned char min2 = 0x80, max2 = 0xBF; // the range of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            follow = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            follow = 2;
            if (c == 0xE0)
                min2 = 0xA0;
            else if (c == 0xED)
                max2 = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            follow = 3;
            if (c == 0xF0)
                min2 = 0x90;
            else if (c == 0xF4)
                max2 = 0x8F;
        } else {
            return false;
        }
        if (i + follow >= n || p[i + 1] < min2 || p[i + 1] > max2)
            return false;
        for (int k = 2; k <= follow; ++k)
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
        i += follow + 1;
        multiByte = true;
    }
    return multiByte;
}

// Where the text begins, and in which encoding. A file the program only reads (the language
// file) is taken as UTF-8 also without the mark when its bytes are UTF-8: Cyrillic text in
// Windows-1251 practically never is, its capitals being followed by small letters, never by
// the continuation bytes UTF-8 needs. A file the program writes is not guessed at, since a
// value written in the code page could turn the whole file into something that looks like
// UTF-8 and reads back differently.
qsizetype bodyStart(const QByteArray& data, Encoding& enc, bool guessUtf8 = false) {
    if (data.startsWith(kUtf8Bom)) {
        enc.utf8 = true;
        return kUtf8Bom.size();
    }
    enc.utf8 = guessUtf8 && looksLikeUtf8(data);
    return 0;
}

QString cut(QString text, int bufferSize) {
    const qsizetype max = qMax(0, bufferSize - 1);
    if (text.size() > max) {
        text.truncate(max);
        if (!text.isEmpty() && text.back().isHighSurrogate())
            text.chop(1);
    }
    return text;
}

// The decimal number at the start of the text: a sign, digits, a fraction, an exponent
// (E or D, as the old Val took it). used tells how many characters it took. A number too
// large for a double saturates; one too small becomes 0.
std::optional<double> scanNumber(QStringView text, qsizetype& used) {
    const qsizetype n = text.size();
    const auto at = [&](qsizetype k) { return k < n ? text.at(k).unicode() : char16_t(0); };
    const auto digit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    qsizetype i = 0;
    bool negative = false;
    if (at(i) == u'+' || at(i) == u'-')
        negative = at(i++) == u'-';
    std::string s;
    long magnitude = 0; // decimal position of the first significant digit, for range errors
    bool significant = false, any = false;
    while (digit(at(i))) {
        s += char(at(i++));
        any = true;
        significant = significant || s.back() != '0';
        if (significant)
            ++magnitude;
    }
    if (at(i) == u'.') {
        s += '.';
        ++i;
        while (digit(at(i))) {
            s += char(at(i++));
            any = true;
            if (!significant && s.back() == '0')
                --magnitude;
            significant = significant || s.back() != '0';
        }
    }
    if (!any)
        return std::nullopt;
    const char16_t e = at(i);
    if (e == u'e' || e == u'E' || e == u'd' || e == u'D') {
        qsizetype j = i + 1;
        std::string exp = "e";
        if (at(j) == u'+' || at(j) == u'-')
            exp += char(at(j++));
        if (digit(at(j))) {
            while (digit(at(j)))
                exp += char(at(j++));
            s += exp;
            i = j;
            bool ok = false;
            const long shift = QByteArray::fromStdString(exp.substr(1)).toLong(&ok);
            magnitude += ok ? shift : (exp[1] == '-' ? -100000 : 100000);
        }
    }
    used = i;
    // from_chars always reads a point as the decimal separator, whatever the locale.
    double v = 0.0;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    Q_UNUSED(ptr);
    if (ec == std::errc::result_out_of_range)
        v = significant && magnitude > 0 ? DBL_MAX : 0.0;
    return negative ? -v : v;
}

} // namespace

namespace INI {

namespace {

QString readProfile(const QString& path, const QString& section, const QString& key,
                    const QString& defaultValue, int bufferSize, bool guessUtf8) {
    // The profile functions drop trailing blanks from the default.
    QString fallback = defaultValue;
    while (!fallback.isEmpty() && fallback.back().isSpace())
        fallback.chop(1);
    fallback = cut(fallback, bufferSize);

    QByteArray data;
    if (loadFile(path, data) != Load::Ok)
        return fallback;

    Encoding enc;
    LineReader reader(data, bodyStart(data, enc, guessUtf8));
    bool inSection = false;
    Line line;
    while (reader.next(line)) {
        const Parsed p = parseLine(data, line);
        if (p.kind == LineKind::Section) {
            if (inSection)
                break; // only the first matching section counts
            inSection = sameName(data, p.nameBegin, p.nameEnd, enc, section);
            continue;
        }
        if (!inSection || p.kind != LineKind::Key ||
            !sameName(data, p.nameBegin, p.nameEnd, enc, key))
            continue;
        qsizetype vb = p.valueBegin, ve = p.valueEnd;
        if (ve - vb >= 2 && data[vb] == data[ve - 1] && (data[vb] == '"' || data[vb] == '\'')) {
            ++vb;
            --ve;
        }
        // Decode no more than can come back: a value may be megabytes long.
        const qsizetype limit = qsizetype(bufferSize) * (enc.utf8 ? 4 : 1);
        return cut(enc.decode(data.constData() + vb, qMin(ve - vb, limit)), bufferSize);
    }
    return fallback;
}

} // namespace

QString GetProfileString(const QString& path, const QString& section, const QString& key,
                         const QString& defaultValue, int bufferSize) {
    return readProfile(path, section, key, defaultValue, bufferSize, false);
}

bool WriteProfileString(const QString& path, const QString& section, const QString& key,
                        const QString& value) {
    // A line break, or a key that reads as something else, would damage the file.
    const auto breaksLine = [](const QString& s) {
        return s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r'));
    };
    const QString cleanKey = key.trimmed();
    if (cleanKey.isEmpty() || section.trimmed().isEmpty() || breaksLine(section) ||
        breaksLine(key) || breaksLine(value) || cleanKey.contains(QLatin1Char('=')) ||
        cleanKey.startsWith(QLatin1Char('[')) || section.contains(QLatin1Char(']')))
        return false;

    QByteArray data;
    const Load state = loadFile(path, data);
    if (state == Load::Unreadable)
        return false; // never replace what we could not read
    // A settings file made read-only stays as it is, as the profile functions left it.
    if (state == Load::Ok && !QFileInfo(path).isWritable())
        return false;

    Encoding enc;
    LineReader reader(data, bodyStart(data, enc));
    const QByteArray newLine = enc.encode(cleanKey) + '=' + enc.encode(value);
    const QString sectionName = section.trimmed();

    QByteArray result;
    bool inSection = false, sectionFound = false, done = false;
    Line lastFilled; // the header or the last non-blank line of the matching section
    Line line;
    while (!done && reader.next(line)) {
        const Parsed p = parseLine(data, line);
        if (p.kind == LineKind::Section) {
            if (inSection)
                break;
            if (!sectionFound && sameName(data, p.nameBegin, p.nameEnd, enc, sectionName)) {
                inSection = sectionFound = true;
                lastFilled = line;
            }
            continue;
        }
        if (!inSection || p.kind == LineKind::Blank)
            continue;
        lastFilled = line;
        if (p.kind == LineKind::Key && sameName(data, p.nameBegin, p.nameEnd, enc, cleanKey)) {
            // Replace the text of the line, keep its line end.
            result = data.left(line.start) + newLine + data.mid(line.contentEnd);
            done = true;
        }
    }

    if (!done && sectionFound) {
        const QByteArray eol = endingAfter(data, lastFilled);
        result = data.left(lastFilled.next) + (lastFilled.ended() ? QByteArray() : eol) + newLine +
                 eol + data.mid(lastFilled.next);
    } else if (!done) {
        // The loop has read the whole file: line is its last line, if it has any.
        const bool any = line.next > 0;
        const QByteArray eol = any ? endingAfter(data, line) : QByteArray("\r\n");
        result = data;
        if (any && !line.ended())
            result += eol;
        result += '[' + enc.encode(sectionName) + ']' + eol + newLine + eol;
    }

    if (state == Load::Ok && result == data)
        return true;

    // Never half a settings file, whatever happens on the way.
    return SaveFile::replace(path, result);
}

QString ReadIni(const QString& key, const QString& defaultValue) {
    return GetProfileString(AppPath::file(QStringLiteral("Options.ini")), kOptionsSection, key,
                            defaultValue, kOptionsBuffer);
}

QString ReadLangIni(const QString& key, const QString& defaultValue) {
    return readProfile(AppPath::file(QStringLiteral("Language.ini")), kLanguageSection, key,
                       defaultValue, kLanguageBuffer, true);
}

void WriteIni(const QString& key, const QString& value) {
    // A settings write that fails (read-only folder, full disk) is not reported; the next
    // read gives the old value or the default.
    WriteProfileString(AppPath::file(QStringLiteral("Options.ini")), kOptionsSection, key, value);
}

bool ToFlag(const QString& text, bool fallback) {
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    // Only a number that is the whole text counts; "1abc" is no flag.
    qsizetype used = 0;
    const std::optional<double> v = scanNumber(t, used);
    if (!v || used != t.size())
        return fallback;
    return *v != 0.0;
}

double ToNumber(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && (text.at(i) == u' ' || text.at(i) == u'\t' || text.at(i) == u'\r' ||
                               text.at(i) == u'\n'))
        ++i;
    qsizetype used = 0;
    return scanNumber(QStringView(text).mid(i), used).value_or(0.0);
}

quint64 bytesExamined() {
    return g_examined.load(std::memory_order_relaxed);
}

int ToInt16(const QString& text) {
    const double v = std::nearbyint(ToNumber(text)); // ties to even, as the old CInt did
    if (v >= 32767.0)
        return 32767;
    if (v <= -32768.0)
        return -32768;
    return static_cast<int>(v);
}

} // namespace INI
