// Every text the windows show fits its box: each fixed label of each window, measured with
// the font it is drawn in against what its box (and the controls around it) leave visible,
// with the longest texts the program puts there. Also the lines of the message boxes, and one
// rule for names too long for the main list.

#include "app/Startup.h"
#include "base/catalogue/CatalogueStore.h"
#include "base/catalogue/CategoryListModel.h"
#include "base/platform/AppPath.h"
#include "base/platform/GlobalMain.h"
#include "gui/entries/frmAddNewField.h"
#include "gui/entries/frmEditItem.h"
#include "gui/main/frmMain.h"
#include "gui/screenshots/frmScreen.h"
#include "gui/screenshots/frmSelectScreenShot.h"
#include "gui/search/frmFind.h"
#include "gui/toolkit/Dialogs.h"
#include "gui/toolkit/VistaButton.h"
#include "gui/update/frmUpdate.h"
#include "gui/windows/Activation.h"
#include "gui/windows/Form1.h"
#include "gui/windows/frmLogo.h"
#include "gui/windows/frmOptions.h"
#include "support/TestEnv.h"
#include "support/Windows.h"

#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolTip>
#include <QtTest>

#include <sqlite3.h>

namespace {

// What of a label's contents its parents leave on screen, in the label's coordinates.
QRect visibleBox(const QLabel* label) {
    QRect box = label->contentsRect();
    const int m = label->margin();
    box.adjust(m, m, -m, -m);
    const QWidget* child = label;
    for (const QWidget* p = label->parentWidget(); p && !child->isWindow();
         child = p, p = p->parentWidget())
        box &= QRect(label->mapFrom(p, QPoint(0, 0)), p->size());
    return box;
}

// Why a label does not show its whole text, or an empty string when it does.
QString cutText(const QLabel* label) {
    const QString text = label->text();
    const QRect box = visibleBox(label);
    const QFontMetrics fm(label->font());
    QSize needed;
    if (label->wordWrap())
        needed = fm.boundingRect(QRect(0, 0, box.width(), 100000),
                                 int(label->alignment()) | Qt::TextWordWrap, text)
                     .size();
    else
        needed = fm.size(Qt::TextShowMnemonic, text);
    if (needed.width() <= box.width() && needed.height() <= box.height())
        return QString();
    const QWidget* window = label->window();
    QString where = window->objectName();
    for (const QWidget* w = label; w != window; w = w->parentWidget())
        if (!w->objectName().isEmpty() && w != label)
            where += QLatin1Char('.') + w->objectName();
    return QStringLiteral("%1.%2 \"%3\" (%4, %5 px) needs %6 x %7, shows %8 x %9")
        .arg(where, label->objectName(), text, QFontInfo(label->font()).family())
        .arg(QFontInfo(label->font()).pixelSize())
        .arg(needed.width())
        .arg(needed.height())
        .arg(box.width())
        .arg(box.height());
}

// Every text label of a window that cuts its text.
QStringList cutLabels(const QWidget* window) {
    QStringList cut;
    for (const QLabel* label : window->findChildren<QLabel*>()) {
        if (label->text().isEmpty())
            continue;
        const QString why = cutText(label);
        if (!why.isEmpty())
            cut << why;
    }
    return cut;
}

// Many rows at once, as other tools write them.
void bulkInsert(const QString& table, int count, const QString& namePrefix) {
    sqlite3* db = nullptr;
    QVERIFY(sqlite3_open(AppPath::file(QStringLiteral("Vantrelic.dat")).toUtf8().constData(),
                         &db) == SQLITE_OK);
    const QString sql = QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 "
                                       "FROM n WHERE x < %1) INSERT INTO %2 (Name, Ref) SELECT "
                                       "'%3' || x, 'Текст' FROM n")
                            .arg(count)
                            .arg(table, namePrefix);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error);
    const QString message = QString::fromUtf8(error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
    QVERIFY2(rc == SQLITE_OK, qPrintable(message));
}

} // namespace

#define SHOWS_WHOLE_TEXTS(window)                                                                  \
    do {                                                                                           \
        const QStringList cut = cutLabels(window);                                                 \
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));                          \
    } while (false)

