/*
 * Tests attaching pictures to catalogue entries, finding an entry's pictures by name prefix, and
 * the picture viewer and screenshot manager windows. Fake dialogs in TestEnv serve queued answers,
 * file choices and typed text, and record each message, request and modal window; most checks read
 * those records. A static ScreenshotState stands in for a main window's state: init resets it and
 * the common dialog, and cleanup deletes parentless viewers and managers and runs deferred
 * deletes, so no window carries over into the next test.
 */
#include "base/screenshots/ScreenshotStore.h"
#include "gui/main/frmMain.h"
#include "gui/screenshots/ScreenshotCommands.h"
#include "gui/screenshots/ScreenshotState.h"
#include "gui/screenshots/frmScreen.h"
#include "gui/screenshots/frmSelectScreenShot.h"
#include "gui/toolkit/VistaButton.h"
#include "gui/toolkit/clsCommonDialog.h"
#include "support/MainWindowFixture.h"
#include "support/TestEnv.h"
#include "support/Windows.h"

#include <QApplication>
#include <QBuffer>
#include <QDirIterator>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QtTest>

#include <sys/time.h>

using Dialogs::Answer;
using Dialogs::Buttons;
using Dialogs::Icon;

namespace {

// The smallest GIF there is, 1 by 1 pixel; Qt reads GIF but cannot write it.
const QByteArray kTinyGif = QByteArray::fromHex(
    "47494638396101000100800000ffffff00000021f90401000000002c00000000010001000002024401003b");

// Builds picture bytes of a given size: a GIF only as the fixed 1 by 1 file, any other format by
// filling a 32-bit image with one colour and encoding it through Qt's writer. A format Qt cannot
// write stops the run with qFatal.
QByteArray pictureBytes(const QSize& size, const char* format) {
    if (qstrcmp(format, "gif") == 0) {
        Q_ASSERT(size == QSize(1, 1));
        return kTinyGif;
    }
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(40, 90, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format))
        qFatal("cannot write a %s picture", format);
    return bytes;
}

// Writes a picture of a known size under the application folder; returns its full path.
QString writePicture(const TestEnv& env, const QString& relative, const QSize& size,
                     const char* format) {
    env.writeBytes(relative, pictureBytes(size, format));
    return env.path(relative);
}

// Path of a file inside the ScreenShots folder, relative to the application folder.
QString shot(const QString& name) {
    return QStringLiteral("ScreenShots/") + name;
}

// Every file and folder under the application folder, for "nothing else was written".
QStringList everything(const TestEnv& env) {
    QStringList all;
    // Recursive and including hidden entries, then sorted, so two listings compare equal only when
    // nothing was added or removed anywhere.
    QDirIterator it(env.dir(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        all << it.next();
    all.sort();
    return all;
}

// Texts of a list's rows in display order.
QStringList items(const QListWidget* list) {
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        names << list->item(i)->text();
    return names;
}

// Runs the deletions a closed window has asked for.
void settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// True while any viewer window is shown at top level, whatever opened it.
bool anyViewerVisible() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<frmScreen*>(w) && w->isVisible())
            return true;
    return false;
}

// Where the viewer puts a window of this outer size after a step.
QPoint steppedPosition(const QWidget* viewer, const QSize& outer, int extraW, int extraH) {
    // Centres the outer size plus the extras on the viewer's screen, rounding each half. Example:
    // a screen at x 0 and 1920 wide, an outer width of 14 and extraW 4 give x = 0 + round(960 - 9)
    // = 951.
    const QRect s = viewer->screen()->geometry();
    return {s.x() + qRound(s.width() / 2.0 - (outer.width() + extraW) / 2.0),
            s.y() + qRound(s.height() / 2.0 - (outer.height() + extraH) / 2.0)};
}

// The main window over entries in "Программы".
struct MainFixture : MainWindowFixture {
    explicit MainFixture(const QStringList& names) : MainWindowFixture(named(names)) {}
    // View counts as enabled only when the button and the menu item are both enabled.
    bool viewEnabled() const { return w.cmdViewScreen->isEnabled() && w.mnuScrShot->isEnabled(); }
};

// What a main window hands the screenshot windows, for those opened without one.
ScreenshotState& shots() {
    // A function-local static: one state for the whole run, assigned afresh in init.
    static ScreenshotState state;
    return state;
}

// The manager over the entry's files, opened as the view command opens it.
frmSelectScreenShot* openManager(const TestEnv& env, const QString& entry) {
    // Sets the same fields the view command sets before it opens the manager; FromSelectList true
    // is what that command leaves set for the two-or-more-files case.
    shots().CurrentItemName = entry;
    shots().FromSelectList = true;
    frmSelectScreenShot::Open(nullptr, shots());
    // The caller QVERIFYs the result, since nothing may have opened.
    return lastModal<frmSelectScreenShot>(env);
}

} // namespace

class TestScreenshots : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void attachNamesFilesByTheRule();
    void attachRefusesBadInput_data();
    void attachRefusesBadInput();
    void entriesShareFilesByPrefix();
    void namesAreLiteralPrefixes_data();
    void namesAreLiteralPrefixes();
    void presenceFollowsTheFolder_data();
    void presenceFollowsTheFolder();
    void wildcardsInNameFromMainWindow();
    void tooLargePictures();
    void attachFromMainWindowEnablesView();
    void viewCommandChoosesViewerOrManager();

    void viewerFitsPictureAndCentres_data();
    void viewerFitsPictureAndCentres();
    void viewerCloses_data();
    void viewerCloses();
    void viewerStepsThroughManagerListWithWrap();
    void unreadablePicturesAreReported_data();
    void unreadablePicturesAreReported();

    void managerShowsSelectedFile();
    void managerListKeys_data();
    void managerListKeys();
    void managerDeletes();
    void managerCatchesUpWithFilesDeletedOutside();
};

void TestScreenshots::init() {
    // Each test starts with a fresh common dialog and an empty shared state, so no queued file or
    // path from an earlier test carries over.
    clsCommonDialog::resetInstance();
    shots() = ScreenshotState();
}

