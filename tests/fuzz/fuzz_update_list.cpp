// The update server's name list: whatever a server sends, every name taken is one the
// catalogue can hold and a file name of the scratch folder, no name is taken twice, each is a
// whole line of the list, the names survive being listed again, and a name's address stays a
// single path segment.
//
// Input: the list file's bytes.

#include "FuzzInput.h"

#include "base/catalogue/NameSet.h"
#include "base/platform/Ansi.h"
#include "base/update/UpdateServer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const UpdateServer::NameList list = UpdateServer::parseList(bytes);
    const QString text = QLatin1Char('\n') + Ansi::decode(bytes) + QLatin1Char('\r');

    NameSet seen;
    for (const QString& name : list.names) {
        FUZZ_CHECK(UpdateServer::isSafeName(name), "an unsafe name was taken");
        FUZZ_CHECK(seen.insert(name), "a name was taken twice");
        bool wholeLine = false;
        for (qsizetype at = text.indexOf(name); at > 0 && !wholeLine;
             at = text.indexOf(name, at + 1)) {
            const QChar before = text.at(at - 1);
            const QChar after = text.at(at + name.size());
            wholeLine = (before == u'\r' || before == u'\n') && (after == u'\r' || after == u'\n');
        }
        FUZZ_CHECK(wholeLine, "a name that is no line of the list");

        const QString url =
            UpdateServer::recordUrl(QStringLiteral("http://h"), QStringLiteral("Programs"), name);
        const QString segment = url.mid(url.lastIndexOf(QLatin1Char('/')) + 1);
        FUZZ_CHECK(url == QStringLiteral("http://h/vt_upd/Programs/base/") + segment,
                   "a name's address leaves the folder");
        for (QChar c : segment)
            FUZZ_CHECK(c.unicode() < 0x80 &&
                           (c.isLetterOrNumber() || QStringLiteral("-._~%").contains(c)),
                       "an address with a character that is not percent-encoded");
    }
    // Unless the names listed again read as a web page ("<html…" first), which is no list.
    const UpdateServer::NameList again =
        UpdateServer::parseList(UpdateServer::listFile(list.names));
    FUZZ_CHECK(again.notAList || again.names == list.names,
               "the names do not survive being listed again");
    return 0;
}