class TestTextFit : public QObject {
    Q_OBJECT

private slots:
    void everyLabelShowsItsWholeText();
    void messageBoxLinesAreTheTextsOwn_data();
    void messageBoxLinesAreTheTextsOwn();
    void messageBoxWrapsWholeText_data();
    void messageBoxWrapsWholeText();
    void messageBoxPlacement_data();
    void messageBoxPlacement();
    void longNamesInTheList();
};

void TestTextFit::everyLabelShowsItsWholeText() {
    TestEnv env;
    WindowsCleanup cleanup;
    // The longest texts: a five-digit run count, a six-digit entry count.
    env.writeAnsi(QStringLiteral("Options.ini"), QStringLiteral("[Main]\nRunCount=99999\n"));
    CreateCatalogue(AppPath::file(QStringLiteral("Vantrelic.dat")));
    bulkInsert(QStringLiteral("Programs"), 99999, QStringLiteral("Запись "));
    {
        CatalogueHandle db = OpenCatalogue(AppPath::file(QStringLiteral("Vantrelic.dat")));
        AppendEntry(db, QStringLiteral("Programs"), QStringLiteral("Google Earth"),
                    QStringLiteral("Текст"));
        AppendEntry(db, QStringLiteral("Programs"), QStringLiteral("Windows 7"),
                    QStringLiteral("Текст"));
    }
    frmMain w;
    w.Form_Load();
    w.show();
    QCOMPARE(w.lblCount->text(), QStringLiteral("Количество записей: 100001"));
    QCOMPARE(w.Label1->text(), QStringLiteral("Программа запущена 99999й раз"));
    SHOWS_WHOLE_TEXTS(&w);

    auto select = [&w](const QString& name) {
        w.selectRow(int(w.listModel->names().indexOf(name)));
        QCOMPARE(w.selectedName(), name);
    };
    select(QStringLiteral("Google Earth"));
    QCOMPARE(w.lblCount->text(), QStringLiteral("Секреты Google Earth"));
    SHOWS_WHOLE_TEXTS(&w);
    select(QStringLiteral("Windows 7"));
    QCOMPARE(w.lblCount->text(), QStringLiteral("Windows 7 superbar"));
    SHOWS_WHOLE_TEXTS(&w);

    // The add window, and the count it writes.
    w.cmdAddItem_Click();
    auto* add = lastModal<frmAddNewField>(env);
    QVERIFY(add);
    SHOWS_WHOLE_TEXTS(add);
    add->Text1->setText(QStringLiteral("Новая"));
    add->txtText->setPlainText(QStringLiteral("Текст"));
    add->cmdAdd_Click();
    QCOMPARE(w.lblCount->text(), QStringLiteral("Количество: 100002"));
    SHOWS_WHOLE_TEXTS(&w);
    add->close();

    // The edit window.
    select(QStringLiteral("Google Earth"));
    w.mnuEditItem_Click();
    auto* edit = lastModal<frmEditItem>(env);
    QVERIFY(edit);
    SHOWS_WHOLE_TEXTS(edit);
    edit->close();

    // The screenshot manager and the viewer.
    QImage picture(10, 10, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QDir().mkpath(env.path(QStringLiteral("ScreenShots")));
    QVERIFY(picture.save(env.path(QStringLiteral("ScreenShots/Google Earth.bmp"))));
    QVERIFY(picture.save(env.path(QStringLiteral("ScreenShots/Google Earth_2.bmp"))));
    select(QStringLiteral("Google Earth"));
    w.cmdViewScreen_Click();
    auto* manager = lastModal<frmSelectScreenShot>(env);
    QVERIFY(manager);
    SHOWS_WHOLE_TEXTS(manager);
    manager->File1->setCurrentRow(0);
    manager->VistaButton1_Click();
    auto* viewer = lastModal<frmScreen>(env);
    QVERIFY(viewer);
    SHOWS_WHOLE_TEXTS(viewer);
    viewer->close();
    manager->close();

    // The update and options windows, and the two small tools. (The about window places
    // its captions by hand, some cut on purpose.)
    w.cmdUpdate_Click();
    auto* update = lastModal<frmUpdate>(env);
    QVERIFY(update);
    SHOWS_WHOLE_TEXTS(update);
    update->close();
    w.cmdConfig_Click();
    auto* options = lastModal<frmOptions>(env);
    QVERIFY(options);
    SHOWS_WHOLE_TEXTS(options);
    options->close();
    Form1* tool = Form1::showFor(&w);
    SHOWS_WHOLE_TEXTS(tool);
    tool->close();
    Activation* activation = Activation::showFor(&w);
    SHOWS_WHOLE_TEXTS(activation);
    activation->close();

    frmLogo logo;
    SHOWS_WHOLE_TEXTS(&logo);

    // The search window, with the longest line its count label shows.
    frmFind* find = frmFind::showFor(&w, w.searchIndex());
    find->lblCount->setText(QStringLiteral("Индексирую: Операционные системы, 100 %"));
    SHOWS_WHOLE_TEXTS(find);
    find->close();
}

void TestTextFit::messageBoxLinesAreTheTextsOwn_data() {
    QTest::addColumn<QString>("text"); // empty: the first-start warning, as start-up words it
    QTest::addColumn<int>("lines");
    QTest::newRow("first-start warning") << QString() << 2;
    QTest::newRow("LF") << QStringLiteral("Не удалось сохранить файл!\n/home/пользователь/"
                                          "Документы/Пасхалки/очень/длинный/путь/список.txt.txt")
                        << 2;
    QTest::newRow("markup is text") << QStringLiteral("удалить запись <b>Doom</b> ?") << 1;
}

void TestTextFit::messageBoxLinesAreTheTextsOwn() {
    QFETCH(QString, text);
    QFETCH(int, lines);
    TestEnv env;
    WindowsCleanup cleanup;
    if (text.isEmpty()) {
        env.writeAnsi(QStringLiteral("Options.ini"), QStringLiteral("[Main]\nSplashScreen=0\n"));
        GlobalMain::Main();
        QCOMPARE(env.dialogs.messages.size(), 1);
        text = env.dialogs.messages.first().text;
    }
    Dialogs::MessageBox box;
    box.text = text;
    box.title = QStringLiteral("Vantrelic");
    box.icon = Dialogs::Icon::Exclamation;
    const std::unique_ptr<QMessageBox> mb = Dialogs::makeMessageBox(nullptr, box);
    mb->show(); // not exec(): nothing waits on it
    QVERIFY(QTest::qWaitForWindowExposed(mb.get()));
    auto* label = mb->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    QVERIFY(label);

    // Shown as written, each line of the text on one line of the box.
    QCOMPARE(label->text(), text);
    QCOMPARE(label->textFormat(), Qt::PlainText);
    const QFontMetrics fm(label->font());
    const QRect shown = label->contentsRect();
    QVERIFY2(shown.height() < (lines + 1) * fm.lineSpacing() - fm.leading(),
             qPrintable(QStringLiteral("%1 px high for %2 lines of %3 px")
                            .arg(shown.height())
                            .arg(lines)
                            .arg(fm.lineSpacing())));
    QVERIFY(shown.height() >= lines * fm.height());
    QVERIFY(mb->frameGeometry().width() <= mb->screen()->availableGeometry().width());
}

namespace {

// The reason SQLite gives, grown to 200 characters as longer reasons are.
QString sqliteReason() {
    QString reason = QStringLiteral("attempt to write a readonly database");
    while (reason.size() < 200)
        reason += QStringLiteral(" (attempt to write a readonly database)");
    return reason.left(200);
}

constexpr char kScreenChild[] = "VANTRELIC_TEXT_FIT_SCREEN";

} // namespace

void TestTextFit::messageBoxWrapsWholeText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("screenWidth"); // 0: the screen the run has
    const QString reason =
        QStringLiteral("Не удалось сохранить запись в папку (") + sqliteReason() + QLatin1Char(')');
    const QString path =
        QStringLiteral("Не удалось сохранить файл!\r/home/") + QString(300, QLatin1Char('x'));
    QTest::newRow("SQLite reason") << reason << 0;
    QTest::newRow("SQLite reason, wide screen") << reason << 1920;
    QTest::newRow("SQLite reason, very wide screen") << reason << 3840;
    QTest::newRow("path without blanks") << path << 0;
    QTest::newRow("path without blanks, wide screen") << path << 1920;
    QTest::newRow("two long lines, wide screen")
        << reason + QStringLiteral("\r\n") + reason.toUpper() << 1920;
}