void TestScreenshots::cleanup() {
    // Windows are collected first and deleted after: a QPointer turns null for a window destroyed
    // along with an earlier one, and deleting null does nothing. Viewers opened by a manager have
    // it as parent, so they are not collected and go with it.
    QList<QPointer<QWidget>> leftovers;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (!w->parentWidget() &&
            (qobject_cast<frmScreen*>(w) || qobject_cast<frmSelectScreenShot*>(w)))
            leftovers << w;
    for (const QPointer<QWidget>& w : leftovers)
        delete w.data();
    // Deletes requested while closing run now, before the next test.
    settle();
}

void TestScreenshots::attachNamesFilesByTheRule() {
    TestEnv env;
    QWidget owner;
    const QString jpgA = writePicture(env, "src/a.jpg", {20, 10}, "jpg");
    const QString jpgB = writePicture(env, "src/b.jpg", {30, 10}, "jpg");
    const QString jpgC = writePicture(env, "src/c.jpg", {40, 10}, "jpg");
    const QString gif = writePicture(env, "src/d.gif", {1, 1}, "gif");
    const QString jpeg = writePicture(env, "src/e.jpeg", {50, 10}, "jpg");
    // The ScreenShots folder does not exist yet; the first attach has to create it.
    QVERIFY(!QFileInfo::exists(env.path("ScreenShots")));

    // The first JPEG: the folder is made, no question asked.
    env.dialogs.files.push_back(jpgA);
    QVERIFY(AttachScreenshot(&owner, "Doom"));
    // The first file with a given extension is stored under the entry name plus that extension,
    // with no prefix asked for.
    QCOMPARE(env.readBytes(shot("Doom.jpg")), env.readBytes("src/a.jpg"));
    QCOMPARE(env.dialogs.fileRequests.size(), 1);
    QCOMPARE(env.dialogs.fileRequests[0].title, QString("Добавление скриншота для записи Doom"));
    // The filter uses the pipe-separated form: description, patterns, trailing separator.
    QCOMPARE(CommonDialog().Filter(), QString("Изображения *.jpg *.gif *.bmp|*.jpg;*.gif;*.bmp|"));
    QVERIFY(!env.dialogs.fileRequests[0].save);
    QCOMPARE(env.dialogs.fileOwners[0].data(), &owner);
    QVERIFY(env.dialogs.inputRequests.isEmpty());

    // A second JPEG asks for a prefix.
    env.dialogs.files.push_back(jpgB);
    // The queued answer for the prefix prompt; the stored name is entry, underscore, prefix,
    // extension.
    env.dialogs.inputs.push_back(QString("2"));
    QVERIFY(AttachScreenshot(&owner, "Doom"));
    QCOMPARE(env.dialogs.inputRequests.size(), 1);
    QCOMPARE(env.dialogs.inputRequests[0].prompt, QString("Пожалуйста введите префикс скриншота"));
    QCOMPARE(env.dialogs.inputRequests[0].title, QString("Vantrelic"));
    QCOMPARE(env.dialogs.inputRequests[0].defaultText, QString());
    QCOMPARE(env.readBytes(shot("Doom_2.jpg")), env.readBytes("src/b.jpg"));

    // Another extension is a first again.
    env.dialogs.files.push_back(gif);
    QVERIFY(AttachScreenshot(&owner, "Doom"));
    // Still one prompt: the GIF took the plain name without one.
    QCOMPARE(env.dialogs.inputRequests.size(), 1);
    QCOMPARE(env.readBytes(shot("Doom.gif")), kTinyGif);

    // The same prefix again replaces the earlier file.
    env.dialogs.files.push_back(jpgC);
    env.dialogs.inputs.push_back(QString("2"));
    QVERIFY(AttachScreenshot(&owner, "Doom"));
    QCOMPARE(env.readBytes(shot("Doom_2.jpg")), env.readBytes("src/c.jpg"));

    // The extension is the path's last three characters.
    env.dialogs.files.push_back(jpeg);
    QVERIFY(AttachScreenshot(&owner, "Doom"));
    // '.jpeg' ends in 'peg', so the copy is named with that three-character extension.
    QCOMPARE(env.readBytes(shot("Doom.peg")), env.readBytes("src/e.jpeg"));

    // Cancelling the dialog, an empty prefix and a cancelled prefix store nothing.
    const QStringList before = everything(env);
    env.dialogs.files.push_back(std::nullopt);
    QVERIFY(!AttachScreenshot(&owner, "Doom"));
    env.dialogs.files.push_back(jpgA);
    // The plain JPEG name is taken, so the prompt appears and gets an empty answer.
    env.dialogs.inputs.push_back(QString());
    QVERIFY(!AttachScreenshot(&owner, "Doom"));
    env.dialogs.files.push_back(jpgA);
    env.dialogs.inputs.push_back(std::nullopt);
    QVERIFY(!AttachScreenshot(&owner, "Doom"));
    QCOMPARE(everything(env), before);
    QVERIFY(env.dialogs.messages.isEmpty());

    // '.' sorts before '_', so the plain names come before the prefixed one.
    QCOMPARE(ScreenshotStore::filesOf("Doom"),
             QStringList({"Doom.gif", "Doom.jpg", "Doom.peg", "Doom_2.jpg"}));
}

void TestScreenshots::attachRefusesBadInput_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("source"); // under src/, or "" for a missing file
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("prefix"); // typed when Doom.jpg exists already
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("dialogShown");

    // One valid 16 by 16 JPEG, shared by the rows that need a readable source.
    const QByteArray jpg = pictureBytes({16, 16}, "jpg");
    const QString badName = ScreenshotStore::kBadEntryName;
    // Bad entry names are refused before the file dialog, so dialogShown is false; every other row
    // gets as far as the dialog.
    QTest::newRow("slash in name") << "AC/DC"
                                   << "a.jpg" << jpg << "" << badName << false;
    QTest::newRow("dot name") << "."
                              << "a.jpg" << jpg << "" << badName << false;
    QTest::newRow("dot-dot name") << ".."
                                  << "a.jpg" << jpg << "" << badName << false;
    // A prefix is given, so a picture under the plain name is made first; the prompt is then
    // reached and the typed prefix is what gets refused.
    QTest::newRow("slash in prefix")
        << "Doom"
        << "a.jpg" << jpg << "../../x" << ScreenshotStore::kBadPrefix << true;
    QTest::newRow("missing file") << "Doom"
                                  << "" << QByteArray() << "" << ScreenshotStore::kSourceMissing
                                  << true;
    QTest::newRow("random bytes") << "Doom"
                                  << "noise.jpg" << QByteArray("\x13\x99\xfe\x00garbage\x7f", 12)
                                  << "" << ScreenshotStore::kNotAPicture << true;
    QTest::newRow("truncated jpeg")
        << "Doom"
        << "cut.jpg" << jpg.left(20) << "" << ScreenshotStore::kNotAPicture << true;
    QTest::newRow("empty file") << "Doom"
                                << "empty.bmp" << QByteArray() << ""
                                << ScreenshotStore::kNotAPicture << true;
}

