// The Windows-1251 codec: every byte string decodes to as many characters and encodes back to
// itself; any text encodes to one byte per character (a surrogate pair is one), and each byte
// decodes back to its character or stands for a '?'.
//
// Input: the bytes, read both as Windows-1251 and as UTF-16 text.

#include "FuzzInput.h"

#include "base/platform/Ansi.h"

#include <QList>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString decoded = Ansi::decode(bytes);
    FUZZ_CHECK(decoded.size() == bytes.size(), "decoding changed the length");
    FUZZ_CHECK(Ansi::encode(decoded) == bytes, "bytes do not survive decode and encode");

    QString text(qsizetype(size / 2), Qt::Uninitialized);
    for (std::size_t i = 0; i + 1 < size; i += 2)
        text[qsizetype(i / 2)] = QChar(char16_t(data[i] | data[i + 1] << 8));
    const QList<uint> characters = text.toUcs4();
    const QByteArray encoded = Ansi::encode(text);
    FUZZ_CHECK(encoded.size() == characters.size(), "not one byte per character");
    const QString back = Ansi::decode(encoded);
    for (qsizetype i = 0; i < characters.size(); ++i) {
        const bool same = back.at(i).unicode() == characters[i];
        FUZZ_CHECK(same || encoded[i] == '?', "a character came back as another");
    }
    return 0;
}