void TestTextFit::messageBoxWrapsWholeText() {
    QFETCH(QString, text);
    QFETCH(int, screenWidth);
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screenWidth != 0 && screen->geometry().width() != screenWidth) {
        // The same row again in a run of its own, on a screen of that width.
        QVERIFY2(qEnvironmentVariableIsEmpty(kScreenChild), "the screen was not set up");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile config(dir.filePath(QStringLiteral("screen.json")));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write(QStringLiteral("{\"screens\": [{\"name\": \"wide\", \"x\": 0, \"y\": 0, "
                                    "\"width\": %1, \"height\": 1080, \"logicalDpi\": 96, "
                                    "\"logicalBaseDpi\": 96, \"dpr\": 1}]}")
                         .arg(screenWidth)
                         .toUtf8());
        config.close();
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kScreenChild), QStringLiteral("1"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"),
                   QStringLiteral("offscreen:configfile=") + config.fileName());
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("messageBoxWrapsWholeText:") +
                     QString::fromUtf8(QTest::currentDataTag())});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitCode(), 0);
        return;
    }
    TestEnv env;
    WindowsCleanup cleanup;
    Dialogs::MessageBox box;
    box.text = text;
    box.title = QStringLiteral("Vantrelic");
    box.icon = Dialogs::Icon::Critical;
    const std::unique_ptr<QMessageBox> mb = Dialogs::makeMessageBox(nullptr, box);
    mb->show();
    QVERIFY(QTest::qWaitForWindowExposed(mb.get()));
    auto* label = mb->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    QVERIFY(label);

    // Every word there, in its order; only the line breaks may differ.
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QCOMPARE(label->text().remove(blanks), QString(text).remove(blanks));
    // Inside the box, and all of it on show.
    const QRect inBox(label->mapTo(mb.get(), QPoint(0, 0)), label->size());
    QVERIFY2(mb->rect().contains(inBox),
             qPrintable(QStringLiteral("label %1 px wide at %2 in a box %3 px wide")
                            .arg(inBox.width())
                            .arg(inBox.x())
                            .arg(mb->width())));
    const QString cut = cutText(label);
    QVERIFY2(cut.isEmpty(), qPrintable(cut));
    const QFontMetrics fm(label->font());
    for (const QString& line :
         label->text().split(QRegularExpression(QStringLiteral("\\r\\n|\\r|\\n"))))
        QVERIFY2(fm.horizontalAdvance(line) <= label->contentsRect().width(), qPrintable(line));
    QVERIFY(mb->frameGeometry().width() <= screen->availableGeometry().width());
}

