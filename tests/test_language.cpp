// The alternative interface language: the checks of "Lang" and their repairs, the texts every
// window of the language table takes from Language.ini, and the rules of the main window.

#include "base/platform/GlobalMain.h"
#include "base/settings/INI.h"
#include "base/settings/Language.h"
#include "gui/main/frmMain.h"
#include "gui/screenshots/frmScreen.h"
#include "gui/screenshots/frmSelectScreenShot.h"
#include "gui/search/frmFind.h"
#include "gui/toolkit/ClassicControls.h"
#include "gui/toolkit/VistaButton.h"
#include "gui/windows/Form1.h"
#include "gui/windows/frmOptions.h"
#include "support/MainWindowFixture.h"
#include "support/TestEnv.h"
#include "support/Windows.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QMap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>

#include <functional>

namespace {

// The sample file of the repository, as it ships.
QByteArray sampleBytes() {
    QFile f(QFINDTESTDATA("../data/Language.ini"));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("no sample Language.ini");
    return f.readAll();
}

// The sample's texts by key, read straight from its Windows-1251 lines rather than through
// the settings store, so the store cannot agree with itself.
QMap<QString, QString> sampleTexts() {
    QMap<QString, QString> texts;
    const QStringList lines = fromAnsi(sampleBytes()).split(QStringLiteral("\r\n"));
    for (const QString& line : lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0)
            texts.insert(line.left(eq), line.mid(eq + 1));
    }
    return texts;
}

QString sample(const QString& key) {
    return sampleTexts().value(key);
}

void useSample(const TestEnv& env) {
    env.writeBytes(QStringLiteral("Language.ini"), sampleBytes());
}

void chooseLanguage(const TestEnv& env, const QString& lang) {
    env.writeAnsi(QStringLiteral("Options.ini"), QStringLiteral("[Main]\nLang=") + lang + '\n');
}

// What a control of the table shows.
QString shownText(QObject* control) {
    if (auto* button = qobject_cast<VistaButton*>(control))
        return button->Caption();
    if (auto* frame = qobject_cast<QGroupBox*>(control))
        return frame->title();
    if (auto* label = qobject_cast<QLabel*>(control))
        return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        return button->text();
    if (auto* box = qobject_cast<QPlainTextEdit*>(control))
        return box->toPlainText();
    return control->property("text").toString();
}

// Opens the small tool window as the hidden command does, and closes it for good.
Form1* openSmallTool(QWidget* owner = nullptr) {
    return Form1::showFor(owner);
}

void closeForGood(QWidget* w) {
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QStringList boxTexts(const TestEnv& env) {
    QStringList texts;
    for (const Dialogs::MessageBox& box : env.dialogs.messages) {
        // Both repair boxes are plain: the program's title, OK only, no icon.
        if (box.title != QLatin1String("Vantrelic") || box.icon != Dialogs::Icon::None ||
            box.buttons != Dialogs::Buttons::Ok)
            texts << QStringLiteral("(odd box) ") + box.text;
        else
            texts << box.text;
    }
    return texts;
}

// Opens the window of a class the way the program opens it, over a loaded main window;
// nullptr when that window is not part of the program yet.
QWidget* openWindow(const QString& cls, MainWindowFixture& main, const TestEnv& env) {
    const auto lastModalWindow = [&env]() -> QWidget* {
        return env.dialogs.modalWindows.isEmpty() ? nullptr
                                                  : env.dialogs.modalWindows.last().data();
    };
    if (cls == QLatin1String("frmMain")) {
        // Its caption and welcome text come with the next window's load, and the welcome
        // text only into an empty box.
        main.w.txtText->clear();
        openSmallTool(&main.w);
        return &main.w;
    }
    if (cls == QLatin1String("Form1"))
        return openSmallTool(&main.w);
    if (cls == QLatin1String("frmAddNewField")) {
        main.w.cmdAddItem_Click();
        return lastModalWindow();
    }
    if (cls == QLatin1String("frmEditItem")) {
        main.select(QStringLiteral("Doom"));
        main.w.mnuEditItem_Click();
        return lastModalWindow();
    }
    if (cls == QLatin1String("frmOptions")) {
        main.w.cmdConfig_Click();
        return lastModalWindow();
    }
    if (cls == QLatin1String("frmAbout")) {
        main.w.cmdAbout_Click();
        return lastModalWindow();
    }
    if (cls == QLatin1String("frmUpdate")) {
        main.w.cmdUpdate_Click();
        return lastModalWindow();
    }
    if (cls == QLatin1String("frmSelectScreenShot")) {
        main.w.screenshotState().CurrentItemName = QStringLiteral("Doom");
        frmSelectScreenShot::Open(&main.w, main.w.screenshotState());
        return lastModalWindow();
    }
    return nullptr;
}

} // namespace

