/*
 * Exercises the shared common-dialog object: its default property values, the static helpers that
 * convert between bar-separated filters, NUL-terminated strings and byte buffers, and each Show
 * method. Because init resets the shared instance, every test function and every data row starts
 * from empty properties. Each test queues answers (files, colors, fonts, print counts, launcher
 * results) on a TestEnv, calls a Show method, and then checks both the object's properties and the
 * requests TestEnv recorded. One test opens a real QFileDialog with the Qt translations loaded, to
 * check its Russian labels and the widths of its side bar.
 */
#include "app/Startup.h"
#include "gui/toolkit/Dialogs.h"
#include "gui/toolkit/clsCommonDialog.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListView>
#include <QLocale>
#include <QRegularExpression>
#include <QTranslator>
#include <QTreeView>

#include <QFileDialog>
#include <QFont>
#include <QTest>
#include <QWidget>

namespace {

// Each filter pairs a description with its patterns, separated by bars and closed by a bar. The
// image filter holds several patterns: spaces separate them in the description and semicolons in
// the pattern part.
const QString kTextFilter = QStringLiteral("Текстовый файл *.txt|*.txt|");
const QString kImageFilter = QStringLiteral("Изображения *.jpg *.gif *.bmp|*.jpg;*.gif;*.bmp|");

// A single U+0000 character, used to build the expected NUL-separated API strings.
QString nul() {
    return QString(QChar(0));
}

} // namespace

class TestCommonDialog : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls init before every test function and before each data row, so properties set in
    // one test never reach the next.
    void init() { clsCommonDialog::resetInstance(); }
    // Resets once more after the last slot so the shared object is left empty.
    void cleanupTestCase() { clsCommonDialog::resetInstance(); }

    void startsEmpty();
    void sharedInstanceKeepsProperties();

    void filterToApi_data();
    void filterToApi();
    void filterToNameFilters_data();
    void filterToNameFilters();
    void trimAtNull_data();
    void trimAtNull();
    void strToBytes_data();
    void strToBytes();
    void bytesToStr();

    void fileDialogAsksWithProperties();
    void filterIndexIsOneBased_data();
    void filterIndexIsOneBased();
    void chosenPathIsAccepted();
    void cancel_data();
    void cancel();
    void saveAfterOpenKeepsSettings();
    void maxFileSizeBoundsPath_data();
    void maxFileSizeBoundsPath();
    void defaultExtAddedToBareName_data();
    void defaultExtAddedToBareName();
    void overwriteQuestionOnlyWhenFlagged_data();
    void overwriteQuestionOnlyWhenFlagged();
    void destroyedOwnerIsForgotten();
    void fileDialogSpeaksRussian();

    void showColor();
    void showFont();
    void showPrinter();
    void showHelp_data();
    void showHelp();
    void helpKeyAndContextAreOneValue();
};

// A fresh instance has zero numbers, false flags, empty strings and a null owner. Later tests rely
// on these defaults; for example FilterIndex 0 and MaxFileSize 0 both mean "use the default".
void TestCommonDialog::startsEmpty() {
    const clsCommonDialog& d = CommonDialog();
    QCOMPARE(d.ExtendedError(), 0);
    QCOMPARE(d.APIReturn(), 0);
    QCOMPARE(d.MaxFileSize(), 0);
    QCOMPARE(d.Flags(), 0);
    QCOMPARE(d.Color(), 0);
    QCOMPARE(d.FilterIndex(), qint16(0));
    QCOMPARE(d.Action(), qint16(0));
    QCOMPARE(d.CancelError(), false);
    QCOMPARE(d.FontBold(), false);
    QVERIFY(d.FileName().isEmpty());
    QVERIFY(d.FileTitle().isEmpty());
    QVERIFY(d.Filter().isEmpty());
    QVERIFY(d.DialogTitle().isEmpty());
    QVERIFY(d.InitDir().isEmpty());
    QVERIFY(d.HelpKey().isEmpty());
    QVERIFY(d.hWnd() == nullptr);
}

// CommonDialog() and clsCommonDialog::instance() give the same object, so a title set through one
// call is read back by the next. resetInstance discards it, and the next call sees an empty title.
void TestCommonDialog::sharedInstanceKeepsProperties() {
    CommonDialog().setDialogTitle(QStringLiteral("Сохранение списка"));
    QCOMPARE(&CommonDialog(), &clsCommonDialog::instance());
    QCOMPARE(CommonDialog().DialogTitle(), QStringLiteral("Сохранение списка"));
    clsCommonDialog::resetInstance();
    QVERIFY(CommonDialog().DialogTitle().isEmpty());
}

