/*
 * Tests the platform layer: wildcard matching of file names, pattern checks for files, a
 * taskkill-like command that picks and ends processes, launching command lines without a shell,
 * error texts, opening links through the launcher, and window opacity and always-on-top helpers.
 * Each test creates a TestEnv for its own folder and hooks. Tests that change global state (the
 * program's own executable, pidfd use, PATH, the opacity answer) put it back through a Restore
 * lambda or the OpacityOverride destructor, so later slots see the defaults. Each data-driven test
 * pairs a _data slot that declares columns and rows with a slot that reads the current row through
 * QFETCH.
 */
#include "base/platform/APIandFunc.h"
#include "base/platform/AppPath.h"
#include "base/platform/SaveFile.h"
#include "base/platform/Shell.h"
#include "base/platform/SystemError.h"
#include "base/settings/INI.h"
#include "gui/toolkit/WindowEffects.h"
#include "gui/windows/Activation.h"
#include "support/TestEnv.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace {

// Restores the platform's own answer when a test ends.
struct OpacityOverride {
    // Forces WindowEffects to report opacity support as given, so transparency results do not
    // depend on the platform plugin in use.
    explicit OpacityOverride(bool available) { WindowEffects::setOpacityAvailable(available); }
    // std::nullopt clears the forced answer; without this a later test would inherit the forced
    // value.
    ~OpacityOverride() { WindowEffects::setOpacityAvailable(std::nullopt); }
};

// True only when the widget's flags hold the stays-on-top hint and, once a native window exists,
// that window's flags agree; a widget never shown has no handle, so its flag alone decides.
bool topmost(QWidget& w) {
    const bool widget = w.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    if (QWindow* h = w.windowHandle())
        return widget && h->flags().testFlag(Qt::WindowStaysOnTopHint);
    return widget;
}

// Signal 0 delivers nothing and only checks whether the process exists and may be signalled. A pid
// of 0 would address the whole process group, so callers pass the id of a running process.
bool alive(qint64 pid) {
    return ::kill(static_cast<pid_t>(pid), 0) == 0;
}

} // namespace

// QtTest runs the private slots in their declared order, calling each _data slot before its test
// once per row.
class TestPlatform : public QObject {
    Q_OBJECT

private slots:
    void wildcard_data();
    void wildcard();
    void fileExists_data();
    void fileExists();
    void matchingFiles();
    void taskkillEndsOnlyWhatItChose_data();
    void taskkillEndsOnlyWhatItChose();
    void taskkillChoice_data();
    void taskkillChoice();
    void processTableIsRead();
    void commandLineRunsWithoutShell_data();
    void commandLineRunsWithoutShell();
    void systemErrorTexts_data();
    void systemErrorTexts();
    void explorerOpensFolderWithFileManager();
    void openLinkGoesToTheLauncher();
    void transparency_data();
    void transparency();
    void windowSettings_data();
    void windowSettings();
    void topmostKeepsWindowShown();
    void topmostKeepsModalDialogRunning();
};

