#pragma once

#include <QString>

// The settings store: Options.ini (section "Main") and Language.ini (section "Падонак")
// beside the executable, in the Windows profile-file format, 8-bit Windows-1251 text (a file
// that begins with a UTF-8 byte-order mark is read and kept in UTF-8; Language.ini, which
// the program only reads, is read as UTF-8 also without the mark when its bytes are UTF-8).
// Lines may end in CR LF, LF or CR alone, in any mix; new files get CR LF. No cache: every
// read goes to the file, every write goes to it at once.
namespace INI {

// A setting, or the default when the file, section or key is missing. At most 254
// characters come back.
QString ReadIni(const QString& key, const QString& defaultValue);
// A text of the alternative language; at most 998 characters come back.
QString ReadLangIni(const QString& key, const QString& defaultValue);
// Stores a setting, creating the file and section when missing and keeping every other
// byte as it was: a value is replaced in place, and a line added ends as the line it
// follows does (CR LF where the file gives no lead). A failed write is ignored.
void WriteIni(const QString& key, const QString& value);

// The two conversions every caller uses.
// flag: "True"/"False" in any letter case, or a number (non-zero is true). Any other text
// gives the fallback.
bool ToFlag(const QString& text, bool fallback);
// number: the leading decimal number of the text (blanks before it allowed, a sign, a
// fraction and an exponent taken), 0 when there is none.
double ToNumber(const QString& text);
// number as the 16-bit integer the window helpers take: rounded, and saturated at the
// ends of the range rather than overflowing.
int ToInt16(const QString& text);

// The profile-file functions themselves, on any file and section.
QString GetProfileString(const QString& path, const QString& section, const QString& key,
                         const QString& defaultValue, int bufferSize);
bool WriteProfileString(const QString& path, const QString& section, const QString& key,
                        const QString& value);

// How many bytes of settings files the searches for line ends, "]" and "=" have looked at
// in this process, so that tests can tell that the work grows with a file's length.
quint64 bytesExamined();

} // namespace INI

using INI::ReadIni;
using INI::ReadLangIni;
using INI::WriteIni;
