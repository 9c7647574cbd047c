/*
 * Tests the settings code behind ReadIni, ReadLangIni and WriteIni, along with the INI helpers
 * ToFlag, ToNumber, ToInt16, WriteProfileString and bytesExamined. Each test builds a TestEnv and
 * plants text or raw bytes in Options.ini or Language.ini through its write helpers. It then calls
 * the code under test and compares the returned strings, or the file's exact bytes, with what is
 * expected. The data-driven pairs pin down several rules: names match without regard to case, the
 * first match wins, one pair of quotes is stripped, and values are cut to a length limit. Writes
 * must leave every other byte and each file's own line endings untouched, keep Cyrillic text in
 * single bytes or UTF-8 after a byte-order mark, and refuse input that would break the file's line
 * structure.
 */
#include "base/platform/AppPath.h"
#include "base/settings/INI.h"
#include "support/BaseTestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTest>

#include <cfloat>
#include <sys/stat.h>

// Settings alone: no windows, so no dialogs either.
using TestEnv = BaseTestEnv;

// QtTest runs each private slot as its own test. A slot ending in _data supplies the named rows
// that its partner slot of the same name then fetches with QFETCH.
class TestIni : public QObject {
    Q_OBJECT

private slots:
    void lookup_data();
    void lookup();
    void languageLookup();
    void readLimits();
    void write_data();
    void write();
    void lineEnds_data();
    void lineEnds();
    void writeCreatesFile();
    void cyrillicRoundTrip();
    void everyAnsiByteReadsAsTheCodePage();
    void noCache();
    void garbageAndHugeLines();
    void readGrowsWithTheFile_data();
    void readGrowsWithTheFile();
    void utf8ByteOrderMark();
    void unreadableFileIsNeverReplaced();
    void unwritableFolderFailsSilently();
    void unsafeWritesRefused();
    void toFlag_data();
    void toFlag();
    void toNumber_data();
    void toNumber();
    void toInt16_data();
    void toInt16();
};

// Options.ini as a Windows editor saved it (Windows-1251, CR LF).
void TestIni::lookup_data() {
    // A null file column means no Options.ini is created at all, which is how the "no file" row
    // tests the fallback to the default.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("defaultValue");
    QTest::addColumn<QString>("expected");

    // This small [Main] file is shared by the first rows so that only the key or the default
    // changes between them.
    const QString basic = QStringLiteral("[Main]\nTraspLevel=200\nOnTop=1\n");
    QTest::newRow("plain") << basic << "TraspLevel"
                           << "255"
                           << "200";
    QTest::newRow("key case ignored") << basic << "TRASPlevel"
                                      << "255"
                                      << "200";
    QTest::newRow("missing key gives default") << basic << "ShowRun"
                                               << "True"
                                               << "True";
    // The default passes through the same trailing-blank trimming as a value read from the file,
    // so "True  " comes back as "True".
    QTest::newRow("default loses trailing blanks") << basic << "ShowRun"
                                                   << "True  "
                                                   << "True";
    QTest::newRow("section case ignored") << "[mAiN]\nOnTop=1\n"
                                          << "OnTop"
                                          << "0"
                                          << "1";
    // Blanks and tabs around the section name, the key and the value are trimmed, but the single
    // blank inside "yes please" stays.
    QTest::newRow("blanks around names and values")
        << "  [ Main ]  \n \t OnTop \t=  yes please \t\n"
        << "OnTop"
        << ""
        << "yes please";
    QTest::newRow("double quotes dropped") << "[Main]\nSex=\" stcn lpfe \"\n"
                                           << "Sex"
                                           << ""
                                           << " stcn lpfe ";
    QTest::newRow("single quotes dropped") << "[Main]\nSex='x'\n"
                                           << "Sex"
                                           << ""
                                           << "x";
    // Only the outermost pair is removed: ""x"" has its first and last quote stripped, which
    // leaves "x" with its own quotes.
    QTest::newRow("only one pair dropped") << "[Main]\nSex=\"\"x\"\"\n"
                                           << "Sex"
                                           << ""
                                           << "\"x\"";
    QTest::newRow("unmatched quotes kept") << "[Main]\nSex=\"x'\n"
                                           << "Sex"
                                           << ""
                                           << "\"x'";
    QTest::newRow("lone quote kept") << "[Main]\nSex=\"\n"
                                     << "Sex"
                                     << ""
                                     << "\"";
    // A key that exists with nothing after the equals sign yields an empty string, not the default
    // "d".
    QTest::newRow("empty value is not the default") << "[Main]\nadds=\n"
                                                    << "adds"
                                                    << "d"
                                                    << "";
    QTest::newRow("equals sign inside value") << "[Main]\nSex=a=b\n"
                                              << "Sex"
                                              << ""
                                              << "a=b";
    QTest::newRow("first matching key wins") << "[Main]\nOnTop=1\nontop=0\n"
                                             << "OnTop"
                                             << ""
                                             << "1";
    // The later [MAIN] matches the section name without regard to case, yet its OnTop=0 is never
    // reached, because the first [Main] already held the key.
    QTest::newRow("first matching section wins")
        << "[Main]\nOnTop=1\n[Other]\nShowRun=0\n[MAIN]\nOnTop=0\nShowRun=0\n"
        << "OnTop"
        << ""
        << "1";
    // ShowRun exists only in the second [Main], and the default comes back, so the search stops at
    // the end of the first matching section.
    QTest::newRow("duplicate section is not searched") << "[Main]\nOnTop=1\n[Main]\nShowRun=0\n"
                                                       << "ShowRun"
                                                       << "True"
                                                       << "True";
    QTest::newRow("key of another section") << "[Other]\nOnTop=1\n[Main]\n"
                                            << "OnTop"
                                            << "0"
                                            << "0";
    // A key=value line before any section header belongs to no section and is not found.
    QTest::newRow("key before any section") << "OnTop=1\n[Main]\n"
                                            << "OnTop"
                                            << "0"
                                            << "0";
    // "OnTop" and "OnTop 1" have no equals sign, so they are skipped and the third line supplies
    // the value 2.
    QTest::newRow("line without equals sign") << "[Main]\nOnTop\nOnTop 1\nOnTop=2\n"
                                              << "OnTop"
                                              << "0"
                                              << "2";
    QTest::newRow("missing section") << "[Mai]\nOnTop=1\n"
                                     << "OnTop"
                                     << "0"
                                     << "0";
    QTest::newRow("no file") << QString() << "OnTop"
                             << "False"
                             << "False";
    QTest::newRow("cyrillic value") << "[Main]\nLang=Русский\n"
                                    << "Lang"
                                    << ""
                                    << "Русский";
    // A CR LF file whose last line has no line end, looked up with a lower-case key, still yields
    // the whole Cyrillic value.
    QTest::newRow("no line end at the end") << "[Main]\r\nLang=падонак"
                                            << "lang"
                                            << ""
                                            << "падонак";
}