void TestPlatform::wildcard_data() {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("expected");
    // Rows cover case folding beyond ASCII, "?" as exactly one character, "*" as any run including
    // none, and characters that stay literal: brackets, point, regex signs and backslash.
    QTest::newRow("prefix") << "Vantrelic*"
                            << "vantrelic" << true;
    QTest::newRow("prefix, longer") << "VANTRELIC*"
                                    << "Vantrelic.dat" << true;
    QTest::newRow("prefix, other") << "Vantrelic*"
                                   << "vantreli" << false;
    QTest::newRow("question mark is one character") << "a?c"
                                                    << "abc" << true;
    QTest::newRow("question mark is not none") << "a?c"
                                               << "ac" << false;
    QTest::newRow("question mark on cyrillic") << "?от"
                                               << "кот" << true;
    // The emoji takes two UTF-16 units in a QString, so "?" must take the whole code point for
    // this row to match.
    QTest::newRow("question mark on astral") << "a?b"
                                             << "a😀b" << true;
    QTest::newRow("cyrillic case") << "КОТ*"
                                   << "кот.jpg" << true;
    QTest::newRow("yo case") << "Ёж*"
                             << "ёж_1.gif" << true;
    QTest::newRow("star in the middle") << "a*b*c"
                                        << "aXXbYYc" << true;
    QTest::newRow("star needs the tail") << "a*b"
                                         << "abc" << false;
    // The star must give back what it took: matching it to "a" first leaves "ab" against "ab",
    // which succeeds.
    QTest::newRow("backtracking") << "*ab"
                                  << "aab" << true;
    QTest::newRow("stars only") << "***"
                                << "x" << true;
    QTest::newRow("brackets ordinary") << "[a]*"
                                       << "[a]b.jpg" << true;
    QTest::newRow("brackets no class") << "[a]*"
                                       << "ab.jpg" << false;
    QTest::newRow("point ordinary") << "a.c"
                                    << "abc" << false;
    QTest::newRow("regex characters") << "a+b(1)^$"
                                      << "A+B(1)^$" << true;
    // The C++ literal is the pattern a\* and the name a\b; the backslash does not escape the star.
    QTest::newRow("backslash ordinary") << "a\\*"
                                        << "a\\b" << true;
    QTest::newRow("exact") << "Vantrelic.dat"
                           << "Vantrelic.dat" << true;
    QTest::newRow("exact is whole") << "Vantrelic.dat"
                                    << "Vantrelic.dat2" << false;
    // A lone star matches zero characters, so an empty name passes, while the empty pattern
    // matches nothing in "a".
    QTest::newRow("empty name") << "*"
                                << "" << true;
    QTest::newRow("empty pattern") << ""
                                   << "a" << false;
}

void TestPlatform::wildcard() {
    QFETCH(QString, pattern);
    QFETCH(QString, name);
    QFETCH(bool, expected);
    // Compares WildcardMatch for the current row's pattern and name.
    QCOMPARE(WildcardMatch(pattern, name), expected);
}

void TestPlatform::fileExists_data() {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("expected");
    // The folder part is taken as written; only the file name part is matched, without regard to
    // case. Folders, hidden dot files and a missing folder give false; a symbolic link to a file
    // gives true.
    QTest::newRow("exact") << "ScreenShots/Кот.jpg" << true;
    QTest::newRow("file name, other case") << "ScreenShots/КОТ.JPG" << true;
    QTest::newRow("entry prefix") << "ScreenShots/кот*" << true;
    QTest::newRow("brackets ordinary") << "ScreenShots/[x]*" << true;
    QTest::newRow("brackets not a class") << "ScreenShots/x*" << false;
    QTest::newRow("folder not a file") << "ScreenShots/Папка*" << false;
    QTest::newRow("folder by exact name") << "ScreenShots/Папка.jpg" << false;
    QTest::newRow("hidden file") << "ScreenShots/.скрытый*" << false;
    QTest::newRow("hidden file, exact") << "ScreenShots/.скрытый.jpg" << false;
    QTest::newRow("link to a file") << "ScreenShots/ссылка*" << true;
    QTest::newRow("missing folder") << "Нет/кот*" << false;
    // A trailing slash leaves no file name part, so the folder alone does not count as a file.
    QTest::newRow("folder itself") << "ScreenShots/" << false;
    QTest::newRow("question mark") << "ScreenShots/Ко?.jpg" << true;
}

void TestPlatform::fileExists() {
    QFETCH(QString, pattern);
    QFETCH(bool, expected);
    // The tree is rebuilt for every row under the TestEnv folder, where AppPath::file resolves the
    // pattern.
    TestEnv env;
    env.writeBytes("ScreenShots/Кот.jpg", "jpg");
    env.writeBytes("ScreenShots/[x]y.gif", "gif");
    env.writeBytes("ScreenShots/.скрытый.jpg", "hidden");
    // A folder named like a picture, so a name match alone must not count as a file.
    QVERIFY(QDir(env.dir()).mkpath("ScreenShots/Папка.jpg"));
    // QFile::link makes a symbolic link on this platform.
    QVERIFY(QFile::link(env.path("ScreenShots/Кот.jpg"), env.path("ScreenShots/ссылка.jpg")));
    QCOMPARE(FileExists(AppPath::file(pattern)), expected);
}