class TestLanguage : public QObject {
    Q_OBJECT

private slots:
    void cleanup();

    void chosenLanguageIsCheckedAndRepaired_data();
    void chosenLanguageIsCheckedAndRepaired();
    void filesSavedAsUtf8_data();
    void filesSavedAsUtf8();
    void sampleHasEveryKeyOfTheTable();
    void everyWindowShowsTheSampleTexts_data();
    void everyWindowShowsTheSampleTexts();
    void mainWindowCaptionAndWelcome();
    void switchingBackChangesNoOpenWindow();
    void oversizedAndOddTextsStayInTheirControls();
    void viewerCaptionAgreesWithTheRepair_data();
    void viewerCaptionAgreesWithTheRepair();
};

void TestLanguage::cleanup() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<Form1*>(w))
            w->deleteLater();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    closeWindows();
}

void TestLanguage::chosenLanguageIsCheckedAndRepaired_data() {
    QTest::addColumn<QString>("lang"); // "(absent)" for no Options.ini at all
    QTest::addColumn<QString>("file"); // "sample", "missing", "no Caption"
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QString>("stored"); // "Lang" afterwards; "(absent)" for no file
    QTest::addColumn<bool>("alternative");

    const QString absent = QStringLiteral("(absent)");
    const QString russian = QStringLiteral("Русский");
    const QStringList none;
    const QStringList invalid{Language::kInvalidLanguage};
    const QStringList notFound{Language::kLanguageNotFound};
    const QStringList files{QStringLiteral("sample"), QStringLiteral("missing"),
                            QStringLiteral("no Caption")};
    for (const QString& file : files) {
        const bool usable = file == QLatin1String("sample");
        const auto row = [&](const QString& lang) -> QTestData& {
            return QTest::addRow("%s, %s", qPrintable(lang.isEmpty() ? "empty" : lang),
                                 qPrintable(file))
                   << lang << file;
        };
        row(absent) << none << absent << false;
        row(QString()) << none << QString() << false;
        row(russian) << none << russian << false;
        row(QStringLiteral("падонак")) << (usable ? none : notFound)
                                       << (usable ? QStringLiteral("падонак") : russian) << usable;
        row(QStringLiteral("Падонак")) << invalid << russian << false;
        row(QStringLiteral("english")) << invalid << russian << false;
    }
}

// Two loads of a window: the first reports and repairs, the second finds nothing to say.
void TestLanguage::chosenLanguageIsCheckedAndRepaired() {
    QFETCH(QString, lang);
    QFETCH(QString, file);
    QFETCH(QStringList, boxes);
    QFETCH(QString, stored);
    QFETCH(bool, alternative);
    TestEnv env;
    if (lang != QLatin1String("(absent)"))
        chooseLanguage(env, lang);
    if (file == QLatin1String("sample"))
        useSample(env);
    else if (file == QLatin1String("no Caption"))
        env.writeBytes("Language.ini", sampleBytes().replace("\r\nCaption=", "\r\nCaptio="));

    closeForGood(openSmallTool());
    Form1* form = openSmallTool();
    QCOMPARE(boxTexts(env), boxes);

    const QByteArray expected =
        stored == QLatin1String("(absent)")
            ? QByteArray()
            : toAnsi(QStringLiteral("[Main]\r\nLang=") + stored + QStringLiteral("\r\n"));
    QCOMPARE(env.readBytes("Options.ini"), expected);

    QCOMPARE(form->windowTitle(),
             alternative ? sample("Caption_f1") : QStringLiteral("Small tool"));
    QCOMPARE(form->Label1->text(),
             alternative ? sample("Label_f1") : QStringLiteral("Введите название"));
    QCOMPARE(form->Command4->text(),
             alternative ? sample("Clear_f1") : QStringLiteral("Очистить лишние процессы"));
}