// ---- text helpers ----

void TestCommonDialog::filterToApi_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("api");
    // A pair becomes description NUL pattern NUL, and a closing bar adds one more NUL to end the
    // list.
    QTest::newRow("export") << kTextFilter
                            << QStringLiteral("Текстовый файл *.txt") + nul() +
                                   QStringLiteral("*.txt") + nul() + nul();
    // Without the closing bar the pair still converts, but the extra terminating NUL is missing.
    QTest::newRow("no closing bar")
        << QStringLiteral("A|*.a") << QStringLiteral("A") + nul() + QStringLiteral("*.a") + nul();
    // An empty filter gives a single NUL, not an empty string.
    QTest::newRow("empty") << QString() << nul();
}

void TestCommonDialog::filterToApi() {
    QFETCH(QString, filter);
    QFETCH(QString, api);
    QCOMPARE(clsCommonDialog::FilterToApi(filter), api);
}

void TestCommonDialog::filterToNameFilters_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("nameFilters");
    QTest::newRow("export") << kTextFilter
                            << QStringList{QStringLiteral("Текстовый файл *.txt (*.txt)")};
    // Semicolon-separated patterns become space-separated inside the parentheses that Qt name
    // filters use.
    QTest::newRow("several patterns")
        << kImageFilter
        << QStringList{QStringLiteral("Изображения *.jpg *.gif *.bmp (*.jpg *.gif *.bmp)")};
    // Spaces around a pattern, as in " *.* ", are trimmed, and a missing final bar does not lose
    // the last pair.
    QTest::newRow("two pairs, no closing bar")
        << QStringLiteral("Text|*.txt|All| *.* ")
        << QStringList{QStringLiteral("Text (*.txt)"), QStringLiteral("All (*.*)")};
    QTest::newRow("empty") << QString() << QStringList();
    // A trailing description with no pattern produces no entry; the complete pair before it is
    // kept.
    QTest::newRow("description without pattern dropped")
        << QStringLiteral("Text|*.txt|Lonely") << QStringList{QStringLiteral("Text (*.txt)")};
    // The first pair already has an empty pattern, so conversion stops there, never reaches the
    // All pair, and the result is empty.
    QTest::newRow("empty pattern ends the list")
        << QStringLiteral("Text||All|*.*|") << QStringList();
}

void TestCommonDialog::filterToNameFilters() {
    QFETCH(QString, filter);
    QFETCH(QStringList, nameFilters);
    QCOMPARE(clsCommonDialog::FilterToNameFilters(filter), nameFilters);
}

// Text is cut at its first NUL. Without a NUL it comes back unchanged, and a leading NUL gives an
// empty string.
void TestCommonDialog::trimAtNull_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("trimmed");
    QTest::newRow("no nul") << QStringLiteral("Курсив") << QStringLiteral("Курсив");
    QTest::newRow("padding") << QStringLiteral("/tmp/a.txt") + nul() + nul() + nul()
                             << QStringLiteral("/tmp/a.txt");
    QTest::newRow("first nul wins")
        << QStringLiteral("ab") + nul() + QStringLiteral("cd") + nul() << QStringLiteral("ab");
    QTest::newRow("leading nul") << nul() + QStringLiteral("x") << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TestCommonDialog::trimAtNull() {
    QFETCH(QString, text);
    QFETCH(QString, trimmed);
    QCOMPARE(clsCommonDialog::TrimAtNull(text), trimmed);
}

// The caller fixes the buffer size. Each character takes one byte, shorter text is padded with
// zero bytes and longer text is cut to fit. For example, "Arial" in 3 bytes becomes "Ari", and the
// six-letter Cyrillic word in 2 bytes keeps its first two letters.
void TestCommonDialog::strToBytes_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("latin padded") << 6 << QStringLiteral("Ab") << QByteArray("Ab\0\0\0\0", 6);
    QTest::newRow("cyrillic exact")
        << 5 << QStringLiteral("Шрифт") << QByteArray("\xD8\xF0\xE8\xF4\xF2", 5);
    QTest::newRow("cyrillic padded longer")
        << 8 << QStringLiteral("Ёж") << QByteArray("\xA8\xE6\0\0\0\0\0\0", 8);
    QTest::newRow("truncated") << 3 << QStringLiteral("Arial") << QByteArray("Ari");
    QTest::newRow("cyrillic truncated") << 2 << QStringLiteral("Привет") << QByteArray("\xCF\xF0");
    QTest::newRow("empty text") << 3 << QString() << QByteArray("\0\0\0", 3);
    // A zero-size buffer stays empty instead of growing to hold the text.
    QTest::newRow("empty buffer") << 0 << QStringLiteral("abc") << QByteArray();
}