void TestPlatform::matchingFiles() {
    TestEnv env;
    for (const char* name :
         {"кот_b.jpg", "Кот.gif", "КОТ_a.jpg", "котёл.jpg", "собака.jpg", ".кот.jpg"})
        env.writeBytes(QStringLiteral("ScreenShots/") + QString::fromUtf8(name), "x");
    QVERIFY(QDir(env.dir()).mkpath(QStringLiteral("ScreenShots/Кот_папка")));
    // Only file names come back. The folder Кот_папка, the dot file and собака.jpg are left out.
    // The order is that of names compared without case: "." sorts before "_", which sorts before
    // "ё".
    QCOMPARE(MatchingFiles(env.path("ScreenShots"), QStringLiteral("кот*")),
             (QStringList{"Кот.gif", "КОТ_a.jpg", "кот_b.jpg", "котёл.jpg"}));
    QCOMPARE(MatchingFiles(env.path("ScreenShots"), QStringLiteral("кот_*.JPG")),
             (QStringList{"КОТ_a.jpg", "кот_b.jpg"}));
    // A folder that does not exist gives an empty list rather than an error.
    QCOMPARE(MatchingFiles(env.path("Нет"), QStringLiteral("*")), QStringList());
}

// Real processes, all started here under names unique to this run (another run of the
// suite may be killing its own at the same time), so that nothing else is ever signalled.
void TestPlatform::taskkillEndsOnlyWhatItChose_data() {
    // Whether Shell may use pidfds to hold the processes it chose.
    QTest::addColumn<bool>("pidfd");
    QTest::newRow("held by pidfds") << true;
    QTest::newRow("without pidfds, checked again before the signal") << false;
}

void TestPlatform::taskkillEndsOnlyWhatItChose() {
    QFETCH(bool, pidfd);
    TestEnv env; // records the program's own end instead of exiting
    // At the end of the test, clears the own-executable override and turns pidfd use back on, the
    // values other tests expect.
    Restore restore([] {
        Shell::setOwnExecutable({});
        Shell::setPidfdUsed(true);
    });
    Shell::setPidfdUsed(pidfd);
    // The tag joins this process's pid with a random number in base 36, so file names and process
    // names differ between concurrent runs.
    const QString tag = QStringLiteral("vt%1x%2")
                            .arg(::getpid())
                            .arg(QRandomGenerator::global()->generate(), 0, 36);
    // "The program" is a copy of sleep made for this run: a file no other run shares. The
    // renamed copy is the same file under another name; the others are files of their own.
    const QString program = env.path(tag + "prog");
    const QString renamed = env.path(tag + "renamed");
    const QString victimPath = env.path(tag + "victim");
    const QString bystanderPath = env.path(tag + "other");
    QVERIFY(QFile::copy("/bin/sleep", program));
    // A hard link, so renamed is the very same file as program under another name; the later
    // copies are separate files with equal contents.
    QVERIFY(::link(QFile::encodeName(program).constData(),
                   QFile::encodeName(renamed).constData()) == 0);
    QVERIFY(QFile::copy("/bin/sleep", victimPath));
    QVERIFY(QFile::copy("/bin/sleep", bystanderPath));
    // Makes Shell treat the copied program file as this application's own executable.
    Shell::setOwnExecutable(program);

    QProcess copy, renamedCopy, victim, victim2, bystander;
    copy.start(program, {"60"});
    renamedCopy.start(renamed, {"60"});
    victim.start(victimPath, {"60"});
    victim2.start(victimPath, {"61"});
    bystander.start(bystanderPath, {"60"});
    for (QProcess* p : {&copy, &renamedCopy, &victim, &victim2, &bystander})
        QVERIFY(p->waitForStarted());

    // By name: the matching processes, nothing else, and not this one.
    Shell::SystemLauncher system;
    // The pattern is upper case while the files are lower case, so the name match ignores case. It
    // catches both victim processes and no other.
    QVERIFY(system.run("TASKKILL /f /im " + tag.toUpper() + "VICTIM*", Shell::MinimizedFocus));
    QVERIFY(victim.waitForFinished(10000));
    QVERIFY(victim2.waitForFinished(10000));
    // CrashExit means the process ended by a signal rather than exiting itself.
    QCOMPARE(victim.exitStatus(), QProcess::CrashExit);
    QCOMPARE(victim2.exitStatus(), QProcess::CrashExit);
    // No request to end this test process was recorded, so the name pattern left it alone.
    QCOMPARE(env.exitRequests, 0);

    // The close's pattern: the copies of the program's file, whatever their names, then
    // this process itself, although neither its name nor its file is the program's.
    QVERIFY(system.run("taskkill /F /IM Vantrelic*", Shell::MinimizedFocus));
    QVERIFY(copy.waitForFinished(10000));
    QVERIFY(renamedCopy.waitForFinished(10000));
    QCOMPARE(copy.exitStatus(), QProcess::CrashExit);
    QCOMPARE(renamedCopy.exitStatus(), QProcess::CrashExit);
    QCOMPARE(env.exitRequests, 1);
    // The bystander runs a file with the same bytes but its own identity, so it survives.
    QCOMPARE(bystander.state(), QProcess::Running);
    QVERIFY(alive(bystander.processId()));

    // Direct call: the count of processes ended; nothing matches any more.
    QCOMPARE(Shell::killProcesses(tag + "victi?"), 0);
    QCOMPARE(Shell::killProcesses(tag + "OTHER"), 1);
    QVERIFY(bystander.waitForFinished(10000));
    QCOMPARE(env.exitRequests, 1);

    // Not a command it can carry out.
    QVERIFY(!system.run("taskkill /F", Shell::MinimizedFocus));
}