void TestLanguage::filesSavedAsUtf8_data() {
    QTest::addColumn<QByteArray>("options");
    QTest::addColumn<QByteArray>("language");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QByteArray>("optionsAfter");
    QTest::addColumn<bool>("alternative");

    const QByteArray bom("\xEF\xBB\xBF");
    const QByteArray ansi = sampleBytes();
    const QByteArray utf8 = fromAnsi(ansi).toUtf8();
    const QByteArray slang = toAnsi(QStringLiteral("[Main]\r\nLang=падонак\r\n"));

    QTest::newRow("language file in UTF-8 with a byte-order mark")
        << slang << bom + utf8 << QStringList() << slang << true;
    QTest::newRow("language file in UTF-8 without a mark")
        << slang << utf8 << QStringList() << slang << true;
    // The settings file is written too: only the mark makes it UTF-8, so that a value written
    // in the code page never turns it into something read differently.
    QTest::newRow("settings file in UTF-8 without a mark")
        << QStringLiteral("[Main]\r\nLang=падонак\r\n").toUtf8() << ansi
        << QStringList{Language::kInvalidLanguage}
        << toAnsi(QStringLiteral("[Main]\r\nLang=Русский\r\n")) << false;
    QTest::newRow("repair of a settings file in UTF-8 with a mark keeps UTF-8")
        << bom + QStringLiteral("[Main]\r\nLang=Падонак\r\n").toUtf8() << ansi
        << QStringList{Language::kInvalidLanguage}
        << bom + QStringLiteral("[Main]\r\nLang=Русский\r\n").toUtf8() << false;
}

void TestLanguage::filesSavedAsUtf8() {
    QFETCH(QByteArray, options);
    QFETCH(QByteArray, language);
    QFETCH(QStringList, boxes);
    QFETCH(QByteArray, optionsAfter);
    QFETCH(bool, alternative);
    TestEnv env;
    env.writeBytes("Options.ini", options);
    env.writeBytes("Language.ini", language);

    Form1* form = openSmallTool();
    QCOMPARE(boxTexts(env), boxes);
    QCOMPARE(env.readBytes("Options.ini"), optionsAfter);
    QCOMPARE(form->windowTitle(),
             alternative ? sample("Caption_f1") : QStringLiteral("Small tool"));
}

// The table and the sample cannot drift apart: every key of one is in the other, with a text.
void TestLanguage::sampleHasEveryKeyOfTheTable() {
    QStringList tableKeys;
    for (const Language::Row& row : Language::rows())
        tableKeys << QString::fromLatin1(row.key);
    QCOMPARE(tableKeys.size(), 45);
    // The search window reads its own keys, keeping the Russian where one is absent.
    tableKeys << frmFind::languageKeys();
    QStringList sampleKeys = sampleTexts().keys();
    QStringList sortedTable = tableKeys;
    sortedTable.sort();
    sampleKeys.sort();
    QCOMPARE(sampleKeys, sortedTable);
    for (const QString& text : sampleTexts())
        QVERIFY(!text.trimmed().isEmpty());
    QVERIFY(sampleBytes().contains("\r\n[\xCF\xE0\xE4\xEE\xED\xE0\xEA]\r\n")); // [Падонак]
    QVERIFY(!sampleBytes().replace("\r\n", "").contains('\n'));
}

void TestLanguage::everyWindowShowsTheSampleTexts_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control");
    int n = 0;
    for (const Language::Row& row : Language::rows())
        QTest::addRow("%d %s", ++n, row.key)
            << QString::fromLatin1(row.key) << QString::fromLatin1(row.window)
            << QString::fromLatin1(row.control);
}