void TestCommonDialog::strToBytes() {
    QFETCH(int, size);
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    // Stale content must be overwritten, not left behind the text.
    QByteArray buffer(size, 'Z');
    clsCommonDialog::StrToBytes(buffer, text);
    // The buffer keeps its size whatever the text length, so callers can rely on fixed-width
    // fields.
    QCOMPARE(buffer.size(), size);
    QCOMPARE(buffer, bytes);
}

void TestCommonDialog::bytesToStr() {
    // Eight bytes: a six-letter word followed by two zero bytes, the layout StrToBytes writes into
    // a larger buffer.
    const QByteArray bytes("\xCA\xF3\xF0\xF1\xE8\xE2\0\0", 8);
    const QString text = clsCommonDialog::BytesToStr(bytes);
    // Every byte becomes a character, the NULs too.
    QCOMPARE(text, QStringLiteral("Курсив") + nul() + nul());
    QCOMPARE(clsCommonDialog::TrimAtNull(text), QStringLiteral("Курсив"));

    // Round trip: StrToBytes fills 32 bytes, then BytesToStr and TrimAtNull give back the original
    // text with its space. This works for text that fits the buffer.
    QByteArray face(32, '\0');
    clsCommonDialog::StrToBytes(face, QStringLiteral("Таймс Кириллица"));
    QCOMPARE(clsCommonDialog::TrimAtNull(clsCommonDialog::BytesToStr(face)),
             QStringLiteral("Таймс Кириллица"));
}

// ---- file dialogs ----

void TestCommonDialog::fileDialogAsksWithProperties() {
    // No file answers are queued; only the contents of the two recorded requests are checked.
    TestEnv env;
    clsCommonDialog& d = CommonDialog();
    d.setDialogTitle(QStringLiteral("Добавление скриншота для записи Doom"));
    d.setFilter(kImageFilter);
    d.setInitDir(env.dir());
    d.setDefaultExt(QStringLiteral("jpg"));
    // A stored FileName is a result of the last dialog, never the next one's proposal.
    d.setFileName(QStringLiteral("/old/choice.jpg"));
    // Open and then Save, with unchanged properties, record two requests: the first with save
    // false, the second with save true.
    d.ShowOpen();
    d.ShowSave();

    QCOMPARE(env.dialogs.fileRequests.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const Dialogs::FileRequest& r = env.dialogs.fileRequests.at(i);
        QCOMPARE(r.save, i == 1);
        QCOMPARE(r.title, QStringLiteral("Добавление скриншота для записи Doom"));
        QCOMPARE(r.nameFilters,
                 QStringList{QStringLiteral("Изображения *.jpg *.gif *.bmp (*.jpg *.gif *.bmp)")});
        // A FilterIndex left at 0 asks for the first filter, which is index 0 in the request.
        QCOMPARE(r.filterIndex, 0);
        QCOMPARE(r.initialDir, env.dir());
        QVERIFY(r.fileName.isEmpty());
        QCOMPARE(r.defaultExt, QStringLiteral("jpg"));
    }
}

// The FilterIndex property is one-based, while the request's index is zero-based. Values outside 1
// to the filter count fall back to the first filter. With three filters, 3 gives 2, while 4 and -1
// both give 0.
void TestCommonDialog::filterIndexIsOneBased_data() {
    QTest::addColumn<int>("filterIndex");
    QTest::addColumn<int>("asked");
    QTest::newRow("0 means first") << 0 << 0;
    QTest::newRow("1 first") << 1 << 0;
    QTest::newRow("3 last") << 3 << 2;
    QTest::newRow("past the end") << 4 << 0;
    QTest::newRow("negative") << -1 << 0;
}

