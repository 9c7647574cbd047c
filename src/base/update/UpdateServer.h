#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

// The update server's files as the client and the publisher see them:
//   <server>/vt_upd/<Table>/spisok.txt   the names, Windows-1251, CR LF between them
//   <server>/vt_upd/<Table>/base/<name>  one entry's text, Windows-1251
// Everything a server sends is untrusted: a name becomes a file name and an entry only when
// it is one the catalogue could hold and cannot lead out of the scratch folder.
namespace UpdateServer {

// A record file larger than this is refused (an entry's text is a few paragraphs).
inline constexpr qint64 kMaxRecordSize = 1024 * 1024;

// The address of a category's name list and of one record. The server address is used as
// typed, no slash added or removed; table and name are appended as path segments,
// percent-encoded in UTF-8, so any web server serving a folder of UTF-8 file names finds
// them.
QString listUrl(const QString& serverUrl, const QString& table);
QString recordUrl(const QString& serverUrl, const QString& table, const QString& name);

// Why a name cannot be an entry and a file name of its own.
enum class NameProblem {
    None,
    Empty,
    TooLong,          // longer than the catalogue keeps (50 characters)
    ControlCharacter, // line breaks, tabs, NUL and the like
    PathSeparator,    // '/' or '\'
    DotName,          // "." or ".."
};
NameProblem nameProblem(QStringView name);
inline bool isSafeName(QStringView name) {
    return nameProblem(name) == NameProblem::None;
}

// The names of a list file, in their order, each once, and what was left out.
struct NameList {
    QStringList names;
    int blank = 0;    // empty lines
    int unsafe = 0;   // names that could not be entries or file names
    int repeated = 0; // a name already listed (letter case ignored)
    // The bytes are no list at all: a web page (an error page served as the list) or binary
    // bytes (a NUL, which no list of names holds). Its names are not taken.
    bool notAList = false;
    // Nothing in it could be taken although it held something: a page, random bytes, or
    // only unsafe names. An empty list, or one of blank lines, is a list with no news.
    bool unusable() const { return notAList || (names.isEmpty() && unsafe > 0); }
};

// Splits the list into names: lines end with CR LF (a lone CR or LF ends one too); the last
// needs no line break. Blank lines, unsafe names and repeats are left out and counted.
NameList parseList(const QByteArray& bytes);

// Why a record file cannot be an entry's text.
enum class RecordProblem {
    None,
    Empty, // no text at all
    Nul,   // a NUL byte: the catalogue would keep only the text before it
};
// Decodes a record file (Windows-1251) into an entry's text; the text is left empty when the
// record cannot be one. Tabs, line breaks and other characters stay as sent.
RecordProblem decodeRecord(const QByteArray& bytes, QString* text);

// The list file for the names: Windows-1251, CR LF between names, none after the last.
QByteArray listFile(const QStringList& names);

} // namespace UpdateServer