void TestIni::lookup() {
    QFETCH(QString, file);
    QFETCH(QString, key);
    QFETCH(QString, defaultValue);
    QFETCH(QString, expected);
    TestEnv env;
    // Planting the file only for non-null rows leaves the folder empty for the "no file" row.
    if (!file.isNull())
        env.writeAnsi("Options.ini", file);
    QCOMPARE(ReadIni(key, defaultValue), expected);
}

void TestIni::languageLookup() {
    TestEnv env;
    QCOMPARE(ReadLangIni("Caption", ""), QString()); // no file
    // ReadLangIni ignores [Main] and reads the Cyrillic section, matched here in capitals, so both
    // the section name and the key match without regard to case. The blanks around "caption" and
    // its value are trimmed.
    env.writeAnsi("Language.ini", "[Main]\nCaption=нет\n[ПАДОНАК]\ncaption = Аффтар жжот \n");
    QCOMPARE(ReadLangIni("Caption", ""), QStringLiteral("Аффтар жжот"));
    QCOMPARE(ReadLangIni("Label1", ""), QString());
    // The settings file is another file with another section.
    QCOMPARE(ReadIni("Caption", "d"), QStringLiteral("d"));

    QFile::remove(env.path("Language.ini"));
    // A folder standing where Language.ini should be cannot be read as a file, and the lookup
    // falls back to its default.
    QVERIFY(QDir(env.dir()).mkdir("Language.ini"));
    QCOMPARE(ReadLangIni("Caption", ""), QString());
}

void TestIni::readLimits() {
    TestEnv env;
    QString value;
    // The value cycles through 32 consecutive code points starting at Cyrillic а, for 300
    // characters that are all representable in the single-byte file.
    for (int i = 0; i < 300; ++i)
        value += QChar(u'а' + i % 32);
    env.writeAnsi("Options.ini", "[Main]\nLong=" + value + "\nQuoted=\"" + value + "\"\n");
    // Settings values are cut to their first 254 characters. For the quoted line the result is
    // value.left(254) and not the opening quote plus 253 characters, so the stripped quote does
    // not count against the limit.
    QCOMPARE(ReadIni("Long", ""), value.left(254));
    QCOMPARE(ReadIni("Quoted", ""), value.left(254));
    // A default longer than the limit is cut to the same 254 characters as a value read from the
    // file.
    QCOMPARE(ReadIni("Missing", value), value.left(254));

    QString text;
    for (int i = 0; i < 1200; ++i)
        text += QChar(u'A' + i % 26);
    env.writeAnsi("Language.ini", "[Падонак]\nLabel1=" + text + "\nShort=" + text.left(998) + "\n");
    // Language strings allow 998 characters. Label1 at 1200 is cut to 998, and Short at exactly
    // 998 comes back whole.
    QCOMPARE(ReadLangIni("Label1", ""), text.left(998));
    QCOMPARE(ReadLangIni("Short", ""), text.left(998));
}