void TestCommonDialog::filterIndexIsOneBased() {
    QFETCH(int, filterIndex);
    QFETCH(int, asked);
    TestEnv env;
    clsCommonDialog& d = CommonDialog();
    d.setFilter(QStringLiteral("A|*.a|B|*.b|C|*.c|"));
    d.setFilterIndex(qint16(filterIndex));
    env.dialogs.files.push_back(env.path(QStringLiteral("x.c")));
    d.ShowOpen();
    QCOMPARE(env.dialogs.fileRequests.constFirst().filterIndex, asked);
    // The property keeps the value that was set, even when it was out of range and replaced in the
    // request.
    QCOMPARE(d.FilterIndex(), qint16(filterIndex));
}

void TestCommonDialog::chosenPathIsAccepted() {
    TestEnv env;
    clsCommonDialog& d = CommonDialog();
    d.setFilter(kTextFilter);
    // Action is set beforehand to show that a file dialog leaves it untouched.
    d.setAction(4);
    const QString chosen = env.path(QStringLiteral("Пасхалки/notes.txt"));
    env.dialogs.files.push_back(chosen);
    d.ShowSave();
    // Acceptance sets APIReturn to 1 and ExtendedError to 0. FileName holds the full chosen path,
    // here inside a Cyrillic-named subfolder, and FileTitle holds only its last component.
    QCOMPARE(d.APIReturn(), 1);
    QCOMPARE(d.ExtendedError(), 0);
    QCOMPARE(d.FileName(), chosen);
    QCOMPARE(d.FileTitle(), QStringLiteral("notes.txt"));
    // The file dialogs have no number of their own.
    QCOMPARE(d.Action(), qint16(4));
}

void TestCommonDialog::cancel_data() {
    QTest::addColumn<bool>("save");
    QTest::addColumn<bool>("cancelError");
    QTest::newRow("open, quiet") << false << false;
    QTest::newRow("save, quiet") << true << false;
    QTest::newRow("open, error") << false << true;
    QTest::newRow("save, error") << true << true;
}

void TestCommonDialog::cancel() {
    QFETCH(bool, save);
    QFETCH(bool, cancelError);
    TestEnv env;
    clsCommonDialog& d = CommonDialog();
    // Each row combines a dialog kind with the CancelError setting.
    d.setCancelError(cancelError);
    // A first, accepted choice; then the user cancels the next dialog.
    env.dialogs.files.push_back(QStringLiteral("/home/u/first.txt"));
    // A nullopt answer stands for the user cancelling that dialog.
    env.dialogs.files.push_back(std::nullopt);
    d.ShowOpen();
    QCOMPARE(d.APIReturn(), 1);

    bool raised = false;
    try {
        // Open and Save behave the same way on cancel.
        save ? d.ShowSave() : d.ShowOpen();
    } catch (const CommonDialogError& e) {
        raised = true;
        // With CancelError set, cancel throws CommonDialogError carrying this fixed number and the
        // description "Cancel Pressed".
        QCOMPARE(e.Number(), -2147219503);
        QCOMPARE(e.Description(), QStringLiteral("Cancel Pressed"));
    }
    // Without CancelError, cancel returns quietly; the state checks below apply in both cases.
    QCOMPARE(raised, cancelError);
    // APIReturn drops to 0 with no extended error. FileName and FileTitle keep the earlier
    // accepted choice instead of being cleared.
    QCOMPARE(d.APIReturn(), 0);
    QCOMPARE(d.ExtendedError(), 0);
    QCOMPARE(d.FileName(), QStringLiteral("/home/u/first.txt"));
    QCOMPARE(d.FileTitle(), QStringLiteral("first.txt"));
}

