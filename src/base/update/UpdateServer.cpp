/*
 * Builds the update server's addresses, judges names, turns a list file's bytes into names and a
 * record file's bytes into an entry's text, and writes list files. Table and name reach an address
 * only percent-encoded by segment(). parseList() first rejects binary bytes or a web page, then
 * decodes the bytes and splits them into lines. Each line passes isSafeName() and a NameSet before
 * it is kept. listFile() writes names with the same CR LF breaks that parseList() splits on.
 */
#include "base/update/UpdateServer.h"

#include "base/catalogue/NameRule.h"
#include "base/catalogue/NameSet.h"
#include "base/platform/Ansi.h"

#include <QUrl>

namespace {

// Encoding is UTF-8, so a '/' in a name becomes "%2F" and cannot add a path level: "a/b" gives
// "a%2Fb".
QString segment(const QString& text) {
    // Everything but the unreserved characters of RFC 3986, '/' and '%' included.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// Tab, CR, LF and NUL fall under Other_Control; U+2028 and U+2029 have categories of their own and
// are listed apart.
bool isControl(QChar c) {
    return c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
           c == QChar::ParagraphSeparator;
}

} // namespace

namespace UpdateServer {

QString listUrl(const QString& serverUrl, const QString& table) {
    return serverUrl + QStringLiteral("/vt_upd/") + segment(table) + QStringLiteral("/spisok.txt");
}

QString recordUrl(const QString& serverUrl, const QString& table, const QString& name) {
    return serverUrl + QStringLiteral("/vt_upd/") + segment(table) + QStringLiteral("/base/") +
           segment(name);
}

// Checks run in order and the first failure is returned. An empty name is Empty before any other
// test, and "." is DotName before the character scan.
NameProblem nameProblem(QStringView name) {
    if (name.isEmpty())
        return NameProblem::Empty;
    if (NameRule::length(name) > NameRule::kMaxLength)
        return NameProblem::TooLong;
    if (name == u"." || name == u"..")
        return NameProblem::DotName;
    for (QChar c : name) {
        if (isControl(c))
            return NameProblem::ControlCharacter;
        if (c == QLatin1Char('/') || c == QLatin1Char('\\'))
            return NameProblem::PathSeparator;
    }
    return NameProblem::None;
}

namespace {

// A web page: after blanks, '<' opening a document or an element a page begins with.
bool looksLikePage(const QByteArray& bytes) {
    // A UTF-8 byte order mark is skipped before the blanks.
    qsizetype i = 0;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        i = 3;
    while (i < bytes.size() && (bytes.at(i) == ' ' || bytes.at(i) == '\t' || bytes.at(i) == '\r' ||
                                bytes.at(i) == '\n'))
        ++i;
    if (i >= bytes.size() || bytes.at(i) != '<')
        return false;
    // Only the first 64 bytes from the '<' are lowercased, enough for the three prefixes. A list
    // whose first name starts with another '<' stays a list.
    const QByteArray head = bytes.mid(i, 64).toLower();
    for (const char* start : {"<!doctype", "<html", "<?xml"})
        if (head.startsWith(start))
            return true;
    return false;
}

} // namespace

RecordProblem decodeRecord(const QByteArray& bytes, QString* text) {
    // The text is cleared first, so on every problem the caller gets an empty text.
    text->clear();
    if (bytes.isEmpty())
        return RecordProblem::Empty;
    if (bytes.contains('\0'))
        return RecordProblem::Nul;
    *text = Ansi::decode(bytes);
    return RecordProblem::None;
}

NameList parseList(const QByteArray& bytes) {
    NameList list;
    // Bytes refused here leave every count at zero; unusable() reports them through notAList.
    if (bytes.contains('\0') || looksLikePage(bytes)) {
        list.notAList = true;
        return list;
    }
    const QString text = Ansi::decode(bytes);
    // About one name per 20 bytes: the set is sized once for most lists.
    NameSet seen(bytes.size() / 20);
    qsizetype start = 0;
    const qsizetype size = text.size();
    // Order decides the count: an empty line is blank, then an unsafe one unsafe, and only a name
    // seen.insert() accepts is kept. A repeat after it keeps the first spelling.
    auto take = [&](qsizetype end) {
        const QStringView name = QStringView(text).mid(start, end - start);
        if (name.isEmpty())
            ++list.blank;
        else if (!isSafeName(name))
            ++list.unsafe;
        else if (const QString taken = name.toString(); seen.insert(taken))
            list.names << taken;
        else
            ++list.repeated;
    };
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        take(i);
        // CR LF ends one line, while LF CR ends two. "a\r\n\r\nb" gives "a", one blank and "b".
        if (c == QLatin1Char('\r') && i + 1 < size && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    // The last name has no line break after it; a list that ends with one has no more.
    if (start < size)
        take(size);
    return list;
}

// A list written here parses back to the same names when they are safe and not repeated.
QByteArray listFile(const QStringList& names) {
    return Ansi::encode(names.join(QStringLiteral("\r\n")));
}

} // namespace UpdateServer