// Bytes before, the key and value written, bytes after: every other line stays as it was.
void TestIni::write_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");

    // Only the matching line is rewritten, and it is rewritten as plain key=value, dropping the
    // blanks the old line had around the name and value. The comment line and TraspLevel keep
    // their bytes.
    QTest::newRow("replace in place")
        << QByteArray("; mine\r\n[Main]\r\n  OnTop = 0  \r\nTraspLevel=200\r\n") << "OnTop"
        << "1" << QByteArray("; mine\r\n[Main]\r\nOnTop=1\r\nTraspLevel=200\r\n");
    // The key is matched without regard to case but is written in the caller's spelling. The
    // LF-only file stays LF-only, and the line without an equals sign is kept as it was.
    QTest::newRow("replace keeps a bare LF and the caller's spelling")
        << QByteArray("[main]\nontop=0\nx y\n") << "OnTop"
        << "1" << QByteArray("[main]\nOnTop=1\nx y\n");
    QTest::newRow("replace last line without line end")
        << QByteArray("[Main]\r\nOnTop=0") << "OnTop"
        << "1" << QByteArray("[Main]\r\nOnTop=1");
    QTest::newRow("only the first duplicate key")
        << QByteArray("[Main]\r\nOnTop=0\r\nONTOP=0\r\n") << "OnTop"
        << "1" << QByteArray("[Main]\r\nOnTop=1\r\nONTOP=0\r\n");
    // The key is missing from the first [Main], so it is appended to that section. The second
    // [Main] with its OnTop=0 is left untouched.
    QTest::newRow("only the first duplicate section")
        << QByteArray("[Main]\r\na=1\r\n[Main]\r\nOnTop=0\r\n") << "OnTop"
        << "1" << QByteArray("[Main]\r\na=1\r\nOnTop=1\r\n[Main]\r\nOnTop=0\r\n");
    // A new key goes right after the section's last key line, ahead of the blank line that
    // separates it from [Other].
    QTest::newRow("append after the last line of the section")
        << QByteArray("[Main]\r\na=1\r\n\r\n[Other]\r\nOnTop=0\r\n") << "OnTop"
        << "1" << QByteArray("[Main]\r\na=1\r\nOnTop=1\r\n\r\n[Other]\r\nOnTop=0\r\n");
    QTest::newRow("append to an empty section")
        << QByteArray("[Main]\r\n[Other]\r\n") << "OnTop"
        << "1" << QByteArray("[Main]\r\nOnTop=1\r\n[Other]\r\n");
    // The last line has no line end, so CR LF is added to it before the new key is appended with
    // its own CR LF.
    QTest::newRow("append at the end without line end")
        << QByteArray("[Main]\r\na=1") << "OnTop"
        << "1" << QByteArray("[Main]\r\na=1\r\nOnTop=1\r\n");
    // The trailing lone CR is not treated as the line end of a CR LF file. It stays part of the
    // line, and CR LF is added after it.
    QTest::newRow("append after a last line ending in a bare CR")
        << QByteArray("[Main]\r\na=1\r") << "OnTop"
        << "1" << QByteArray("[Main]\r\na=1\r\r\nOnTop=1\r\n");
    // A file without [Main] gets the section appended at its end. CR LF is first added to the
    // unterminated last line.
    QTest::newRow("missing section appended")
        << QByteArray("[Other]\r\nOnTop=0") << "OnTop"
        << "1" << QByteArray("[Other]\r\nOnTop=0\r\n[Main]\r\nOnTop=1\r\n");
    // An empty file gets a fresh [Main] section, and both new lines end in CR LF.
    QTest::newRow("empty file") << QByteArray() << "RunCount"
                                << "2" << QByteArray("[Main]\r\nRunCount=2\r\n");
    QTest::newRow("empty value") << QByteArray("[Main]\r\nadds=1\r\n") << "adds"
                                 << "" << QByteArray("[Main]\r\nadds=\r\n");
    QTest::newRow("cyrillic stored as single bytes")
        << QByteArray("[Main]\r\nLang=\r\n") << "Lang" << QStringLiteral("падонак")
        << QByteArray("[Main]\r\nLang=\xEF\xE0\xE4\xEE\xED\xE0\xEA\r\n");
    // Each character with no single-byte form becomes one "?" and ё keeps its single byte. The
    // emoji counts as one "?" even though it takes two UTF-16 units, which gives three question
    // marks for three characters.
    QTest::newRow("no Windows-1251 byte becomes ?")
        << QByteArray() << "Lang" << QStringLiteral("日本😀ё")
        << QByteArray("[Main]\r\nLang=???\xB8\r\n");
}