void TestCommonDialog::saveAfterOpenKeepsSettings() {
    TestEnv env;
    // The window outlives both dialogs, so the stored owner pointer stays valid throughout.
    QWidget mainWindow;
    {
        // Attaching a screenshot sets up the shared object...
        clsCommonDialog& d = CommonDialog();
        d.setDialogTitle(QStringLiteral("Добавление скриншота для записи Doom"));
        d.setFilter(kImageFilter);
        // The owner is a QWidget pointer held by the shared object between calls.
        d.setHWnd(&mainWindow);
        env.dialogs.files.push_back(env.path(QStringLiteral("doom.jpg")));
        d.ShowOpen();
    }
    // ...and a later save that sets nothing sees the same settings.
    clsCommonDialog& d = CommonDialog();
    // "list" has no extension and no DefaultExt is set, so FileName keeps it exactly as chosen.
    env.dialogs.files.push_back(env.path(QStringLiteral("list")));
    d.ShowSave();
    QCOMPARE(d.DialogTitle(), QStringLiteral("Добавление скриншота для записи Doom"));
    QCOMPARE(d.Filter(), kImageFilter);
    QCOMPARE(d.hWnd(), &mainWindow);

    QCOMPARE(env.dialogs.fileRequests.size(), 2);
    const Dialogs::FileRequest& open = env.dialogs.fileRequests.at(0);
    const Dialogs::FileRequest& save = env.dialogs.fileRequests.at(1);
    QVERIFY(!open.save);
    QVERIFY(save.save);
    QCOMPARE(save.title, open.title);
    QCOMPARE(save.nameFilters, open.nameFilters);
    // The save request gets the owner that was set before the open; data() gives the widget from
    // the recorded owner entry.
    QCOMPARE(env.dialogs.fileOwners.at(1).data(), &mainWindow);
    QCOMPARE(d.FileName(), env.path(QStringLiteral("list")));
}

void TestCommonDialog::maxFileSizeBoundsPath_data() {
    QTest::addColumn<int>("maxFileSize");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("accepted");
    // MaxFileSize bounds the length of an accepted path in characters, and 0 or a negative value
    // means 256. With the default, a 257-character path is refused: APIReturn is 0, ExtendedError
    // is kBufferTooSmall, and FileName stays "/before.txt".
    QTest::newRow("default holds 256") << 0 << 256 << true;
    QTest::newRow("default refuses 257") << 0 << 257 << false;
    QTest::newRow("negative means default") << -1 << 256 << true;
    QTest::newRow("10 holds 10") << 10 << 10 << true;
    QTest::newRow("10 refuses 11") << 10 << 11 << false;
    // A bound above the default lets longer paths through.
    QTest::newRow("1000 holds 600") << 1000 << 600 << true;
}

void TestCommonDialog::maxFileSizeBoundsPath() {
    QFETCH(int, maxFileSize);
    QFETCH(int, length);
    QFETCH(bool, accepted);
    TestEnv env;
    clsCommonDialog& d = CommonDialog();
    d.setMaxFileSize(maxFileSize);
    d.setFileName(QStringLiteral("/before.txt"));
    // The path is "/" plus (length - 5) letters plus ".txt"; for 256 that is 1 + 251 + 4
    // characters.
    const QString path =
        QLatin1Char('/') + QString(length - 5, QLatin1Char('a')) + QLatin1String(".txt");
    QCOMPARE(path.size(), length);
    env.dialogs.files.push_back(path);
    d.ShowOpen();
    QCOMPARE(d.APIReturn(), accepted ? 1 : 0);
    QCOMPARE(d.ExtendedError(), accepted ? 0 : clsCommonDialog::kBufferTooSmall);
    QCOMPARE(d.FileName(), accepted ? path : QStringLiteral("/before.txt"));

    // A path that does not fit is a failed dialog: with CancelError the caller hears of it.
    if (!accepted) {
        d.setCancelError(true);
        env.dialogs.files.push_back(path);
        // A refused path with CancelError set throws, and ExtendedError stays kBufferTooSmall,
        // whereas a user cancel leaves it at 0.
        QVERIFY_THROWS_EXCEPTION(CommonDialogError, d.ShowSave());
        QCOMPARE(d.ExtendedError(), clsCommonDialog::kBufferTooSmall);
    }
}

void TestCommonDialog::defaultExtAddedToBareName_data() {
    QTest::addColumn<QString>("defaultExt");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("fileName");
    // DefaultExt, with or without a leading dot, is appended to a name that has no extension.
    // "/d/notes" with ".txt" becomes "/d/notes.txt", not "/d/notes..txt". A name's own extension
    // is kept, and an empty DefaultExt adds nothing.
    QTest::newRow("bare name") << "txt"
                               << "/d/notes"
                               << "/d/notes.txt";
    QTest::newRow("dotted ext") << ".txt"
                                << "/d/notes"
                                << "/d/notes.txt";
    QTest::newRow("own extension kept") << "txt"
                                        << "/d/notes.md"
                                        << "/d/notes.md";
    QTest::newRow("no default") << ""
                                << "/d/notes"
                                << "/d/notes";
}