void TestScreenshots::attachRefusesBadInput() {
    QFETCH(QString, entry);
    QFETCH(QString, source);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, prefix);
    QFETCH(QString, message);
    QFETCH(bool, dialogShown);
    TestEnv env;
    QString path = env.path("src/missing.jpg");
    if (!source.isEmpty()) {
        env.writeBytes("src/" + source, bytes);
        path = env.path("src/" + source);
    }
    // A non-empty prefix column means the plain name must already be taken.
    if (!prefix.isEmpty())
        writePicture(env, shot("Doom.jpg"), {8, 8}, "jpg");
    env.dialogs.files.push_back(path);
    env.dialogs.inputs.push_back(prefix);
    const QStringList before = everything(env);

    QVERIFY(!AttachScreenshot(nullptr, entry));

    QCOMPARE(env.dialogs.messages.size(), 1);
    const Dialogs::MessageBox box = env.dialogs.messages[0];
    QVERIFY2(box.text.startsWith(message), qPrintable(box.text));
    // Messages ending in a newline are followed by the source path.
    if (message.endsWith('\n'))
        QVERIFY(box.text.endsWith(path));
    QCOMPARE(box.icon, Icon::Exclamation);
    QCOMPARE(box.title, QString("Vantrelic"));
    QCOMPARE(env.dialogs.fileRequests.size(), dialogShown ? 1 : 0);
    // Neither the folder nor a partial copy was written.
    QCOMPARE(everything(env), before);
}

void TestScreenshots::entriesShareFilesByPrefix() {
    TestEnv env;
    writePicture(env, shot("Doom 3.jpg"), {8, 8}, "jpg");
    // Presence goes by prefix regardless of letter case: the file '<name> 3.jpg' counts for the
    // bare name and for the lowercased full one, but not for a name that differs after the shared
    // part.
    QVERIFY(ScreenshotStore::hasScreenshots("Doom"));
    QVERIFY(ScreenshotStore::hasScreenshots("doom 3"));
    QVERIFY(!ScreenshotStore::hasScreenshots("Doom 2"));
    QVERIFY(!ScreenshotStore::hasScreenshots("Quake"));

    writePicture(env, shot("Doom_b.gif"), {1, 1}, "gif");
    writePicture(env, shot("DOOM.gif"), {1, 1}, "gif");
    writePicture(env, shot("doom.BMP"), {8, 8}, "bmp");
    // A folder whose name starts with the entry is no picture file and is left out.
    QDir().mkpath(env.path(shot("Doom folder")));
    // Sorted without regard to case: a space comes before '.', which comes before '_'; so the name
    // with ' 3' first, then the two '.' names by extension, then the one with '_b'.
    QCOMPARE(ScreenshotStore::filesOf("Doom"),
             QStringList({"Doom 3.jpg", "doom.BMP", "DOOM.gif", "Doom_b.gif"}));
    QCOMPARE(ScreenshotStore::filesOf("Doom 3"), QStringList({"Doom 3.jpg"}));
}

void TestScreenshots::namesAreLiteralPrefixes_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QStringList>("files");
    // In the folder: axxbz[c]1.jpg, a*b?[c].jpg, A*B?[C]_2.gif, a?.bmp
    QTest::newRow("star and question mark")
        << "a*b?[c]" << QStringList{"a*b?[c].jpg", "A*B?[C]_2.gif"};
    QTest::newRow("letter case ignored")
        << "A*b?[C]" << QStringList{"a*b?[c].jpg", "A*B?[C]_2.gif"};
    // As a bracket class '[c]' would match a single 'c'; taken literally, only the file with the
    // brackets matches.
    QTest::newRow("brackets") << "axxbz[c]" << QStringList{"axxbz[c]1.jpg"};
    QTest::newRow("question mark alone") << "a?" << QStringList{"a?.bmp"};
    // No file name begins with a literal star, though the pattern '*' would match every file.
    QTest::newRow("star alone") << "*" << QStringList();
    // Read as a pattern, 'a*1' would match the file with '1' before its extension; taken
    // literally, no name starts with it.
    QTest::newRow("a star that would match") << "a*1" << QStringList();
    // Case-insensitive order after the shared 'a': '*' before '?' before 'x', and within the first
    // two names '.' before '_'.
    QTest::newRow("plain beginning")
        << "a" << QStringList{"a*b?[c].jpg", "A*B?[C]_2.gif", "a?.bmp", "axxbz[c]1.jpg"};
}

void TestScreenshots::namesAreLiteralPrefixes() {
    QFETCH(QString, entry);
    QFETCH(QStringList, files);
    TestEnv env;
    for (const char* name : {"axxbz[c]1.jpg", "a*b?[c].jpg", "A*B?[C]_2.gif", "a?.bmp"})
        env.writeBytes(shot(name), "x");
    QCOMPARE(ScreenshotStore::filesOf(entry), files);
    // Presence and the listing must agree.
    QCOMPARE(ScreenshotStore::hasScreenshots(entry), !files.isEmpty());

    shots().CurrentItemName = entry;
    frmSelectScreenShot manager(nullptr, shots());
    // The manager fills its list by the same rule.
    manager.Form_Load();
    QCOMPARE(items(manager.File1), files);
}