void TestLanguage::everyWindowShowsTheSampleTexts() {
    QFETCH(QString, key);
    QFETCH(QString, window);
    QFETCH(QString, control);
    TestEnv env;
    useSample(env);
    chooseLanguage(env, QStringLiteral("падонак"));
    MainWindowFixture main({{QStringLiteral("Doom"), QStringLiteral("IDDQD")}});

    QWidget* shown = openWindow(window, main, env);
    if (!shown)
        QSKIP(qPrintable(window + QStringLiteral(" is not part of the program yet")));
    QCOMPARE(shown->metaObject()->className(), qPrintable(window));
    QVERIFY(env.dialogs.messages.isEmpty());

    const QString expected = sample(key);
    if (control.isEmpty()) {
        QCOMPARE(shown->windowTitle(), expected);
        return;
    }
    auto* target = shown->findChild<QObject*>(control);
    QVERIFY2(target, qPrintable(window + '.' + control));
    QCOMPARE(shownText(target), expected);
}

void TestLanguage::mainWindowCaptionAndWelcome() {
    TestEnv env;
    useSample(env);
    chooseLanguage(env, QStringLiteral("падонак"));
    GlobalMain::state().AppVersion = QStringLiteral("4.8");
    MainWindowFixture main({{QStringLiteral("Doom"), QStringLiteral("IDDQD")}});
    frmMain& w = main.w;

    // Its own load sets the buttons, then its name and version over the language's caption.
    QCOMPARE(w.windowTitle(), QStringLiteral("Vantrelic 4.8"));
    QCOMPARE(w.cmdAddItem->Caption(), sample("AddItem"));
    QCOMPARE(w.txtText->toPlainText(), QStringLiteral("Приветствуем в программе Vantrelic"));

    // The next load anywhere replaces the caption; a box with text keeps it.
    Form1* form = openSmallTool(&w);
    QCOMPARE(w.windowTitle(), sample("Caption"));
    QCOMPARE(w.txtText->toPlainText(), QStringLiteral("Приветствуем в программе Vantrelic"));

    main.select(QStringLiteral("Doom"));
    closeForGood(form);
    form = openSmallTool(&w);
    QCOMPARE(w.txtText->toPlainText(), QStringLiteral("IDDQD"));

    // An emptied box (an entry was deleted) takes the welcome text at the next load.
    w.txtText->clear();
    closeForGood(form);
    openSmallTool(&w);
    QCOMPARE(w.txtText->toPlainText(), sample("Welcome"));
    QVERIFY(env.dialogs.messages.isEmpty());
}

void TestLanguage::switchingBackChangesNoOpenWindow() {
    TestEnv env;
    useSample(env);
    chooseLanguage(env, QStringLiteral("падонак"));
    MainWindowFixture main({{QStringLiteral("Doom"), QStringLiteral("IDDQD")}});
    Form1* form = openSmallTool(&main.w);
    main.w.cmdConfig_Click();
    QPointer<frmOptions> options = lastModal<frmOptions>(env);
    QVERIFY(options);
    QVERIFY(options->Combo1->isVisibleTo(options));
    QCOMPARE(options->windowTitle(), sample("Caption_frmOptions"));
    QCOMPARE(main.w.windowTitle(), sample("Caption"));

    options->Combo1->setCurrentIndex(options->Combo1->findText(QStringLiteral("Русский")));
    QCOMPARE(ReadIni(QStringLiteral("Lang"), QString()), QStringLiteral("Русский"));

    // Nothing open changes, the dialog itself included.
    QCOMPARE(main.w.windowTitle(), sample("Caption"));
    QCOMPARE(main.w.cmdUpdate->Caption(), sample("Update"));
    QCOMPARE(form->windowTitle(), sample("Caption_f1"));
    QCOMPARE(form->Command2->text(), sample("Close_f1"));
    QCOMPARE(options->windowTitle(), sample("Caption_frmOptions"));
    QCOMPARE(options->chkOnTop->text(), sample("frmOptions_Ontop"));

    // A window created from now on shows its own texts.
    closeForGood(options);
    closeForGood(form);
    form = openSmallTool(&main.w);
    QCOMPARE(form->windowTitle(), QStringLiteral("Small tool"));
    QCOMPARE(form->Command2->text(), QStringLiteral("Выход"));
    main.w.cmdConfig_Click();
    options = lastModal<frmOptions>(env);
    QVERIFY(options);
    QCOMPARE(options->windowTitle(), QStringLiteral("Настройка программы"));
    QCOMPARE(options->chkOnTop->text(), QStringLiteral("Поверх всех окон"));
    QVERIFY(!options->Combo1->isVisibleTo(options));
    QCOMPARE(main.w.windowTitle(), sample("Caption"));
    QVERIFY(env.dialogs.messages.isEmpty());
}

