#pragma once

#include <QByteArray>
#include <QString>

// Windows-1251, the 8-bit Cyrillic code page of every text file the program shares with its
// Windows users (settings, language texts, exports).
namespace Ansi {

// The bytes of the text. A character the code page lacks becomes '?', one per character (a
// surrogate pair is one character), as Windows' own conversion writes it.
QByteArray encode(const QString& text);
// The text of the bytes; every byte has a character.
QString decode(const char* data, qsizetype size);
inline QString decode(const QByteArray& bytes) {
    return decode(bytes.constData(), bytes.size());
}

} // namespace Ansi