void TestIni::write() {
    QFETCH(QByteArray, before);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);
    TestEnv env;
    env.writeBytes("Options.ini", before);
    // WriteIni returns nothing, so its effect is judged only by the resulting bytes and by the
    // folder's contents.
    WriteIni(key, value);
    QCOMPARE(env.readBytes("Options.ini"), after);
    // The write went through a temporary file that is gone now.
    QCOMPARE(QDir(env.dir()).entryList(QDir::Files | QDir::Hidden), QStringList{"Options.ini"});
}

// Files with CR LF, LF, CR alone and a mix of them: the value read, then the bytes after
// "9" is written under the same key.
void TestIni::lineEnds_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("read");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("CR LF: replace")
        << QByteArray("[Main]\r\nOnTop=0\r\n[Next]\r\nb=2\r\n") << "OnTop"
        << "0" << QByteArray("[Main]\r\nOnTop=9\r\n[Next]\r\nb=2\r\n");
    // The line end for new lines is taken from the file: the unterminated last line gets CR LF
    // because the line before it used CR LF.
    QTest::newRow("CR LF: new section after a last line without a break")
        << QByteArray("[Other]\r\nOnTop=1") << "OnTop"
        << "d" << QByteArray("[Other]\r\nOnTop=1\r\n[Main]\r\nOnTop=9\r\n");

    QTest::newRow("LF: replace last line without a break")
        << QByteArray("[Main]\na=1\nOnTop=0") << "OnTop"
        << "0" << QByteArray("[Main]\na=1\nOnTop=9");
    QTest::newRow("LF: new key") << QByteArray("[Main]\na=1\n\n[Next]\nOnTop=2") << "OnTop"
                                 << "d" << QByteArray("[Main]\na=1\nOnTop=9\n\n[Next]\nOnTop=2");
    QTest::newRow("LF: new section") << QByteArray("[Other]\na=1\n") << "OnTop"
                                     << "d" << QByteArray("[Other]\na=1\n[Main]\nOnTop=9\n");

    QTest::newRow("CR: replace") << QByteArray("[Main]\rname1=val1\rOnTop=0\r[section2]\r")
                                 << "OnTop"
                                 << "0" << QByteArray("[Main]\rname1=val1\rOnTop=9\r[section2]\r");
    QTest::newRow("CR: first key")
        << QByteArray("[Main]\rname1=val1\rOnTop=0\r[section2]\r") << "name1"
        << "val1" << QByteArray("[Main]\rname1=9\rOnTop=0\r[section2]\r");
    QTest::newRow("CR: new key") << QByteArray("[Main]\ra=1\r[section2]\rOnTop=2\r") << "OnTop"
                                 << "d"
                                 << QByteArray("[Main]\ra=1\rOnTop=9\r[section2]\rOnTop=2\r");
    QTest::newRow("CR: new key after a last line without a break")
        << QByteArray("[Main]\ra=1") << "OnTop"
        << "d" << QByteArray("[Main]\ra=1\rOnTop=9\r");
    QTest::newRow("CR: replace last line without a break")
        << QByteArray("[Main]\rOnTop=0") << "OnTop"
        << "0" << QByteArray("[Main]\rOnTop=9");
    QTest::newRow("CR: new section") << QByteArray("[section1]\rOnTop=1\r") << "OnTop"
                                     << "d" << QByteArray("[section1]\rOnTop=1\r[Main]\rOnTop=9\r");
    // With a single line there is no earlier line to follow, so its trailing CR counts as the line
    // end and the new section uses lone CRs.
    QTest::newRow("CR: one line, its CR is a line end")
        << QByteArray("[Other]\r") << "OnTop"
        << "d" << QByteArray("[Other]\r[Main]\rOnTop=9\r");

    QTest::newRow("mix: replace") << QByteArray("[Main]\na=1\rOnTop=0\r\nc=3\n") << "OnTop"
                                  << "0" << QByteArray("[Main]\na=1\rOnTop=9\r\nc=3\n");
    // The new key copies the ending of the line it follows, which is LF after b=2, even though
    // other lines use CR LF or a lone CR.
    QTest::newRow("mix: new key ends as the line before it")
        << QByteArray("[Main]\r\na=1\rb=2\n[Next]\r\n") << "OnTop"
        << "d" << QByteArray("[Main]\r\na=1\rb=2\nOnTop=9\n[Next]\r\n");
    QTest::newRow("mix: new key after an empty CR section header")
        << QByteArray("[Main]\r[Next]\nOnTop=1\n") << "OnTop"
        << "d" << QByteArray("[Main]\rOnTop=9\r[Next]\nOnTop=1\n");
    // b=2 has no break, so the break of the line before it, CR LF, is added to it and used for the
    // new section.
    QTest::newRow("mix: no break at the end, the line before leads")
        << QByteArray("[Other]\ra=1\r\nb=2") << "OnTop"
        << "d" << QByteArray("[Other]\ra=1\r\nb=2\r\n[Main]\r\nOnTop=9\r\n");
    // The last line b=2 ends in a lone CR after an LF line, so the CR is not a line end. The read
    // still yields "2", and the rewrite keeps the CR after the new value.
    QTest::newRow("mix: a lone CR at the end after LF is no line end")
        << QByteArray("[Main]\ra=1\nb=2\r") << "b"
        << "2" << QByteArray("[Main]\ra=1\nb=9\r");
    // Because that trailing CR is part of the line, the LF of the line before is added after it
    // and used for the new key.
    QTest::newRow("mix: new key after a lone CR at the end after LF")
        << QByteArray("[Main]\ra=1\nb=2\r") << "OnTop"
        << "d" << QByteArray("[Main]\ra=1\nb=2\r\nOnTop=9\n");
}