void TestScreenshots::presenceFollowsTheFolder_data() {
    QTest::addColumn<QString>("entry");
    // Rows cover letter case, a partial word, a literal '?', a name with a slash, a subfolder's
    // name, a hidden name, a folder and a link named like pictures, a file added later, and a file
    // without an extension.
    for (const char* name : {"Кот", "кот", "КОТЁЛ", "Котё", "Ко?", "Пёс", "Дверь/кот", "Дверь",
                             ".скрытый", "Папка", "ссылка", "Сова", "Z"})
        QTest::newRow(name) << QString::fromUtf8(name);
}

// The presence test answers from a listing of the folder kept between calls: it must answer
// as a scan of the folder does, also after the folder changed behind its back.
void TestScreenshots::presenceFollowsTheFolder() {
    QFETCH(QString, entry);
    TestEnv env;
    // The expected answer always comes from a fresh scan, never from a fixed value.
    const auto scan = [&] { return !ScreenshotStore::filesOf(entry).isEmpty(); };
    QVERIFY(!ScreenshotStore::hasScreenshots(entry));
    for (const char* name : {"Кот.jpg", "котёл_2.gif", ".скрытый.jpg", "Дверь/кот.jpg", "z"})
        env.writeBytes(shot(QString::fromUtf8(name)), "x");
    QVERIFY(QDir().mkpath(env.path(shot("Папка.jpg"))));
    QVERIFY(QFile::link(env.path(shot("Кот.jpg")), env.path(shot("ссылка.jpg"))));
    QCOMPARE(ScreenshotStore::hasScreenshots(entry), scan());

    // A folder changed long ago is trusted from its listing until it changes again.
    const QByteArray folder = QFile::encodeName(ScreenshotStore::folderPath());
    // Both timevals, access then modification, are set one hour back, so the folder counts as
    // changed long ago.
    const timeval hourAgo[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    QCOMPARE(::utimes(folder.constData(), hourAgo), 0);
    ScreenshotStore::prefetchListing();
    QCOMPARE(ScreenshotStore::hasScreenshots(entry), scan());
    // Creating a file changes the folder's modification time, so the kept listing must not answer
    // after this.
    env.writeBytes(shot("Сова.png"), "x");
    QCOMPARE(ScreenshotStore::hasScreenshots(entry), scan());
    // A listing read in the background counts only while the folder stays as it was.
    const timeval twoHoursAgo[2] = {{time(nullptr) - 7200, 0}, {time(nullptr) - 7200, 0}};
    QCOMPARE(::utimes(folder.constData(), twoHoursAgo), 0);
    ScreenshotStore::prefetchListing();
    // Removing a file after the background read changes the folder time again.
    QVERIFY(QFile::remove(env.path(shot("Кот.jpg"))));
    QCOMPARE(ScreenshotStore::hasScreenshots(entry), scan());
    QVERIFY(QDir(env.path("ScreenShots")).removeRecursively());
    // With the folder gone, no entry has screenshots.
    QVERIFY(!ScreenshotStore::hasScreenshots(entry));
}

void TestScreenshots::wildcardsInNameFromMainWindow() {
    TestEnv env;
    MainFixture f({"a*b?[c]", "axxbz", "a?"});
    writePicture(env, shot("axxbz[c]1.jpg"), {8, 8}, "jpg");
    writePicture(env, shot("ab.jpg"), {8, 8}, "jpg");

    // Another entry's file that the name would match as a pattern does not count.
    f.select("a*b?[c]");
    // The other entry's file 'axxbz[c]1.jpg' would match this name as a pattern, but the name is
    // no literal prefix of it.
    QVERIFY(!f.viewEnabled());
    f.select("axxbz");
    QVERIFY(f.viewEnabled());

    // The first picture of "a?" is a first, though "ab.jpg" would match "a?.jpg".
    f.select("a?");
    QVERIFY(!f.viewEnabled());
    env.dialogs.files.push_back(writePicture(env, "src/1.jpg", {9, 9}, "jpg"));
    f.w.mnuAddScreenShot_Click();
    // No prompt: 'ab.jpg' does not count as this entry's file, so the new JPEG is the first.
    QVERIFY(env.dialogs.inputRequests.isEmpty());
    QVERIFY(QFileInfo(env.path(shot("a?.jpg"))).isFile());
    QVERIFY(f.viewEnabled());

    // Its own files are found and shown: the viewer for one, the manager for two.
    f.select("a*b?[c]");
    writePicture(env, shot("a*b?[c].jpg"), {11, 7}, "jpg");
    // Selecting away and back makes the main window look at the folder again.
    f.select("a?");
    f.select("a*b?[c]");
    QVERIFY(f.viewEnabled());
    f.w.cmdViewScreen_Click();
    // The main window's own list holds the entry's files.
    QCOMPARE(items(f.w.File1), QStringList({"a*b?[c].jpg"}));
    frmScreen* viewer = lastModal<frmScreen>(env);
    QVERIFY(viewer);
    QCOMPARE(viewer->Image1->size(), QSize(11, 7));
    viewer->close();
    settle();

    writePicture(env, shot("a*b?[c]_2.jpg"), {8, 8}, "jpg");
    f.w.cmdViewScreen_Click();
    QCOMPARE(items(f.w.File1), QStringList({"a*b?[c].jpg", "a*b?[c]_2.jpg"}));
    frmSelectScreenShot* manager = lastModal<frmSelectScreenShot>(env);
    QVERIFY(manager);
    QCOMPARE(items(manager->File1), QStringList({"a*b?[c].jpg", "a*b?[c]_2.jpg"}));
}

// A PNG of 20000 x 20000 pixels, one bit each: valid, a few kilobytes, and far more than
// the picture loader will decode.
static QByteArray hugePng() {
    QImage image(20000, 20000, QImage::Format_Mono);
    image.fill(0);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "png"))
        qFatal("cannot write a large picture");
    return bytes;
}