void TestPlatform::taskkillChoice_data() {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<qint64>("user");
    QTest::addColumn<qint64>("self");
    QTest::addColumn<bool>("exeKnown");
    QTest::addColumn<QList<qint64>>("expected");
    using L = QList<qint64>;
    const qint64 me = 1000;
    // Patterns made only of wildcards choose nothing, although they would match every name.
    QTest::newRow("wildcards only") << "*" << me << qint64(150) << true << L{};
    QTest::newRow("wildcards only, mixed") << "?*" << me << qint64(150) << true << L{};
    QTest::newRow("wildcards only, doubled") << "**" << me << qint64(150) << true << L{};
    // With the program file known, the processes of user 1000 running it (160, 220) come in pid
    // order and self (150) last. Process 240 belongs to another user, and 230 runs a different
    // file despite its name.
    QTest::newRow("every copy of the program")
        << "vantrelic*" << me << qint64(150) << true << L{160, 220, 150};
    QTest::newRow("every copy, any letter case")
        << "VANTRELIC*" << me << qint64(150) << true << L{160, 220, 150};
    // Self moves to the end wherever its pid falls: 150 and 160 first, then 220.
    QTest::newRow("a renamed copy closing")
        << "Vantrelic*" << me << qint64(220) << true << L{150, 160, 220};
    // Process 1 of a container cannot be ended by a signal, but it still goes last.
    QTest::newRow("the program as process 1")
        << "Vantrelic*" << me << qint64(1) << true << L{150, 160, 220, 1};
    // Without the program's file, this pattern chooses only self, though 160's name would match
    // it.
    QTest::newRow("copies, own file unknown")
        << "Vantrelic*" << me << qint64(150) << false << L{150};
    // Run as root, the copies are not chosen; only self is.
    QTest::newRow("copies, as root") << "Vantrelic*" << qint64(0) << qint64(150) << true << L{150};
    // Processes 170 and 210 match without regard to case. Process 4 is left out by its kernel
    // flag, 180 by its owner, and 190 because its owner is -1.
    QTest::newRow("one name, any letter case")
        << "sleep.exe" << me << qint64(150) << true << L{170, 210};
    QTest::newRow("one wildcard letter") << "SLEEP.EX?" << me << qint64(150) << true << L{170, 210};
    QTest::newRow("the program alone") << "vantrelic" << me << qint64(150) << true << L{150};
    // An ordinary name match chooses 230 alone. Self is not added, since "vantrelic" does not
    // match this pattern.
    QTest::newRow("the publisher by name") << "vantrelic-*" << me << qint64(150) << true << L{230};
    // Process 3 has no kernel flag, but its parent is 2, and it is still not chosen.
    QTest::newRow("a kernel thread's name") << "kworker*" << me << qint64(150) << true << L{};
    QTest::newRow("init's name") << "init" << me << qint64(150) << true << L{};
    QTest::newRow("no name") << "" << me << qint64(150) << true << L{};
    // Run by the administrator, the program still spares init and the kernel's threads.
    QTest::newRow("init's name, as root") << "init" << qint64(0) << qint64(150) << true << L{};
    // For user 1001 only 180 is chosen; 240 is that user's too, but its name does not match.
    QTest::newRow("another user") << "sleep*" << qint64(1001) << qint64(150) << true << L{180};
}