void TestIni::lineEnds() {
    QFETCH(QByteArray, before);
    QFETCH(QString, key);
    QFETCH(QString, read);
    QFETCH(QByteArray, after);
    TestEnv env;
    env.writeBytes("Options.ini", before);
    // Reading before writing checks that each line-end style parses. "d" comes back wherever the
    // key is absent.
    QCOMPARE(ReadIni(key, "d"), read);
    WriteIni(key, "9");
    QCOMPARE(env.readBytes("Options.ini"), after);
    // Reading again after the write proves the edited bytes parse back to the value just written.
    QCOMPARE(ReadIni(key, "d"), QStringLiteral("9"));
}

void TestIni::writeCreatesFile() {
    TestEnv env;
    // Without an Options.ini, the first write creates [Main] with CR LF. The second write appends
    // after it, and the third replaces RunCount in place rather than adding a second line.
    WriteIni("RunCount", "2");
    WriteIni("TraspLevel", "200");
    WriteIni("RunCount", "3");
    QCOMPARE(env.readBytes("Options.ini"),
             QByteArray("[Main]\r\nRunCount=3\r\nTraspLevel=200\r\n"));
}

void TestIni::cyrillicRoundTrip() {
    TestEnv env;
    env.writeAnsi("Options.ini", "[Main]\nLang=Русский\n");
    QCOMPARE(ReadIni("Lang", ""), QStringLiteral("Русский"));
    WriteIni("Lang", QStringLiteral("падонак"));
    // The file keeps its LF line ends through the rewrite, and the Cyrillic value is stored in the
    // same single-byte form that readAnsi decodes.
    QCOMPARE(env.readAnsi("Options.ini"), QStringLiteral("[Main]\nLang=падонак\n"));
    QCOMPARE(ReadIni("Lang", ""), QStringLiteral("падонак"));
    // Cyrillic key names match regardless of case, like Latin ones.
    WriteIni(QStringLiteral("Ключ"), QStringLiteral("Ёлка"));
    QCOMPARE(ReadIni(QStringLiteral("КЛЮЧ"), ""), QStringLiteral("Ёлка"));
}

// Our decoding agrees with the system's Windows-1251 codec for every byte it defines.
void TestIni::everyAnsiByteReadsAsTheCodePage() {
    TestEnv env;
    QByteArray all;
    // The range starts after the space character. The bytes skipped are the two quote characters
    // and 0x98.
    for (int b = 0x21; b <= 0xFF; ++b) {
        if (b != '"' && b != '\'' && b != 0x98)
            all += char(b);
    }
    env.writeBytes("Options.ini", "[Main]\r\nAll=" + all + "\r\n");
    QStringDecoder system("windows-1251");
    // The test needs the platform's windows-1251 codec to exist. Without it, the test fails here
    // instead of comparing against an empty decode.
    QVERIFY(system.isValid());
    const QString expected = system.decode(all);
    QCOMPARE(ReadIni("All", ""), expected);
    WriteIni("Copy", expected);
    // Writing the decoded string back under a new key must reproduce the original bytes exactly,
    // so encoding and decoding invert each other over the whole range.
    QVERIFY(env.readBytes("Options.ini").endsWith("Copy=" + all + "\r\n"));
}