void TestScreenshots::tooLargePictures() {
    TestEnv env;
    QByteArray huge = hugePng();
    QBuffer header(&huge);
    // The reader gets the size from the header without decoding the pixels.
    QCOMPARE(QImageReader(&header).size(), QSize(20000, 20000));
    env.writeBytes("src/huge.png", huge);
    QWidget owner;

    // Attaching: refused as too large, not as something that is no picture.
    env.dialogs.files.push_back(env.path("src/huge.png"));
    QVERIFY(!AttachScreenshot(&owner, "Doom"));
    QCOMPARE(env.dialogs.messages.size(), 1);
    // The text is the too-large message followed by the source path.
    QCOMPARE(env.dialogs.messages[0].text, ScreenshotStore::kTooLarge + env.path("src/huge.png"));
    QCOMPARE(env.dialogs.messages[0].icon, Icon::Exclamation);
    // The refused attach did not create the ScreenShots folder.
    QVERIFY(!QFileInfo::exists(env.path("ScreenShots")));

    // Viewing one that got there some other way: the same reason, and no window.
    env.writeBytes(shot("Doom.png"), huge);
    shots().ScreenShotPath = env.path(shot("Doom.png"));
    // Opened as from the main window, not through the manager.
    shots().FromSelectList = false;
    frmScreen::Open(&owner, shots());
    QCOMPARE(env.dialogs.messages.size(), 2);
    QCOMPARE(env.dialogs.messages[1].text, ScreenshotStore::kTooLarge + env.path(shot("Doom.png")));
    QVERIFY(env.dialogs.modalWindows.isEmpty());
    QVERIFY(!anyViewerVisible());

    // Stepping onto it from the manager: said, and the picture shown stays.
    writePicture(env, shot("Doom.bmp"), {10, 12}, "bmp");
    frmSelectScreenShot* manager = openManager(env, "Doom");
    QVERIFY(manager);
    QCOMPARE(items(manager->File1), QStringList({"Doom.bmp", "Doom.png"}));
    // Row 0 is the readable BMP; Right then tries the PNG.
    manager->File1->setCurrentRow(0);
    manager->VistaButton1_Click();
    frmScreen* viewer = lastModal<frmScreen>(env);
    QVERIFY(viewer);
    QTest::keyClick(viewer, Qt::Key_Right);
    QCOMPARE(env.dialogs.messages.size(), 3);
    QCOMPARE(env.dialogs.messages[2].text, ScreenshotStore::kTooLarge + env.path(shot("Doom.png")));
    // The viewer stays on the BMP after the refused step.
    QCOMPARE(viewer->shownFile(), env.path(shot("Doom.bmp")));
}

void TestScreenshots::attachFromMainWindowEnablesView() {
    TestEnv env;
    MainFixture f({"Doom", "Doom 3", "Quake", "AC/DC"});
    f.select("Doom");
    QVERIFY(!f.viewEnabled());
    f.select("Doom 3");
    QVERIFY(!f.viewEnabled());

    env.dialogs.files.push_back(writePicture(env, "src/a.bmp", {12, 7}, "bmp"));
    f.w.mnuAddScreenShot_Click();
    QVERIFY(QFileInfo(env.path(shot("Doom 3.bmp"))).isFile());
    QVERIFY(f.viewEnabled());
    // The file dialog is owned by the main window.
    QCOMPARE(env.dialogs.fileOwners.value(0).data(), &f.w);

    // Doom counts Doom 3's picture as its own; Quake has none.
    f.select("Doom");
    QVERIFY(f.viewEnabled());
    f.select("Quake");
    QVERIFY(!f.viewEnabled());

    // An entry whose name cannot be a file name is refused before any dialog.
    f.select("AC/DC");
    // Counted before the click, to show that no new file request was made.
    const int requests = int(env.dialogs.fileRequests.size());
    f.w.mnuAddScreenShot_Click();
    QCOMPARE(env.dialogs.fileRequests.size(), requests);
    QCOMPARE(env.dialogs.messages.last().text, ScreenshotStore::kBadEntryName);
    QVERIFY(!QFileInfo::exists(env.path("ScreenShots/AC")));
}

void TestScreenshots::viewCommandChoosesViewerOrManager() {
    TestEnv env;
    MainFixture f({"Doom", "Quake"});
    writePicture(env, shot("Doom.bmp"), {21, 13}, "bmp");
    f.select("Doom");
    QVERIFY(f.viewEnabled());

    // One file: the viewer, owned by the main window.
    f.w.cmdViewScreen_Click();
    QCOMPARE(env.dialogs.modalWindows.size(), 1);
    frmScreen* viewer = lastModal<frmScreen>(env);
    QVERIFY(viewer);
    // The viewer is a child of the main window, and the state records a direct view of the one
    // file.
    QCOMPARE(viewer->parentWidget(), &f.w);
    QVERIFY(!f.w.screenshotState().FromSelectList);
    QCOMPARE(f.w.screenshotState().ScreenShotPath, env.path(shot("Doom.bmp")));
    QCOMPARE(viewer->Image1->size(), QSize(21, 13));
    QCOMPARE(items(f.w.File1), QStringList({"Doom.bmp"}));
    // The arrows do nothing without the manager.
    QTest::keyClick(viewer, Qt::Key_Right);
    QCOMPARE(viewer->shownFile(), env.path(shot("Doom.bmp")));
    QTest::keyClick(viewer, Qt::Key_Escape);
    settle();
    // Escape closed the viewer; the recorded pointer to it is now null.
    QVERIFY(env.dialogs.modalWindows.last().isNull());

    // Two files: the manager, through the menu item as well.
    writePicture(env, shot("Doom_x.gif"), {1, 1}, "gif");
    // The menu item takes the same path as the button.
    f.w.mnuScrShot_Click();
    QCOMPARE(env.dialogs.modalWindows.size(), 2);
    frmSelectScreenShot* manager = lastModal<frmSelectScreenShot>(env);
    QVERIFY(manager);
    QCOMPARE(manager->parentWidget(), &f.w);
    QVERIFY(f.w.screenshotState().FromSelectList);
    QCOMPARE(manager->windowTitle(), QString("Выберите скриншот"));
    QCOMPARE(items(manager->File1), QStringList({"Doom.bmp", "Doom_x.gif"}));
    manager->close();
    settle();

    // Every file gone since the entry was shown: nothing opens, the commands catch up.
    QFile::remove(env.path(shot("Doom.bmp")));
    QFile::remove(env.path(shot("Doom_x.gif")));
    f.w.cmdViewScreen_Click();
    // No new window: the count stays at the earlier two.
    QCOMPARE(env.dialogs.modalWindows.size(), 2);
    QVERIFY(!f.viewEnabled());
    QVERIFY(env.dialogs.messages.isEmpty());
}