void TestPlatform::taskkillChoice() {
    QFETCH(QString, pattern);
    QFETCH(qint64, user);
    QFETCH(qint64, self);
    QFETCH(bool, exeKnown);
    QFETCH(QList<qint64>, expected);
    // Three distinct file identities. The program file is shared by 150, 160, 220 and 240.
    const Shell::FileId program{8, 42}, publisher{8, 43}, sleep{8, 44};
    // pid, parent, owner, image, kernel flag, executable. The program is 150 (or the
    // renamed copy 220), run by user 1000.
    const QList<Shell::ProcessInfo> table = {
        {1, 0, 0, "init", false, {8, 1}},
        {2, 0, 0, "kthreadd", true},
        {3, 2, 0, "kworker/0:1", false}, // a kernel thread whose flag could not be read
        {4, 2, 0, "sleep.exe", true},
        {100, 1, 1000, "bash", false, {8, 2}},
        {150, 100, 1000, "vantrelic", false, program},
        {160, 100, 1000, "Vantrelic 3.9", false, program},
        {170, 100, 1000, "sleep.exe", false, sleep},
        {180, 1, 1001, "sleep.exe", false, sleep},
        {190, 100, -1, "sleep.exe", false, sleep}, // set-user-id: not the user's alone
        {200, 100, 1000, "", false},
        {210, 100, 1000, "SLEEP.EXE", false, sleep},
        {220, 100, 1000, "vt", false, program},
        {230, 100, 1000, "vantrelic-publish", false, publisher},
        {240, 1, 1001, "vantrelic", false, program}, // another user's copy
    };
    // An invalid Shell::FileId{} stands for an unknown own executable. The result lists the pids
    // in the order they would be ended.
    QCOMPARE(
        Shell::processesToKill(table, pattern, self, user, exeKnown ? program : Shell::FileId{}),
        expected);
}

void TestPlatform::processTableIsRead() {
    // Reads the live process table of the running system.
    const QList<Shell::ProcessInfo> table = Shell::runningProcesses();
    const auto find = [&](qint64 pid) {
        for (const Shell::ProcessInfo& p : table)
            if (p.pid == pid)
                return p;
        // A pid not in the table yields a default ProcessInfo, so the field checks fail instead of
        // reading a missing entry.
        return Shell::ProcessInfo{};
    };
    const Shell::ProcessInfo self = find(QCoreApplication::applicationPid());
    QCOMPARE(self.pid, QCoreApplication::applicationPid());
    QCOMPARE(self.owner, qint64(::geteuid()));
    // The image is the executable's base name, as the test binary is called.
    QCOMPARE(self.image, QStringLiteral("test_platform"));
    QCOMPARE(self.parent, qint64(::getppid()));
    QVERIFY(!self.kernelThread);
    QVERIFY(self.startTime > 0);
    QVERIFY(self.exe.isValid());
    QVERIFY(self.exe == Shell::fileId(QCoreApplication::applicationFilePath()));
    // Where the kernel's threads are visible at all, they are told apart.
    const Shell::ProcessInfo kthreadd = find(2);
    // Only where pid 2 is a child of 0 is it the kernel's thread creator; elsewhere, for example
    // inside a container, it may be an ordinary process.
    if (kthreadd.pid == 2 && kthreadd.parent == 0)
        QVERIFY(kthreadd.kernelThread);
    // Nothing in the real table is chosen by a broad name but this user's own ordinary
    // processes, and this one last.
    const QList<qint64> all = Shell::processesToKill(
        table, QStringLiteral("*t*"), QCoreApplication::applicationPid(), ::geteuid());
    QVERIFY(!all.isEmpty());
    QCOMPARE(all.last(), QCoreApplication::applicationPid());
    for (const qint64 pid : all) {
        const Shell::ProcessInfo p = find(pid);
        QVERIFY(pid > 1);
        QVERIFY(!p.kernelThread);
        QCOMPARE(p.owner, qint64(::geteuid()));
    }
}