void TestCommonDialog::defaultExtAddedToBareName() {
    QFETCH(QString, defaultExt);
    QFETCH(QString, typed);
    QFETCH(QString, fileName);
    TestEnv env;
    clsCommonDialog& d = CommonDialog();
    d.setDefaultExt(defaultExt);
    env.dialogs.files.push_back(typed);
    d.ShowSave();
    QCOMPARE(d.FileName(), fileName);
}

void TestCommonDialog::overwriteQuestionOnlyWhenFlagged_data() {
    QTest::addColumn<bool>("save");
    QTest::addColumn<int>("flags");
    QTest::addColumn<bool>("confirm");
    // Only the row whose flags include 0x2 asks for overwrite confirmation; 0x1004 lacks that bit
    // and does not.
    QTest::newRow("save, no flags") << true << 0 << false;
    QTest::newRow("save, other flags") << true << 0x1004 << false;
    QTest::newRow("save, overwrite prompt") << true << 0x2 << true;
    QTest::newRow("open, no flags") << false << 0 << false;
}

void TestCommonDialog::overwriteQuestionOnlyWhenFlagged() {
    QFETCH(bool, save);
    QFETCH(int, flags);
    QFETCH(bool, confirm);
    TestEnv env;
    clsCommonDialog& d = CommonDialog();
    d.setFilter(kTextFilter);
    d.setFlags(flags);
    // No answer is queued, since only the recorded request matters here.
    save ? d.ShowSave() : d.ShowOpen();
    QCOMPARE(env.dialogs.fileRequests.size(), 1);
    const Dialogs::FileRequest& request = env.dialogs.fileRequests.constFirst();
    QCOMPARE(request.confirmOverwrite, confirm);

    // Qt's dialog, set up for that request without being shown.
    QFileDialog dialog;
    // prepareFileDialog sets up a QFileDialog from the request without showing it. In every row
    // the accept mode follows save, DontConfirmOverwrite is the inverse of confirmOverwrite, the
    // dialog is non-native, and the name filters are copied over.
    Dialogs::prepareFileDialog(dialog, request);
    QCOMPARE(dialog.acceptMode(), save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    QCOMPARE(dialog.testOption(QFileDialog::DontConfirmOverwrite), !confirm);
    QVERIFY(dialog.testOption(QFileDialog::DontUseNativeDialog));
    QCOMPARE(dialog.nameFilters(), QStringList{QStringLiteral("Текстовый файл *.txt (*.txt)")});
}

void TestCommonDialog::fileDialogSpeaksRussian() {
    // What start-up sets for the whole process, put back afterwards.
    const QtTranslationsRestore restore{QLocale()};
    if (!LoadQtTranslations())
        QSKIP("Qt's Russian translations are not installed");
    TestEnv env;
    // One folder and one twelve-byte file give exactly two rows, and a size of "1 КБ" to check.
    QVERIFY(QDir(env.dir()).mkpath(QStringLiteral("Папка")));
    QFile file(env.path(QStringLiteral("список.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("twelve bytes");
    file.close();

    QFileDialog dialog(nullptr, QStringLiteral("Сохранить"), env.dir());
    Dialogs::FileRequest save;
    save.save = true;
    save.nameFilters = QStringList{QStringLiteral("Все файлы (*)")};
    Dialogs::prepareFileDialog(dialog, save);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // "treeView" and "sidebar" are the object names of those children inside Qt's non-native file
    // dialog.
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    QVERIFY(view);
    QAbstractItemModel* model = view->model();
    const QModelIndex root = view->rootIndex();
    // The model lists the directory asynchronously, so QTRY_COMPARE polls until both entries have
    // appeared.
    QTRY_COMPARE(model->rowCount(root), 2);
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    // No column header may contain a Latin letter; a header left in English fails, and the header
    // itself is printed.
    for (int col = 0; col < model->columnCount(root); ++col) {
        const QString header = model->headerData(col, Qt::Horizontal).toString();
        QVERIFY2(!header.contains(latin), qPrintable(header));
    }
    // The test does not assume an order for folder and file: the folder row is found by its name,
    // and the file is the other row (1 - folder row).
    const QModelIndex folder = model->index(0, 0, root).data() == QStringLiteral("Папка")
                                   ? model->index(0, 0, root)
                                   : model->index(1, 0, root);
    const QModelIndex text = model->index(1 - folder.row(), 0, root);
    QCOMPARE(text.data().toString(), QStringLiteral("список.txt"));
    // Column 1 is the size, column 2 the type and column 3 the date. A folder shows no size, and
    // its type reads "Папка".
    QCOMPARE(text.siblingAtColumn(1).data().toString(), QStringLiteral("1 КБ"));
    QCOMPARE(folder.siblingAtColumn(1).data().toString(), QString());
    QCOMPARE(folder.siblingAtColumn(2).data().toString(), QStringLiteral("Папка"));
    // The date must equal the Russian short format of the file's modification time, independent of
    // the system locale, and must contain no Latin letters.
    const QString date = text.siblingAtColumn(3).data().toString();
    QCOMPARE(date, QLocale(QLocale::Russian, QLocale::Russia)
                       .toString(QFileInfo(file).lastModified(), QLocale::ShortFormat));
    QVERIFY2(!date.contains(latin), qPrintable(date));

    // Every place of the side bar whole ("Компьютер", the home folder).
    auto* sidebar = dialog.findChild<QListView*>(QStringLiteral("sidebar"));
    QVERIFY(sidebar);
    QVERIFY(sidebar->model()->rowCount() > 0);
    // Each place's preferred width must fit the viewport so that no name is cut off. A failure
    // message gives the name and both widths.
    for (int row = 0; row < sidebar->model()->rowCount(); ++row) {
        const QModelIndex place = sidebar->model()->index(row, 0);
        QVERIFY2(sidebar->sizeHintForIndex(place).width() <= sidebar->viewport()->width(),
                 qPrintable(QStringLiteral("%1: %2 px in %3")
                                .arg(place.data().toString())
                                .arg(sidebar->sizeHintForIndex(place).width())
                                .arg(sidebar->viewport()->width())));
    }
}

void TestCommonDialog::destroyedOwnerIsForgotten() {
    TestEnv env;
    clsCommonDialog& d = CommonDialog();
    {
        // The window is destroyed at the end of this block, while the shared object still refers
        // to it.
        QWidget window;
        d.setHWnd(&window);
    }
    // The shared object outlives windows; a closed owner must not be handed to a dialog.
    QVERIFY(d.hWnd() == nullptr);
    d.ShowOpen();
    // The request records a null owner instead of the destroyed window.
    QVERIFY(env.dialogs.fileOwners.constFirst().isNull());
}

// ---- the other dialogs ----

void TestCommonDialog::showColor() {
    TestEnv env;
    clsCommonDialog& d = CommonDialog();
    // The color is stored as an integer with red in the low byte. The chosen QColor(0x11, 0x22,
    // 0x33) reads back as 0x332211.
    d.setColor(0x123456);
    env.dialogs.colors.push_back(QColor(0x11, 0x22, 0x33));
    // The second answer cancels the next color dialog.
    env.dialogs.colors.push_back(std::nullopt);
    d.ShowColor();
    // ShowColor sets Action to kActionColor.
    QCOMPARE(d.Action(), clsCommonDialog::kActionColor);
    QCOMPARE(d.APIReturn(), 1);
    // Red in the low byte.
    QCOMPARE(d.Color(), 0x332211);

    d.setCancelError(true);
    // Cancel with CancelError throws. APIReturn becomes 0, Color keeps the last choice, and both
    // dialogs are counted in colorRequests.
    QVERIFY_THROWS_EXCEPTION(CommonDialogError, d.ShowColor());
    QCOMPARE(d.APIReturn(), 0);
    QCOMPARE(d.Color(), 0x332211);
    QCOMPARE(env.dialogs.colorRequests, 2);
}

void TestCommonDialog::showFont() {
    TestEnv env;
    clsCommonDialog& d = CommonDialog();
    d.setFontName(QStringLiteral("Sans"));
    d.setFontSize(10);
    d.setFontBold(true);
    // Flags go in as 0x1 and read 0x41 after an accepted font, so ShowFont adds 0x40.
    d.setFlags(0x1);

    // Bold was set beforehand but the chosen font is not bold, so FontBold becomes false: every
    // style property is taken from the chosen font.
    QFont chosen(QStringLiteral("Serif"));
    chosen.setPointSizeF(13.6);
    chosen.setItalic(true);
    chosen.setUnderline(true);
    chosen.setStrikeOut(true);
    env.dialogs.fonts.push_back(chosen);
    d.ShowFont();
    QCOMPARE(d.Action(), clsCommonDialog::kActionFont);
    QCOMPARE(d.APIReturn(), 1);
    QCOMPARE(d.Flags(), 0x41);
    QCOMPARE(d.FontName(), QStringLiteral("Serif"));
    // A 13.6-point font is stored as 14, rounded to the nearest whole point.
    QCOMPARE(d.FontSize(), 14);
    QCOMPARE(d.FontBold(), false);
    QCOMPARE(d.FontItalic(), true);
    QCOMPARE(d.FontUnderline(), true);
    QCOMPARE(d.FontStrikethru(), true);

    // Cancel leaves the font as it was.
    d.ShowFont();
    QCOMPARE(d.APIReturn(), 0);
    QCOMPARE(d.FontName(), QStringLiteral("Serif"));
    QCOMPARE(d.FontItalic(), true);
}

void TestCommonDialog::showPrinter() {
    TestEnv env;
    clsCommonDialog& d = CommonDialog();
    d.setCopies(1);
    d.setFromPage(2);
    d.setToPage(5);
    // The queued 3 is the chosen number of copies; FromPage and ToPage set before the dialog are
    // kept.
    env.dialogs.prints.push_back(3);
    d.ShowPrinter();
    QCOMPARE(d.Action(), clsCommonDialog::kActionPrinter);
    QCOMPARE(d.APIReturn(), 1);
    QCOMPARE(d.Copies(), 3);
    QCOMPARE(d.FromPage(), 2);
    QCOMPARE(d.ToPage(), 5);

    // Nothing is queued, so the dialog cancels: APIReturn is 0 and Copies keeps 3.
    d.ShowPrinter();
    QCOMPARE(d.APIReturn(), 0);
    QCOMPARE(d.Copies(), 3);
}

void TestCommonDialog::showHelp_data() {
    QTest::addColumn<QString>("helpFile");
    QTest::addColumn<int>("command");
    QTest::addColumn<bool>("launcherWorks");
    QTest::addColumn<QStringList>("opened");
    QTest::addColumn<int>("apiReturn");
    QTest::addColumn<int>("extendedError");
    const QString file = QStringLiteral("/opt/v/Справка.chm");
    // Commands 3 and 1 open the help file through the launcher, and 2 opens nothing yet succeeds.
    // A failing launcher or an empty HelpFile gives APIReturn 0 and ExtendedError 2; with no file,
    // nothing is opened.
    QTest::newRow("contents") << file << 3 << true << QStringList{file} << 1 << 0;
    QTest::newRow("context") << file << 1 << true << QStringList{file} << 1 << 0;
    QTest::newRow("no handler") << file << 3 << false << QStringList{file} << 0 << 2;
    QTest::newRow("no file") << QString() << 3 << true << QStringList() << 0 << 2;
    QTest::newRow("quit opens nothing") << file << 2 << true << QStringList() << 1 << 0;
}

void TestCommonDialog::showHelp() {
    QFETCH(QString, helpFile);
    QFETCH(int, command);
    QFETCH(bool, launcherWorks);
    QFETCH(QStringList, opened);
    QFETCH(int, apiReturn);
    QFETCH(int, extendedError);
    TestEnv env;
    // The launcher's result decides whether opening the help file succeeds.
    env.launcher.result = launcherWorks;
    clsCommonDialog& d = CommonDialog();
    d.setHelpFile(helpFile);
    d.setHelpCommand(command);
    d.setHelpContext(QStringLiteral("12"));
    // No cancel error from help, whatever CancelError says.
    d.setCancelError(true);
    d.ShowHelp();
    QCOMPARE(d.Action(), clsCommonDialog::kActionHelp);
    QCOMPARE(env.launcher.opened, opened);
    QCOMPARE(d.APIReturn(), apiReturn);
    QCOMPARE(d.ExtendedError(), extendedError);
}

// HelpKey and HelpContext share one stored value, so setting either one shows through the other.
void TestCommonDialog::helpKeyAndContextAreOneValue() {
    clsCommonDialog& d = CommonDialog();
    d.setHelpKey(QStringLiteral("поиск"));
    QCOMPARE(d.HelpContext(), QStringLiteral("поиск"));
    d.setHelpContext(QStringLiteral("42"));
    QCOMPARE(d.HelpKey(), QStringLiteral("42"));
}

// QTEST_MAIN builds the application object and runs every slot. The .moc include supplies the
// Q_OBJECT code for a class defined in this .cpp file.
QTEST_MAIN(TestCommonDialog)
#include "test_common_dialog.moc"