// A language file is the user's: a text far longer than its control, with control
// characters or with what looks like markup is shown as written, cut to what the store reads,
// and changes no control's place or size.
void TestLanguage::oversizedAndOddTextsStayInTheirControls() {
    TestEnv env;
    chooseLanguage(env, QStringLiteral("падонак"));
    const QString huge = QString(10000, QChar(u'Ж'));
    const QString odd = QStringLiteral("\x01\x07\tзвонок\x1b[31m\x7f");
    const QString markup = QStringLiteral("<b>жирно</b><img src=\"/etc/passwd\">");
    env.writeAnsi("Language.ini",
                  QStringLiteral("[Падонак]\nCaption=") + huge + QStringLiteral("\nLabel_f1=") +
                      markup + QStringLiteral("\nExit_f1=") + odd + QStringLiteral("\nClear_f1=") +
                      huge + QStringLiteral("\nAddItem=") + huge + '\n');
    MainWindowFixture main({});
    const QRect addItem = main.w.cmdAddItem->geometry();
    const QSize mainSize = main.w.size();

    Form1* form = openSmallTool(&main.w);
    const QRect label = form->Label1->geometry();
    const QRect clear = form->Command4->geometry();
    const QSize formSize = form->size();
    closeForGood(form);
    form = openSmallTool(&main.w);
    QApplication::processEvents();

    QCOMPARE(main.w.windowTitle(), huge.left(998));
    QCOMPARE(main.w.cmdAddItem->Caption(), huge.left(998));
    QCOMPARE(form->Label1->text(), markup);
    QCOMPARE(form->Label1->textFormat(), Qt::PlainText);
    QCOMPARE(form->Command1->text(), odd);
    QCOMPARE(form->Command4->text(), huge.left(998));

    QCOMPARE(main.w.cmdAddItem->geometry(), addItem);
    QCOMPARE(main.w.size(), mainSize);
    QCOMPARE(form->Label1->geometry(), label);
    QCOMPARE(form->Command4->geometry(), clear);
    QCOMPARE(form->size(), formSize);
}

void TestLanguage::viewerCaptionAgreesWithTheRepair_data() {
    QTest::addColumn<QString>("lang");
    QTest::addColumn<bool>("withFile");
    QTest::addColumn<QString>("caption");
    QTest::newRow("alternative") << "падонак" << true << "Малюног к Doom";
    QTest::newRow("alternative without a language file") << "падонак" << false << "Скриншот к Doom";
    QTest::newRow("invalid value") << "Падонак" << true << "Скриншот к Doom";
    QTest::newRow("Russian") << "Русский" << true << "Скриншот к Doom";
}

// The viewer reads "Lang" itself; after the main window's load has repaired it, both agree.
void TestLanguage::viewerCaptionAgreesWithTheRepair() {
    QFETCH(QString, lang);
    QFETCH(bool, withFile);
    QFETCH(QString, caption);
    TestEnv env;
    chooseLanguage(env, lang);
    if (withFile)
        useSample(env);
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::green);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "BMP");
    env.writeBytes("ScreenShots/Doom.bmp", bytes);

    MainWindowFixture main({{QStringLiteral("Doom"), QStringLiteral("IDDQD")}});
    ScreenshotState& state = main.w.screenshotState();
    state.CurrentItemName = QStringLiteral("Doom");
    state.ScreenShotPath = env.path("ScreenShots/Doom.bmp");
    state.FromSelectList = false;
    frmScreen::Open(&main.w, state);
    auto* viewer = qobject_cast<frmScreen*>(env.dialogs.modalWindows.value(0).data());
    QVERIFY(viewer);
    QCOMPARE(viewer->windowTitle(), caption);
}

QTEST_MAIN(TestLanguage)
#include "test_language.moc"