// A command line is split into a program and its words, never given to a shell: no
// wildcards, no "$", no ";", and backslashes stay.
void TestPlatform::commandLineRunsWithoutShell_data() {
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("activation: take ownership")
        << Activation::kTakeOwnership.mid(QStringLiteral("takeown").size()).prepend("vtrecord")
        << QStringList{"/F", "%windir%\\explorer.exe"};
    QTest::newRow("activation: full access")
        << Activation::kGrantFullAccess.mid(QStringLiteral("cacls").size()).prepend("vtrecord")
        << QStringList{"%windir%\\explorer.exe", "/E", "/G", "%username%:F"};
    QTest::newRow("shell characters are ordinary")
        << "vtrecord $HOME * ~ a;b `id` >out |x &"
        << QStringList{"$HOME", "*", "~", "a;b", "`id`", ">out", "|x", "&"};
    // Double quotes join "a b" into one word. Single quotes and a backslash before a space do not
    // join anything.
    QTest::newRow("double quotes group, single quotes do not")
        << "vtrecord \"a b\"  'c d' C:\\Program\\ Files"
        << QStringList{"a b", "'c", "d'", "C:\\Program\\", "Files"};
    QTest::newRow("program alone") << "vtrecord" << QStringList{};
}

void TestPlatform::commandLineRunsWithoutShell() {
    QFETCH(QString, commandLine);
    QFETCH(QStringList, arguments);
    TestEnv env;
    // A stand-in program on PATH writes its arguments, one a line, after a moment.
    const QString bin = env.path("bin");
    QVERIFY(QDir().mkpath(bin));
    const QByteArray record = QFile::encodeName(env.path("args.txt"));
    // The script sleeps, writes its arguments to a .tmp file and then renames it, so args.txt
    // appears only once it is complete.
    env.writeBytes("bin/vtrecord", "#!/bin/sh\nsleep 0.2\nfor a in \"$@\"; do printf '%s\\n' "
                                   "\"$a\"; done > '" +
                                       record + ".tmp'\nmv '" + record + ".tmp' '" + record +
                                       "'\n");
    QFile::setPermissions(env.path("bin/vtrecord"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray oldPath = qgetenv("PATH");
    Restore path([oldPath] { qputenv("PATH", oldPath); });
    // Puts the script's folder first on PATH, so vtrecord resolves to it; the Restore above puts
    // PATH back.
    qputenv("PATH", bin.toUtf8() + ":" + oldPath);

    Shell::SystemLauncher system;
    QVERIFY(system.run(commandLine, Shell::Hide));
    // The script sleeps 0.2 s first, so a missing file shows that run did not wait for the
    // program.
    QVERIFY(!QFile::exists(env.path("args.txt"))); // returned at once, without waiting
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(env.path("args.txt")), 10000);
    QStringList got = QString::fromUtf8(env.readBytes("args.txt")).split(QLatin1Char('\n'));
    // split leaves an empty last item after the final newline. With no arguments the file is
    // empty, split gives {""}, and removing it leaves the expected empty list.
    got.removeLast(); // after the last line end
    QCOMPARE(got, arguments);

    // A blank line and an unknown program both make run return false.
    QVERIFY(!system.run("   ", Shell::Hide));
    QVERIFY(!system.run("vt-no-such-program-here a b", Shell::Hide));
}

// The system's reasons come in Russian for the common failures, as they are for the rest.
void TestPlatform::systemErrorTexts_data() {
    QTest::addColumn<int>("errnum");
    QTest::addColumn<QString>("expected");
    // Each common errno maps to a fixed text; any other value falls back to strerror, read in the
    // local 8-bit encoding.
    QTest::newRow("no space") << ENOSPC << "на диске нет свободного места";
    QTest::newRow("permission") << EACCES << "нет прав доступа";
    QTest::newRow("read-only") << EROFS << "диск доступен только для чтения";
    QTest::newRow("not a folder") << ENOTDIR << "в пути есть файл там, где должна быть папка";
    QTest::newRow("too large") << EFBIG << "файл слишком большой";
    QTest::newRow("input/output") << EIO << "ошибка ввода-вывода";
    QTest::newRow("missing") << ENOENT << "нет такого файла или папки";
    QTest::newRow("anything else") << EMFILE << QString::fromLocal8Bit(std::strerror(EMFILE));
}

void TestPlatform::systemErrorTexts() {
    QFETCH(int, errnum);
    QFETCH(QString, expected);
    QCOMPARE(systemErrorText(errnum), expected);
    // A real file that fails the same way reports the same words.
    if (errnum == ENOTDIR || errnum == ENOENT) {
        TestEnv env;
        env.writeBytes("file", "x");
        const QString path = errnum == ENOTDIR ? env.path("file/inside") : env.path("no/inside");
        QString reason;
        QVERIFY(!SaveFile::replace(path, "bytes", &reason));
        QCOMPARE(reason, expected);
    }
}

void TestPlatform::explorerOpensFolderWithFileManager() {
    TestEnv env;
    // A stand-in file manager on PATH records what it was asked to open.
    const QString bin = env.path("bin");
    QVERIFY(QDir().mkpath(bin));
    const QString record = env.path("opened.txt");
    // The script writes its first argument, unchanged, to opened.txt.
    env.writeBytes("bin/xdg-open", "#!/bin/sh\nprintf '%s' \"$1\" > '" + record.toUtf8() + "'\n");
    QFile::setPermissions(env.path("bin/xdg-open"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray oldPath = qgetenv("PATH");
    // PATH holds only the script's folder, so no other xdg-open can be found.
    qputenv("PATH", bin.toUtf8());

    Shell::SystemLauncher system;
    const QString folder = env.path("Папка с пробелами");
    // The command word is matched without regard to case. The rest of the line, spaces included,
    // must arrive as one argument.
    const bool started = system.run("Explorer " + folder, Shell::NormalFocus);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(record).size() > 0, 10000);
    const QString opened = QString::fromUtf8(env.readBytes("opened.txt"));

    // Without a file manager on PATH nothing can be started, and the caller hears of it.
    qputenv("PATH", env.path("nothing-here").toUtf8());
    const bool startedWithout = system.run("explorer " + folder, Shell::NormalFocus);
    // PATH is put back before the checks below, since a failing QVERIFY leaves the function at
    // once.
    qputenv("PATH", oldPath);

    QVERIFY(started);
    QCOMPARE(opened, folder);
    QVERIFY(!startedWithout);
}

void TestPlatform::openLinkGoesToTheLauncher() {
    TestEnv env;
    // TestEnv installs its recording launcher as Shell::launcher().
    QCOMPARE(&Shell::launcher(), static_cast<Shell::Launcher*>(&env.launcher));
    QWidget owner;
    OpenLink("mailto:someone@example.org", 2, &owner);
    OpenLink("https://example.org/", 2, nullptr);
    // Both links reach the launcher's opened list, with or without an owner widget, and none runs
    // as a command.
    QCOMPARE(env.launcher.opened,
             (QStringList{"mailto:someone@example.org", "https://example.org/"}));
    QVERIFY(env.launcher.commands.isEmpty());
    // Clearing the launcher falls back to a SystemLauncher.
    Shell::setLauncher(nullptr);
    QVERIFY(dynamic_cast<Shell::SystemLauncher*>(&Shell::launcher()));
}

void TestPlatform::transparency_data() {
    QTest::addColumn<bool>("available");
    QTest::addColumn<int>("level");
    QTest::addColumn<double>("expected");
    QTest::newRow("opaque") << true << 255 << 1.0;
    QTest::newRow("over 255") << true << 300 << 1.0;
    // The level is held to 125..255 and divided by 255. For example, 200 gives 200/255 ≈ 0.784,
    // 300 gives 1.0, and 50, 0 or -32768 give 125/255 ≈ 0.490.
    QTest::newRow("middle") << true << 200 << 200 / 255.0;
    QTest::newRow("lowest") << true << 125 << 125 / 255.0;
    QTest::newRow("under 125") << true << 50 << 125 / 255.0;
    QTest::newRow("zero") << true << 0 << 125 / 255.0;
    QTest::newRow("negative") << true << -32768 << 125 / 255.0;
    // Without window opacity the call leaves the window as it was.
    QTest::newRow("unavailable") << false << 200 << 0.8;
    QTest::newRow("unavailable, low") << false << 0 << 0.8;
}

void TestPlatform::transparency() {
    QFETCH(bool, available);
    QFETCH(int, level);
    QFETCH(double, expected);
    TestEnv env;
    OpacityOverride opacity(available);
    QWidget w;
    // Starting from 0.8 shows whether SetTransparency changed anything.
    w.setWindowOpacity(0.8);
    SetTransparency(&w, level);
    QCOMPARE(w.windowOpacity(), expected);
}

void TestPlatform::windowSettings_data() {
    QTest::addColumn<QString>("options");
    QTest::addColumn<double>("opacity");
    QTest::addColumn<bool>("onTop");
    QTest::newRow("no file") << QString() << 1.0 << false;
    // Options.ini's [Main] section supplies TraspLevel and OnTop. With no file the window stays
    // opaque and not on top.
    QTest::newRow("as the options dialog writes") << "[Main]\nTraspLevel=200\nOnTop=1\n"
                                                  << 200 / 255.0 << true;
    // OnTop takes 1 or "true" in any letter case; "yes" is not a flag.
    QTest::newRow("flag words") << "[Main]\nOnTop=tRuE\n" << 1.0 << true;
    QTest::newRow("switched off") << "[Main]\nTraspLevel=125\nOnTop=0\n" << 125 / 255.0 << false;
    QTest::newRow("level over the top") << "[Main]\nTraspLevel=300\n" << 1.0 << false;
    QTest::newRow("level too low") << "[Main]\nTraspLevel=50\n" << 125 / 255.0 << false;
    // Levels of 99999 or "abc" leave the window fully opaque.
    QTest::newRow("level beyond 16 bits") << "[Main]\nTraspLevel=99999\n" << 1.0 << false;
    QTest::newRow("level not a number") << "[Main]\nTraspLevel=abc\n" << 1.0 << false;
    QTest::newRow("flag not a flag") << "[Main]\nOnTop=yes\n" << 1.0 << false;
}

void TestPlatform::windowSettings() {
    QFETCH(QString, options);
    QFETCH(double, opacity);
    QFETCH(bool, onTop);
    TestEnv env;
    OpacityOverride available(true);
    if (!options.isNull())
        env.writeAnsi("Options.ini", options);
    // QTest fails when an expected message never comes, so it is expected only for rows that set
    // opacity below 1.
    if (opacity < 1.0) // the headless platform says so, and keeps the value all the same
        QTest::ignoreMessage(QtWarningMsg, "This plugin does not support setting window opacity");
    QWidget w;
    w.show();
    ApplyWindowSettings(&w);
    QCOMPARE(w.windowOpacity(), opacity);
    QCOMPARE(topmost(w), onTop);
    // Changing window flags hides a QWidget, so this checks that applying the settings shows the
    // window again.
    QVERIFY(w.isVisible());
}

void TestPlatform::topmostKeepsWindowShown() {
    TestEnv env;
    QWidget hidden;
    SetTopmost(&hidden);
    QVERIFY(topmost(hidden));
    // SetTopmost does not show a hidden widget, and the flag survives a later show().
    QVERIFY(!hidden.isVisible());
    hidden.show();
    QVERIFY(topmost(hidden));

    QWidget w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    SetTopmost(&w);
    QVERIFY(topmost(w));
    QVERIFY(w.isVisible());
    SetNotTopmost(&w);
    // Clearing the flag also leaves the shown window visible.
    QVERIFY(!topmost(w));
    QVERIFY(w.isVisible());
}

// The options dialog switches always-on-top for itself while it runs modally.
void TestPlatform::topmostKeepsModalDialogRunning() {
    TestEnv env;
    QDialog dialog;
    bool visibleAfter = false;
    bool topAfter = false;
    // The zero timer fires only once exec() runs its event loop. The nested timer reads the state
    // after the flag changes have been processed.
    QTimer::singleShot(0, &dialog, [&] {
        SetTopmost(&dialog);
        SetNotTopmost(&dialog);
        SetTopmost(&dialog);
        QTimer::singleShot(0, &dialog, [&] {
            visibleAfter = dialog.isVisible();
            topAfter = topmost(dialog);
            dialog.accept();
        });
    });
    // Hiding a modal QDialog ends exec(), so a toggle that hid it would return before accept() and
    // the result would not be Accepted.
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QVERIFY(visibleAfter);
    QVERIFY(topAfter);
}

// Creates the application object and runs the test slots; the moc include is needed because
// Q_OBJECT is declared in this .cpp file.
QTEST_MAIN(TestPlatform)
#include "test_platform.moc"