// Every call reopens the file: a read before the file exists, after each rewrite and after removal
// always reflects the current bytes.
void TestIni::noCache() {
    TestEnv env;
    QCOMPARE(ReadIni("OnTop", "False"), QStringLiteral("False"));
    env.writeAnsi("Options.ini", "[Main]\nOnTop=1\n");
    QCOMPARE(ReadIni("OnTop", "False"), QStringLiteral("1"));
    env.writeAnsi("Options.ini", "[Main]\nOnTop=0\n");
    QCOMPARE(ReadIni("OnTop", "False"), QStringLiteral("0"));
    QFile::remove(env.path("Options.ini"));
    QCOMPARE(ReadIni("OnTop", "False"), QStringLiteral("False"));
}

void TestIni::garbageAndHugeLines() {
    TestEnv env;
    QByteArray garbage;
    // Because 131 is odd, each run of 256 consecutive i hits every byte value once, so the 4096
    // bytes repeat all 256 values 16 times.
    for (int i = 0; i < 4096; ++i)
        garbage += char((i * 131 + 7) % 256);
    // Turning every '[' into '(' keeps the garbage from opening a section of its own.
    garbage.replace('[', '(');
    const QByteArray huge(10 * 1024 * 1024, 'x');
    // The 10 MiB lines test long input. "Taskkill" followed by x's has no equals sign, so it is no
    // key, while Huge= carries a 10 MiB value. OnTop appears twice after more garbage inside
    // [Main].
    const QByteArray file = garbage + "\r\n[Main]\r\n" + huge + "\r\nTaskkill" + huge +
                            "\r\nHuge=" + huge + "\r\n" + garbage + "\r\nOnTop=1\r\nOnTop=0\r\n";
    env.writeBytes("Options.ini", file);

    // The first OnTop wins. The huge value is cut to the 254-character limit, and the line without
    // '=' yields the default.
    QCOMPARE(ReadIni("OnTop", "False"), QStringLiteral("1"));
    QCOMPARE(ReadIni("Huge", ""), QString(254, QLatin1Char('x')));
    QCOMPARE(ReadIni("taskkill", "d"), QStringLiteral("d"));

    WriteIni("OnTop", "0");
    QByteArray expected = file;
    // Only the first OnTop line changes, and every other byte, garbage included, must survive the
    // rewrite.
    expected.replace("\r\nOnTop=1\r\n", "\r\nOnTop=0\r\n");
    QVERIFY(env.readBytes("Options.ini") == expected);
    WriteIni("SplashScreen", "0");
    // [Main] is the last section and its last line ends in CR LF, so the new key lands at the very
    // end of the file.
    expected.append("SplashScreen=0\r\n");
    QVERIFY(env.readBytes("Options.ini") == expected);
}

// A file an editor saved as UTF-8 with a byte-order mark stays UTF-8.
// Lines that are no key must not make each line's search run on to the end of the file: the
// bytes examined for one read grow with the file, not with its square.
void TestIni::readGrowsWithTheFile_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("junkLine");
    QTest::addColumn<QByteArray>("eol");
    QTest::newRow("settings, lines without =")
        << "Options.ini" << QByteArray("junk line") << QByteArray("\r\n");
    QTest::newRow("settings, sections without ]")
        << "Options.ini" << QByteArray("[junk") << QByteArray("\r\n");
    QTest::newRow("settings, LF only") << "Options.ini" << QByteArray("junk") << QByteArray("\n");
    QTest::newRow("settings, CR only") << "Options.ini" << QByteArray("junk") << QByteArray("\r");
    QTest::newRow("language, lines without =")
        << "Language.ini" << QByteArray("мусор") << QByteArray("\r\n");
}

