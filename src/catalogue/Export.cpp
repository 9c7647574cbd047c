/*
 * Turns entry and list text into Windows-1251 bytes with CRLF line endings and writes them to a
 * file. toAnsi maps each code point through a byte table that is built once, on first use, from
 * Qt's own decoder. toCrLf runs on the text before conversion. entryFile and listFile put the file
 * layouts together and convert them. writeFile stores the result through QSaveFile, so the target
 * is replaced only after a complete write.
 */
#include "catalogue/Export.h"

#include "app/Links.h"

#include <QSaveFile>
#include <QStringDecoder>
#include <QStringView>
#include <array>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Unicode code point -> Windows-1251 byte for the upper half of the code page (the lower
// half is ASCII). Built once from Qt's own decoder, so the two directions always agree.
struct AnsiTable {
    // upper[i] holds the UTF-16 unit that byte 0x80 + i decodes to. Slots past the end of a short
    // decode stay 0, and byteFor never reaches them because code point 0 is answered by the ASCII
    // branch.
    std::array<char16_t, 128> upper{};

    AnsiTable() {
        QByteArray bytes(128, '\0');
        for (int i = 0; i < 128; ++i)
            bytes[i] = char(0x80 + i);
        QStringDecoder decoder("windows-1251");
        const QString text = decoder.decode(bytes);
        // One character per byte; 0x98 has no character and decodes to U+FFFD.
        for (int i = 0; i < 128 && i < text.size(); ++i)
            upper[i] = text.at(i).unicode();
    }

    // The byte for the code point, or '?' when the code page has none.
    char byteFor(char32_t cp) const {
        if (cp < 0x80)
            return char(cp);
        for (int i = 0; i < 128; ++i) {
            // U+FFFD is skipped, so a real replacement character in the text becomes '?' instead
            // of the byte that has no character.
            if (upper[i] == cp && upper[i] != 0xFFFD)
                return char(0x80 + i);
        }
        return '?';
    }
};

const AnsiTable& ansiTable() {
    // This function-local static is built on the first export and shared afterwards. C++ makes its
    // first initialisation thread-safe.
    static const AnsiTable table;
    return table;
}

} // namespace

namespace Export {

QString creditLine() {
    return QStringLiteral("Сохранено программой Vantrelic - ") + QString(Links::ProjectSite);
}

QByteArray toAnsi(const QString& text) {
    const AnsiTable& table = ansiTable();
    QByteArray out;
    // Each code point gives exactly one byte, so the length in UTF-16 units is an upper bound. A
    // surrogate pair takes two units and gives one byte.
    out.reserve(text.size());
    // toUcs4 joins surrogate pairs into one code point. A character above U+FFFF can never equal a
    // char16_t slot, so it becomes a single '?'.
    for (char32_t cp : QStringView(text).toUcs4())
        out.append(table.byteFor(cp));
    return out;
}

QString toCrLf(const QString& text) {
    QString out;
    out.reserve(text.size() + text.size() / 16);
    // For example, "a\r\nb\rc\n" becomes "a\r\nb\r\nc\r\n". A CR that is directly followed by LF
    // is written only once.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r')) {
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            out += kCrLf;
        } else if (c == QLatin1Char('\n') || c == QChar::ParagraphSeparator ||
                   c == QChar::LineSeparator) {
            out += kCrLf;
        } else {
            out += c;
        }
    }
    return out;
}

bool entryIsEmpty(const QString& name, const QString& text) {
    return name.isEmpty() && text.isEmpty();
}

QByteArray entryFile(const QString& name, const QString& text) {
    // The layout is the name, then the text, then one empty line, then the credit line, each
    // ending in CRLF.
    return toAnsi(toCrLf(name) + kCrLf + toCrLf(text) + kCrLf + kCrLf + creditLine() + kCrLf);
}

QString countLine(qsizetype count) {
    return QStringLiteral("Количество записей : ") + QString::number(count);
}

QByteArray listFile(const QStringList& names) {
    const QString count = countLine(names.size());
    const QString credit = creditLine();
    // The count and credit lines come first, followed by two empty lines before the names. The
    // names are not passed through toCrLf, so a line break inside a name stays as it is.
    QString text = count + kCrLf + credit + kCrLf + kCrLf + kCrLf;
    for (const QString& name : names)
        text += name + kCrLf;
    text += kCrLf + kCrLf + count + kCrLf + credit + kCrLf;
    return toAnsi(text);
}

QString targetPath(const QString& chosen) {
    return chosen + QStringLiteral(".txt");
}

bool writeFile(const QString& path, const QByteArray& bytes, QString* error) {
    QSaveFile file(path);
    // The && chain stops at the first failing step, so commit runs only after every byte is
    // written. An uncommitted QSaveFile leaves the existing file untouched.
    const bool ok =
        file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
    if (!ok && error)
        *error = file.errorString();
    return ok;
}

} // namespace Export