void TestScreenshots::viewerFitsPictureAndCentres_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("caption");

    QTest::newRow("bmp") << "Doom.bmp" << QSize(123, 45) << ""
                         << "Скриншот к Doom";
    QTest::newRow("jpg, Russian chosen") << "Doom.jpg" << QSize(64, 48) << "Русский"
                                         << "Скриншот к Doom";
    // The alternative language setting changes the caption's wording.
    QTest::newRow("gif, alternative language") << "Doom.gif" << QSize(1, 1) << "падонак"
                                               << "Малюног к Doom";
    QTest::newRow("peg from a .jpeg") << "Doom.peg" << QSize(30, 70) << ""
                                      << "Скриншот к Doom";
}

void TestScreenshots::viewerFitsPictureAndCentres() {
    QFETCH(QString, file);
    QFETCH(QSize, size);
    QFETCH(QString, lang);
    QFETCH(QString, caption);
    TestEnv env;
    // OnTop=1 is what asks for the stays-on-top flag checked below.
    env.writeAnsi("Options.ini", "[Main]\nLang=" + lang + "\nOnTop=1\n");
    // '.peg' files are written as JPEG, the others in their own format.
    const QString format = file.endsWith("peg") ? "jpg" : file.right(3);
    const QString path = writePicture(env, shot(file), size, qPrintable(format));
    shots().CurrentItemName = "Doom";
    shots().ScreenShotPath = path;

    frmScreen::Open(nullptr, shots());
    frmScreen* viewer = lastModal<frmScreen>(env);
    QVERIFY(viewer);
    QVERIFY(viewer->isVisible());
    QVERIFY(viewer->windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(viewer->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(viewer->windowTitle(), caption);
    // The picture sits at the top left at its natural size, not scaled.
    QCOMPARE(viewer->Image1->geometry(), QRect(QPoint(0, 0), size));
    QCOMPARE(viewer->frameGeometry().size(),
             size + QSize(viewer->extraWidth(), viewer->extraHeight()));
    const QPoint centre = viewer->screen()->geometry().center();
    // Within one pixel, since an odd size such as 123 splits into halves of 61.5 that must be
    // rounded.
    QVERIFY(qAbs(viewer->frameGeometry().center().x() - centre.x()) <= 1);
    QVERIFY(qAbs(viewer->frameGeometry().center().y() - centre.y()) <= 1);
}

void TestScreenshots::viewerCloses_data() {
    QTest::addColumn<int>("key"); // 0: a click on the picture
    QTest::addColumn<bool>("closes");
    QTest::newRow("space") << int(Qt::Key_Space) << true;
    QTest::newRow("escape") << int(Qt::Key_Escape) << true;
    QTest::newRow("click") << 0 << true;
    QTest::newRow("a letter") << int(Qt::Key_A) << false;
    QTest::newRow("enter") << int(Qt::Key_Return) << false;
}

void TestScreenshots::viewerCloses() {
    QFETCH(int, key);
    QFETCH(bool, closes);
    TestEnv env;
    shots().ScreenShotPath = writePicture(env, shot("Doom.bmp"), {40, 30}, "bmp");
    frmScreen::Open(nullptr, shots());
    QPointer<frmScreen> viewer = lastModal<frmScreen>(env);
    QVERIFY(viewer);
    // Key 0 selects a click on the picture at (5, 25), inside the 40 by 30 picture.
    if (key)
        QTest::keyClick(viewer, Qt::Key(key));
    else
        QTest::mouseClick(viewer->Image1, Qt::LeftButton, {}, QPoint(5, 25));
    settle();
    // Space, Escape and a click close; a letter and Enter leave the viewer open.
    QCOMPARE(viewer.isNull(), closes);
}

void TestScreenshots::viewerStepsThroughManagerListWithWrap() {
    TestEnv env;
    writePicture(env, shot("Doom.bmp"), {10, 12}, "bmp");
    writePicture(env, shot("Doom_2.jpg"), {20, 30}, "jpg");
    writePicture(env, shot("Doom_3.gif"), {1, 1}, "gif");
    frmSelectScreenShot* manager = openManager(env, "Doom");
    QVERIFY(manager);
    // Three files in list order; stepping wraps around these three.
    QCOMPARE(items(manager->File1), QStringList({"Doom.bmp", "Doom_2.jpg", "Doom_3.gif"}));

    // On the last file, Right shows the first.
    manager->File1->setCurrentRow(2);
    manager->VistaButton1_Click();
    frmScreen* viewer = lastModal<frmScreen>(env);
    QVERIFY(viewer);
    // Opened from the manager, the viewer is its child and starts at the selected row 2, which is
    // also the last index.
    QCOMPARE(viewer->parentWidget(), manager);
    QCOMPARE(viewer->shotIndex(), 2);
    QCOMPARE(viewer->lastShot(), 2);
    QCOMPARE(viewer->Image1->size(), QSize(1, 1));
    const int ew = viewer->extraWidth();
    const int eh = viewer->extraHeight();

    // Right from 2 wraps to 0: the BMP, 10 by 12, with the window resized to it plus the extras
    // and centred again.
    QTest::keyClick(viewer, Qt::Key_Right);
    QCOMPARE(viewer->shotIndex(), 0);
    QCOMPARE(viewer->shownFile(), env.path(shot("Doom.bmp")));
    QCOMPARE(viewer->frameGeometry().size(), QSize(10 + ew, 12 + eh));
    QCOMPARE(viewer->frameGeometry().topLeft(),
             steppedPosition(viewer, viewer->frameGeometry().size(), ew, eh));

    // Down steps forward like Right, to index 1.
    QTest::keyClick(viewer, Qt::Key_Down);
    QCOMPARE(viewer->shownFile(), env.path(shot("Doom_2.jpg")));
    QCOMPARE(viewer->frameGeometry().size(), QSize(20 + ew, 30 + eh));
    QCOMPARE(viewer->frameGeometry().topLeft(),
             steppedPosition(viewer, viewer->frameGeometry().size(), ew, eh));

    // On the first file, Left shows the last; Up steps back too.
    QTest::keyClick(viewer, Qt::Key_Up);
    // Up from 1 returns to 0.
    QCOMPARE(viewer->shotIndex(), 0);
    // Left from 0 wraps to 2.
    QTest::keyClick(viewer, Qt::Key_Left);
    QCOMPARE(viewer->shotIndex(), 2);
    QCOMPARE(viewer->shownFile(), env.path(shot("Doom_3.gif")));
    QCOMPARE(viewer->frameGeometry().size(), QSize(1 + ew, 1 + eh));

    // Stepping leaves the manager's choice, the path and the caption alone.
    QCOMPARE(manager->ListIndex(), 2);
    QCOMPARE(shots().ScreenShotPath, env.path(shot("Doom_3.gif")));
    QCOMPARE(viewer->windowTitle(), QString("Скриншот к Doom"));

    // A file that went away meanwhile is reported and the picture stays.
    QFile::remove(env.path(shot("Doom.bmp")));
    // Right from 2 reaches the removed file: a cannot-show message with its path, and the GIF
    // stays on screen.
    QTest::keyClick(viewer, Qt::Key_Right);
    QCOMPARE(env.dialogs.messages.size(), 1);
    QCOMPARE(env.dialogs.messages[0].text,
             ScreenshotStore::kCannotShow + env.path(shot("Doom.bmp")));
    QVERIFY(viewer->isVisible());
    QCOMPARE(viewer->shownFile(), env.path(shot("Doom_3.gif")));
    // The next Right reaches the JPEG at index 1.
    QTest::keyClick(viewer, Qt::Key_Right);
    QCOMPARE(viewer->shownFile(), env.path(shot("Doom_2.jpg")));

    // Closing returns to the manager.
    QTest::keyClick(viewer, Qt::Key_Space);
    settle();
    // Space closes only the viewer; the manager stays shown.
    QVERIFY(manager->isVisible());
}

void TestScreenshots::unreadablePicturesAreReported_data() {
    QTest::addColumn<QByteArray>("bytes");
    // Each row is one kind of bad content under a .jpg name.
    QTest::newRow("random bytes") << QByteArray("\x42\x4d\x01garbage and more\xff", 20);
    QTest::newRow("truncated jpeg") << pictureBytes({64, 64}, "jpg").left(30);
    QTest::newRow("truncated bmp") << pictureBytes({64, 64}, "bmp").left(40);
    QTest::newRow("empty") << QByteArray();
}

void TestScreenshots::unreadablePicturesAreReported() {
    QFETCH(QByteArray, bytes);
    TestEnv env;
    env.writeBytes(shot("Doom.jpg"), bytes);
    shots().ScreenShotPath = env.path(shot("Doom.jpg"));
    QWidget owner;
    // Owned by a local widget, so a viewer, had one been made, would show up among its children.
    frmScreen::Open(&owner, shots());
    QCOMPARE(env.dialogs.messages.size(), 1);
    QCOMPARE(env.dialogs.messages[0].text,
             ScreenshotStore::kCannotShow + env.path(shot("Doom.jpg")));
    QCOMPARE(env.dialogs.messages[0].icon, Icon::Exclamation);
    QVERIFY(env.dialogs.modalWindows.isEmpty());
    QVERIFY(!anyViewerVisible());
    QVERIFY(owner.findChildren<frmScreen*>().isEmpty());

    // A missing file shows nothing and says nothing, as it always has.
    shots().ScreenShotPath = env.path(shot("Gone.jpg"));
    frmScreen::Open(&owner, shots());
    // Still one message: the missing file added none.
    QCOMPARE(env.dialogs.messages.size(), 1);
    QVERIFY(env.dialogs.modalWindows.isEmpty());
}

void TestScreenshots::managerShowsSelectedFile() {
    TestEnv env;
    writePicture(env, shot("Doom.bmp"), {10, 12}, "bmp");
    writePicture(env, shot("Doom 3.jpg"), {20, 30}, "jpg");
    frmSelectScreenShot* manager = openManager(env, "Doom");
    QVERIFY(manager);
    // No row is selected when the manager opens.
    QCOMPARE(manager->ListIndex(), -1);
    // The manager itself is one modal window, so viewers are the count less one.
    auto viewersOpened = [&] { return int(env.dialogs.modalWindows.size()) - 1; };

    // Nothing selected: nothing happens, nothing is said.
    manager->VistaButton1_Click();
    QTest::keyClick(manager->File1, Qt::Key_A);
    QCOMPARE(viewersOpened(), 0);
    QVERIFY(env.dialogs.messages.isEmpty());

    // List order puts '<name> 3.jpg' first, a space sorting before '.', so row 1 is the BMP.
    manager->File1->setCurrentRow(1);
    QTest::mouseClick(manager->VistaButton1, Qt::LeftButton);
    QCOMPARE(viewersOpened(), 1);
    QCOMPARE(shots().ScreenShotPath, env.path(shot("Doom.bmp")));
    frmScreen* viewer = lastModal<frmScreen>(env);
    QVERIFY(viewer);
    QCOMPARE(viewer->Image1->size(), QSize(10, 12));
    viewer->close();

    manager->File1->setCurrentRow(0);
    // Any letter key opens the selected file, here row 0, the JPEG.
    QTest::keyClick(manager->File1, Qt::Key_Z);
    QCOMPARE(viewersOpened(), 2);
    QCOMPARE(shots().ScreenShotPath, env.path(shot("Doom 3.jpg")));
    QTest::keyClick(manager->File1, Qt::Key_Return);
    QCOMPARE(viewersOpened(), 3);

    // The arrows move through the list instead.
    QTest::keyClick(manager->File1, Qt::Key_Down);
    QCOMPARE(viewersOpened(), 3);

    const QRect second = manager->File1->visualItemRect(manager->File1->item(1));
    // A real double click: a click, then the second press arrives as the double click.
    QTest::mouseClick(manager->File1->viewport(), Qt::LeftButton, {}, second.center());
    // The single click only selects.
    QCOMPARE(viewersOpened(), 3);
    QTest::mouseDClick(manager->File1->viewport(), Qt::LeftButton, {}, second.center());
    QCOMPARE(viewersOpened(), 4);
    // Row 1 again, the BMP.
    QCOMPARE(shots().ScreenShotPath, env.path(shot("Doom.bmp")));
}

void TestScreenshots::managerListKeys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text"); // as the system hands it over
    QTest::addColumn<bool>("shows");
    QTest::newRow("space") << int(Qt::Key_Space) << " " << true;
    // Key_unknown carrying a Cyrillic letter as text still opens the viewer, so the text decides
    // here, not the key code.
    QTest::newRow("cyrillic letter") << int(Qt::Key_unknown) << "ж" << true;
    QTest::newRow("tab") << int(Qt::Key_Tab) << "\t" << false;
    QTest::newRow("shift+tab") << int(Qt::Key_Backtab) << "\t" << false;
    QTest::newRow("delete") << int(Qt::Key_Delete) << "\x7f" << false;
}

void TestScreenshots::managerListKeys() {
    QFETCH(int, key);
    QFETCH(QString, text);
    QFETCH(bool, shows);
    TestEnv env;
    writePicture(env, shot("Doom.bmp"), {10, 12}, "bmp");
    frmSelectScreenShot* manager = openManager(env, "Doom");
    QVERIFY(manager);
    manager->File1->setCurrentRow(0);

    // Built by hand, so the key code and its text can be set independently.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(manager->File1, &press);
    // Two windows mean a viewer opened besides the manager.
    QCOMPARE(env.dialogs.modalWindows.size(), shows ? 2 : 1);
    QVERIFY(env.dialogs.messages.isEmpty());
}

void TestScreenshots::managerDeletes() {
    TestEnv env;
    writePicture(env, shot("Doom.bmp"), {10, 12}, "bmp");
    writePicture(env, shot("Doom 3.jpg"), {20, 30}, "jpg");
    frmSelectScreenShot* manager = openManager(env, "Doom");
    QVERIFY(manager);

    // Nothing selected: a warning with only OK.
    manager->VistaButton2_Click();
    QCOMPARE(env.dialogs.messages.size(), 1);
    QCOMPARE(env.dialogs.messages[0].text, QString("Пожалуйста выберите что нужно удалить!"));
    QCOMPARE(env.dialogs.messages[0].icon, Icon::Exclamation);
    QCOMPARE(env.dialogs.messages[0].buttons, Buttons::Ok);
    QCOMPARE(env.dialogs.messages[0].title, QString("Vantrelic"));

    // No keeps everything.
    manager->File1->setCurrentRow(0);
    env.dialogs.answers.push_back(Answer::No);
    QTest::mouseClick(manager->VistaButton2, Qt::LeftButton);
    QCOMPARE(env.dialogs.messages.size(), 2);
    QCOMPARE(env.dialogs.messages[1].text,
             QString("Вы действительно хотите удалить этот скриншот?"));
    QCOMPARE(env.dialogs.messages[1].icon, Icon::Question);
    QCOMPARE(env.dialogs.messages[1].buttons, Buttons::YesNo);
    QCOMPARE(env.dialogs.messages[1].title, QString("Vantrelic"));
    QVERIFY(QFile::exists(env.path(shot("Doom 3.jpg"))));
    // Answering No keeps the selection.
    QCOMPARE(manager->ListIndex(), 0);

    // Yes removes the file, even another entry's that the name takes in.
    env.dialogs.answers.push_back(Answer::Yes);
    manager->VistaButton2_Click();
    QVERIFY(!QFile::exists(env.path(shot("Doom 3.jpg"))));
    // The row goes from the list along with the file.
    QCOMPARE(items(manager->File1), QStringList({"Doom.bmp"}));
    // After a deletion nothing is selected.
    QCOMPARE(manager->ListIndex(), -1);

    // Down to none: the window stays with an empty list.
    manager->File1->setCurrentRow(0);
    env.dialogs.answers.push_back(Answer::Yes);
    manager->VistaButton2_Click();
    QCOMPARE(manager->ListCount(), 0);
    QVERIFY(manager->isVisible());
    // Four messages: the warning and three questions.
    QCOMPARE(env.dialogs.messages.size(), 4);
}

void TestScreenshots::managerCatchesUpWithFilesDeletedOutside() {
    TestEnv env;
    writePicture(env, shot("Doom.bmp"), {10, 12}, "bmp");
    writePicture(env, shot("Doom_2.bmp"), {10, 12}, "bmp");
    writePicture(env, shot("Doom_3.bmp"), {10, 12}, "bmp");
    frmSelectScreenShot* manager = openManager(env, "Doom");
    QVERIFY(manager);
    // Two files vanish after the list was filled.
    QFile::remove(env.path(shot("Doom.bmp")));
    QFile::remove(env.path(shot("Doom_2.bmp")));

    manager->File1->setCurrentRow(0);
    manager->VistaButton1_Click();
    // Asking to show row 0, now gone, refreshes the list to the one remaining file and opens no
    // viewer: only the manager counts as modal.
    QCOMPARE(items(manager->File1), QStringList({"Doom_3.bmp"}));
    QCOMPARE(env.dialogs.modalWindows.size(), 1);

    writePicture(env, shot("Doom_4.bmp"), {10, 12}, "bmp");
    // Refresh picks up the new file, so the list holds the _3 and _4 files.
    manager->File1_Refresh();
    QFile::remove(env.path(shot("Doom_3.bmp")));
    manager->File1->setCurrentRow(0);
    // Deleting row 0, whose file is already gone, only refreshes the list: no question, no
    // message, and the _4 file is kept.
    manager->VistaButton2_Click();
    QCOMPARE(items(manager->File1), QStringList({"Doom_4.bmp"}));
    QVERIFY(env.dialogs.messages.isEmpty());
    QVERIFY(QFile::exists(env.path(shot("Doom_4.bmp"))));
}

QTEST_MAIN(TestScreenshots)
#include "test_screenshots.moc"
