#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The two text files the main window saves: one entry, or the names of the current list.
// Both are Windows-1251 text with CR LF line ends, as the Windows program wrote them, so
// they open the same on either system.
namespace Export {

// The last line of every file: the program and its web site.
QString creditLine();

// Every line break of the text ("\r\n", "\n", "\r", or the paragraph and line separators a
// text box may hand back) as CR LF.
QString toCrLf(const QString& text);

// The entry file: name, CR LF, text, CR LF, CR LF, the credit line, CR LF.
QByteArray entryFile(const QString& name, const QString& text);
// True when there is nothing to save: name and text both empty.
bool entryIsEmpty(const QString& name, const QString& text);

// The list file: count line, credit line, two empty lines, the names, two empty lines,
// count line, credit line.
QByteArray listFile(const QStringList& names);
QString countLine(qsizetype count);

// The file written for the path chosen in the save dialog: ".txt" is always appended, so
// a chosen notes.txt becomes notes.txt.txt.
QString targetPath(const QString& chosen);

// Writes the whole file or leaves the old one (or none) in place: the bytes go to a
// temporary file beside it, which replaces the target only once complete. False when the
// file could not be written; error then holds the system's reason.
bool writeFile(const QString& path, const QByteArray& bytes, QString* error = nullptr);

} // namespace Export