void TestTextFit::messageBoxPlacement_data() {
    QTest::addColumn<QString>("owner");  // none, hidden or shown
    QTest::addColumn<bool>("overOwner"); // else in the middle of the screen
    QTest::newRow("no owner") << "none" << false;
    // A window still loading: it lies at the screen's corner, unseen.
    QTest::newRow("owner not yet shown") << "hidden" << false;
    QTest::newRow("owner on screen") << "shown" << true;
}

void TestTextFit::messageBoxPlacement() {
    QFETCH(QString, owner);
    QFETCH(bool, overOwner);
    TestEnv env;
    WindowsCleanup cleanup;
    QWidget window;
    window.setGeometry(200, 100, 400, 200);
    if (owner == QLatin1String("shown")) {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    Dialogs::MessageBox box;
    box.text = QStringLiteral("Language not found! Пожалуйста, переустановите программу.");
    box.title = QStringLiteral("Vantrelic");
    box.icon = Dialogs::Icon::Critical;
    const std::unique_ptr<QMessageBox> mb =
        Dialogs::makeMessageBox(owner == QLatin1String("none") ? nullptr : &window, box);
    mb->show();
    QVERIFY(QTest::qWaitForWindowExposed(mb.get()));
    const QPoint centre = mb->frameGeometry().center();
    const QPoint expected =
        overOwner ? window.frameGeometry().center() : mb->screen()->availableGeometry().center();
    // A pixel or two either way, as frames and halves round.
    QVERIFY2(qAbs(centre.x() - expected.x()) <= 3 && qAbs(centre.y() - expected.y()) <= 3,
             qPrintable(QStringLiteral("centre (%1, %2), expected (%3, %4)")
                            .arg(centre.x())
                            .arg(centre.y())
                            .arg(expected.x())
                            .arg(expected.y())));
}

void TestTextFit::longNamesInTheList() {
    TestEnv env;
    WindowsCleanup cleanup;
    const QString longName = QStringLiteral("Шифровальщик Штирлица: Широкая Шахматная Шарада");
    const QString wider = QStringLiteral("ЖЖЖЖЖЖЖЖЖЖ ЖЖЖЖЖЖЖЖЖЖ ЖЖЖЖЖЖЖЖЖЖ ЖЖЖЖЖЖЖЖЖЖ");
    CreateCatalogue(AppPath::file(QStringLiteral("Vantrelic.dat")));
    {
        // "Программы": enough rows for a vertical scroll bar, the long name sorted last.
        // "Игры": two rows, no vertical scroll bar.
        CatalogueHandle db = OpenCatalogue(AppPath::file(QStringLiteral("Vantrelic.dat")));
        AppendEntry(db, QStringLiteral("Programs"), longName, QStringLiteral("Текст"));
        for (int i = 0; i < 60; ++i)
            AppendEntry(db, QStringLiteral("Programs"), QStringLiteral("Запись %1").arg(i),
                        QStringLiteral("Текст"));
        AppendEntry(db, QStringLiteral("Games"), longName, QStringLiteral("Текст"));
        AppendEntry(db, QStringLiteral("Games"), QStringLiteral("Ад"), QStringLiteral("Текст"));
    }
    frmMain w;
    w.Form_Load();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QListView* list = w.List1;

    // Every row as wide as the list, so that a name too long is cut with "…" at the list's
    // edge, and no sideways scrolling, whichever name comes last.
    auto sameRule = [&](const char* when) {
        QCoreApplication::processEvents();
        QTRY_COMPARE(list->horizontalScrollBar()->maximum(), 0);
        QVERIFY2(!list->horizontalScrollBar()->isVisible(), when);
        QCOMPARE(list->textElideMode(), Qt::ElideRight);
        for (int row = 0; row < w.listModel->count(); ++row) {
            const QRect r = list->visualRect(w.listModel->index(row));
            if (!r.intersects(list->viewport()->rect()))
                continue;
            QVERIFY2(r.left() == 0 && r.width() == list->viewport()->width(),
                     qPrintable(QStringLiteral("%1: row %2 is %3 px wide in a list of %4")
                                    .arg(QLatin1String(when))
                                    .arg(row)
                                    .arg(r.width())
                                    .arg(list->viewport()->width())));
        }
    };
    sameRule("after a load");
    if (QTest::currentTestFailed())
        return;
    QVERIFY(list->verticalScrollBar()->isVisible());

    // The whole name as a tool tip over a row that cuts it, and none over one that does not.
    auto tipOver = [&](const QString& name) {
        QToolTip::hideText();
        if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }))
            return QStringLiteral("(an earlier tip stayed)");
        const QModelIndex index = w.listModel->index(int(w.listModel->names().indexOf(name)));
        list->scrollTo(index);
        const QPoint at = list->visualRect(index).center();
        QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    QCOMPARE(tipOver(longName), longName);
    QCOMPARE(tipOver(QStringLiteral("Запись 1")), QString());

    // An addition puts an even wider name last.
    w.cmdAddItem_Click();
    auto* add = lastModal<frmAddNewField>(env);
    QVERIFY(add);
    add->Text1->setText(wider);
    add->txtText->setPlainText(QStringLiteral("Текст"));
    add->cmdAdd_Click();
    add->close();
    QCOMPARE(w.listModel->name(w.listModel->count() - 1), wider);
    sameRule("after an addition");
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(tipOver(wider), wider);

    // A short list: the vertical scroll bar goes and the rows widen with the list.
    w.Combo1->setFocus();
    for (int i = 0; i < 4; ++i) // up from "Программы" to "Игры"
        QTest::keyClick(w.Combo1, Qt::Key_Up);
    QCOMPARE(w.Combo1->currentText(), QStringLiteral("Игры"));
    QCOMPARE(w.listModel->count(), 2);
    QTRY_VERIFY(!list->verticalScrollBar()->isVisible());
    sameRule("after a load without a vertical scroll bar");
    if (QTest::currentTestFailed())
        return;
}

QTEST_MAIN(TestTextFit)
#include "test_text_fit.moc"