void TestIni::readGrowsWithTheFile() {
    QFETCH(QString, file);
    QFETCH(QByteArray, junkLine);
    QFETCH(QByteArray, eol);
    TestEnv env;
    const bool language = file == QLatin1String("Language.ini");
    // The lambda builds a file with the given number of junk lines followed by the section header
    // and Caption=1. It returns how far INI::bytesExamined grew during one read.
    const auto examined = [&](int lines) {
        QByteArray bytes;
        const QByteArray junk = toAnsi(QString::fromUtf8(junkLine)) + eol;
        bytes.reserve(junk.size() * lines + 64);
        for (int i = 0; i < lines; ++i)
            bytes += junk;
        bytes += toAnsi(language ? QStringLiteral("[Падонак]") : QStringLiteral("[Main]")) + eol +
                 "Caption=1" + eol;
        env.writeBytes(file, bytes);
        const quint64 before = INI::bytesExamined();
        const QString value = language ? ReadLangIni("Caption", "d") : ReadIni("Caption", "d");
        const quint64 after = INI::bytesExamined();
        // A read that misses Caption returns 0, which makes the check that both counts are
        // positive fail instead of passing vacuously.
        return value == QLatin1String("1") ? after - before : 0;
    };
    const quint64 small = examined(50000);
    const quint64 large = examined(200000);
    QVERIFY(small > 0 && large > 0);
    // The large file has four times as many lines. Allowing five times the bytes leaves room for
    // linear growth, while a search that rescans to the end for each line would grow about
    // sixteen-fold.
    QVERIFY2(large <= 5 * small, qPrintable(QStringLiteral("%1 bytes for 50,000 lines, %2 for "
                                                           "200,000")
                                                .arg(small)
                                                .arg(large)));
}

void TestIni::utf8ByteOrderMark() {
    TestEnv env;
    // With these three bytes at the start, the file is read and written as UTF-8, not as single
    // bytes. The mark itself is kept at the front after each write.
    const QByteArray bom("\xEF\xBB\xBF");
    env.writeBytes("Options.ini",
                   bom + "[Main]\r\nLang=" + QStringLiteral("Русский").toUtf8() + "\r\n");
    QCOMPARE(ReadIni("Lang", ""), QStringLiteral("Русский"));
    WriteIni("Lang", QStringLiteral("падонак"));
    QCOMPARE(env.readBytes("Options.ini"),
             bom + "[Main]\r\nLang=" + QStringLiteral("падонак").toUtf8() + "\r\n");
    WriteIni("OnTop", "1");
    QCOMPARE(env.readBytes("Options.ini"),
             bom + "[Main]\r\nLang=" + QStringLiteral("падонак").toUtf8() + "\r\nOnTop=1\r\n");
}

void TestIni::unreadableFileIsNeverReplaced() {
    TestEnv env;
    // A pipe would block a reader forever; a folder cannot be read at all.
    const QByteArray fifo = QFile::encodeName(env.path("Options.ini"));
    // mkfifo puts a named pipe at the settings path. The read that follows must return the default
    // instead of blocking, or the test would hang.
    QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
    QCOMPARE(ReadIni("OnTop", "False"), QStringLiteral("False"));
    WriteIni("OnTop", "1");
    QFileInfo info(env.path("Options.ini"));
    // The path is still the pipe, neither a file nor a folder, so the failed write did not replace
    // it with a new regular file.
    QVERIFY(info.exists() && !info.isFile() && !info.isDir());

    QFile::remove(env.path("Options.ini"));
    // A folder at the settings path is likewise left in place by the write, and the read falls
    // back to the default.
    QVERIFY(QDir(env.dir()).mkdir("Options.ini"));
    WriteIni("OnTop", "1");
    QVERIFY(QFileInfo(env.path("Options.ini")).isDir());
    QCOMPARE(ReadIni("OnTop", "False"), QStringLiteral("False"));
}

void TestIni::unwritableFolderFailsSilently() {
    TestEnv env;
    env.writeBytes("blocker", "not a folder");
    // The application path now lies under a regular file, so no folder can be created there for
    // Options.ini.
    AppPath::set(env.path("blocker/app"));
    WriteIni("RunCount", "2");
    QCOMPARE(ReadIni("RunCount", "1"), QStringLiteral("1"));
    QCOMPARE(env.readBytes("blocker"), QByteArray("not a folder"));
    // Called directly, the lower-level writer reports the failure as false, while WriteIni above
    // neither returned an error nor changed blocker.
    QCOMPARE(INI::WriteProfileString(AppPath::file("Options.ini"), "Main", "RunCount", "2"), false);
}

// Line breaks in what is written would add lines of their own to the file.
void TestIni::unsafeWritesRefused() {
    TestEnv env;
    const QByteArray before("[Main]\r\nOnTop=0\r\n");
    env.writeBytes("Options.ini", before);
    // The value with CR LF and the key with LF are refused, since each would inject a line of its
    // own. The empty key and the key containing '=' are refused too, and the file's bytes stay
    // exactly as they were.
    WriteIni("OnTop", "1\r\n[Other]");
    WriteIni("On\nTop", "1");
    WriteIni("", "1");
    WriteIni("a=b", "1");
    QCOMPARE(env.readBytes("Options.ini"), before);
}

void TestIni::toFlag_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("fallback");
    QTest::addColumn<bool>("expected");
    // "true" and "false" match without regard to case or surrounding blanks. Numbers count as true
    // whenever they are nonzero, so -1, 0.5 and the overflowing 1e999 are true, while 0 and 0.0
    // are false.
    QTest::newRow("True") << "True" << false << true;
    QTest::newRow("tRUE") << "tRUE" << false << true;
    QTest::newRow("FALSE") << "FALSE" << true << false;
    QTest::newRow("blanks around") << " true " << false << true;
    QTest::newRow("1") << "1" << false << true;
    QTest::newRow("0") << "0" << true << false;
    QTest::newRow("-1") << "-1" << false << true;
    QTest::newRow("0.5") << "0.5" << false << true;
    QTest::newRow("0.0") << "0.0" << true << false;
    QTest::newRow("1e999") << "1e999" << false << true;
    // Empty text and text that is neither a word nor a number, like "yes", give back the fallback,
    // as the row pair with both fallbacks shows.
    QTest::newRow("empty") << "" << true << true;
    QTest::newRow("yes") << "yes" << false << false;
    QTest::newRow("yes, fallback true") << "yes" << true << true;
    QTest::newRow("number then text") << "1abc" << false << false;
    QTest::newRow("nan") << "nan" << true << true;
    QTest::newRow("hex") << "0x1" << false << false;
}

void TestIni::toFlag() {
    QFETCH(QString, text);
    QFETCH(bool, fallback);
    QFETCH(bool, expected);
    QCOMPARE(INI::ToFlag(text, fallback), expected);
}

void TestIni::toNumber_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");
    QTest::newRow("integer") << "255" << 255.0;
    QTest::newRow("leading blanks") << " \t 42" << 42.0;
    QTest::newRow("sign") << "-7" << -7.0;
    QTest::newRow("plus") << "+7" << 7.0;
    QTest::newRow("fraction") << "2.5" << 2.5;
    QTest::newRow("leading point") << ".5" << 0.5;
    QTest::newRow("exponent") << "1.5e2" << 150.0;
    QTest::newRow("exponent D") << "1D3" << 1000.0;
    // The exponent marker may be e or D. An exponent with no digits after its sign is ignored, so
    // "3e+" reads as 3.
    QTest::newRow("incomplete exponent") << "3e+" << 3.0;
    QTest::newRow("trailing text") << "200px" << 200.0;
    QTest::newRow("text") << "abc" << 0.0;
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("sign only") << "-" << 0.0;
    QTest::newRow("cyrillic") << "десять" << 0.0;
    // Parsing stops at the first character that cannot continue a number, so "2,5" gives 2 and
    // "200px" gives 200. Text with no leading number gives 0.
    QTest::newRow("comma is no point") << "2,5" << 2.0;
    // An underflowing exponent gives 0. An overflowing one gives the largest finite double with
    // the number's sign, here -DBL_MAX.
    QTest::newRow("too small") << "1e-999" << 0.0;
    QTest::newRow("too large") << "-1e999" << -DBL_MAX;
}

void TestIni::toNumber() {
    QFETCH(QString, text);
    QFETCH(double, expected);
    QCOMPARE(INI::ToNumber(text), expected);
}

void TestIni::toInt16_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");
    QTest::newRow("plain") << "200" << 200;
    QTest::newRow("rounded") << "200.7" << 201;
    // Halves round to the even neighbour: 2.5 goes to 2 and 3.5 goes to 4, while 200.7 simply
    // rounds to 201.
    QTest::newRow("half to even") << "2.5" << 2;
    QTest::newRow("half to even up") << "3.5" << 4;
    QTest::newRow("top") << "32767" << 32767;
    // Results outside the 16-bit range are clamped, so 99999 and 1e999 give 32767 and -1e9 gives
    // -32768.
    QTest::newRow("over the top") << "99999" << 32767;
    QTest::newRow("bottom") << "-32768" << -32768;
    QTest::newRow("under the bottom") << "-1e9" << -32768;
    QTest::newRow("huge") << "1e999" << 32767;
    QTest::newRow("letters") << "abc" << 0;
}

void TestIni::toInt16() {
    QFETCH(QString, text);
    QFETCH(int, expected);
    QCOMPARE(INI::ToInt16(text), expected);
}

// QTEST_GUILESS_MAIN builds a QCoreApplication without GUI support and runs every test slot of
// TestIni. The moc include supplies the meta-object code the Q_OBJECT class needs.
QTEST_GUILESS_MAIN(TestIni)
#include "test_ini.moc"
