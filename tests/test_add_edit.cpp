/*
 * Tests adding and editing catalogue entries through the main window. Each test builds a TestEnv
 * and a MainWindowFixture over named rows in "Programs". It opens the add or edit window from the
 * main window, fills its two fields and emits the window's button signal. The scripted dialog
 * service records boxes instead of showing them, so each test then checks the recorded boxes,
 * whether the window stayed open or was deleted, the rows rowsOf reads from the store, and the
 * main window's list, selection and count. A refused save must leave the form, the store and the
 * list as they were.
 */
#include "base/catalogue/CategoryListModel.h"
#include "base/catalogue/CurrentCategory.h"
#include "base/platform/APIandFunc.h"
#include "base/platform/GlobalMain.h"
#include "gui/entries/frmAddNewField.h"
#include "gui/entries/frmEditItem.h"
#include "gui/main/frmMain.h"
#include "gui/toolkit/VistaButton.h"
#include "gui/toolkit/WindowEffects.h"
#include "support/MainWindowFixture.h"
#include "support/TestEnv.h"
#include "support/Windows.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Box texts are matched as prefixes of the recorded message. kLongName is 51 characters, one more
// than the 50 that addAccepts shows an entry name may hold.
const QString kEmpty = QStringLiteral("Поля не могут оставатся пустыми!");
const QString kDuplicate = QStringLiteral("Такая запись уже существует!");
const QString kLongName = QString(51, QLatin1Char('x'));

} // namespace

class TestAddEdit : public QObject {
    Q_OBJECT

private slots:
    void addAppendsToTheEndInOrder();
    void addRefuses_data();
    void addRefuses();
    void addAccepts_data();
    void addAccepts();
    void editSavesAndReloads();
    void editTakesAnotherEntrysName();
    void editRefuses_data();
    void editRefuses();
    void windowsTakeTheSavedLook_data();
    void windowsTakeTheSavedLook();
};

void TestAddEdit::addAppendsToTheEndInOrder() {
    TestEnv env;
    MainWindowFixture m(named({QStringLiteral("b"), QStringLiteral("a")}));
    // Emits the button's Click signal directly instead of sending a mouse event.
    emit m.w.cmdAddItem->Click();
    QPointer<frmAddNewField> add = lastModal<frmAddNewField>(env);
    QVERIFY(add);
    QCOMPARE(add->parentWidget(), &m.w);
    QCOMPARE(add->windowTitle(), QStringLiteral("Добавление новой записи"));
    // Counts category reloads from here on; adding must cause none.
    QSignalSpy loads(&m.w.category(), &CurrentCategory::reloaded);

    // Two names are added in turn through one open window, to show that they append in the order
    // added rather than sorted.
    for (const QString& name : {QStringLiteral("Яблоко"), QStringLiteral("Aardvark")}) {
        add->Text1->setText(name);
        add->txtText->setPlainText(QStringLiteral("как найти\nвторая строка"));
        emit add->cmdAdd->Click();
        // After each add the window stays open, clears both fields and puts focus back on the
        // name, ready for the next entry.
        QVERIFY(add->isVisible());
        QVERIFY(add->Text1->text().isEmpty());
        QVERIFY(add->txtText->toPlainText().isEmpty());
        QCOMPARE(add->focusWidget(), add->Text1);
    }
    QVERIFY(env.dialogs.messages.isEmpty());
    QVERIFY(loads.isEmpty()); // the list grows in place, without a reload
    // Shown after the sorted names, in the order they were added.
    QCOMPARE(m.w.listModel->names(),
             (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("Яблоко"),
                          QStringLiteral("Aardvark")}));
    // After an in-place add the count label reads "Количество: N", while after a reload it reads
    // "Количество записей: N", as editSavesAndReloads checks.
    QCOMPARE(m.w.lblCount->text(), QStringLiteral("Количество: 4"));

    // Cancel deletes the window through deleteLater; flushing the deferred deletions makes the
    // QPointer read null.
    emit add->cmdCancel->Click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!add);
    // The store keeps rows in the order added: indexes 2 and 3 are the new entries, and the line
    // feed in the text is kept.
    const Rows rows = rowsOf(QStringLiteral("Programs"));
    QCOMPARE(rows.size(), 4);
    QCOMPARE(rows.at(2),
             qMakePair(QStringLiteral("Яблоко"), QStringLiteral("как найти\nвторая строка")));
    QCOMPARE(rows.at(3).first, QStringLiteral("Aardvark"));
}

void TestAddEdit::addRefuses_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("title");

    // Columns: name, text, expected box prefix and box title. Only the duplicate rows carry the
    // program's own title.
    QTest::newRow("empty name") << QString() << QStringLiteral("t") << kEmpty
                                << QStringLiteral("Ошибка");
    QTest::newRow("empty text") << QStringLiteral("New") << QString() << kEmpty
                                << QStringLiteral("Ошибка");
    // "DOOM" against the stored "Doom", and "ЁЖИК" against "ёжик": the duplicate check ignores
    // letter case, Cyrillic included.
    QTest::newRow("duplicate in another case") << QStringLiteral("DOOM") << QStringLiteral("t")
                                               << kDuplicate << QStringLiteral("Vantrelic");
    QTest::newRow("Cyrillic duplicate in another case")
        << QStringLiteral("ЁЖИК") << QStringLiteral("t") << kDuplicate
        << QStringLiteral("Vantrelic");
    QTest::newRow("name the file cannot hold")
        << kLongName << QStringLiteral("t") << QStringLiteral("Не удалось добавить запись!")
        << QStringLiteral("Ошибка");
    // What a paste can bring: a NUL would cut the stored text short, a control character
    // hides the name.
    QTest::newRow("NUL pasted into the text")
        << QStringLiteral("New") << QStringLiteral("\0text")
        << QStringLiteral("Текст записи не может содержать нулевой символ!")
        << QStringLiteral("Ошибка");
    QTest::newRow("control character in the name")
        << QStringLiteral("Ne\u0001w") << QStringLiteral("t")
        << QStringLiteral("Имя записи не может содержать управляющие символы!")
        << QStringLiteral("Ошибка");
}

void TestAddEdit::addRefuses() {
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QString, box);
    QFETCH(QString, title);
    TestEnv env;
    MainWindowFixture m(named({QStringLiteral("Doom"), QStringLiteral("ёжик")}));
    // Snapshots the list and the count label, to show that a refusal changes neither.
    const QStringList shown = m.w.listModel->names();
    const QString count = m.w.lblCount->text();
    m.w.cmdAddItem_Click();
    auto* add = lastModal<frmAddNewField>(env);
    QVERIFY(add);
    add->Text1->setText(name);
    add->txtText->setPlainText(text);
    emit add->cmdAdd->Click();

    // Exactly one box for each refused add.
    QCOMPARE(env.dialogs.messages.size(), 1);
    const Dialogs::MessageBox& msg = env.dialogs.messages.at(0);
    QVERIFY2(msg.text.startsWith(box), qPrintable(msg.text));
    if (name == kLongName) // the store's own words follow
        QVERIFY2(msg.text.size() > box.size() + 1, qPrintable(msg.text));
    QCOMPARE(msg.title, title);
    QCOMPARE(msg.icon, Dialogs::Icon::Exclamation);
    QCOMPARE(msg.buttons, Dialogs::Buttons::Ok);
    // Nothing stored, nothing lost.
    QVERIFY(add->isVisible());
    QCOMPARE(add->Text1->text(), name);
    QCOMPARE(add->txtText->toPlainText(), text);
    // Still only the two rows the fixture stored.
    QCOMPARE(rowsOf(QStringLiteral("Programs")).size(), 2);
    QCOMPARE(m.w.listModel->names(), shown);
    QCOMPARE(m.w.lblCount->text(), count);
}

void TestAddEdit::addAccepts_data() {
    QTest::addColumn<QString>("name");
    // Names the add must take: blanks only, a trailing blank, a name used only in another
    // category, and exactly 50 characters.
    QTest::newRow("three blanks") << QStringLiteral("   ");
    QTest::newRow("a name and a blank") << QStringLiteral("Doom ");
    QTest::newRow("a name of another category") << QStringLiteral("Quake");
    QTest::newRow("fifty characters") << QString(50, QLatin1Char('x'));
}

void TestAddEdit::addAccepts() {
    QFETCH(QString, name);
    TestEnv env;
    // "Quake" is stored under Games, so a Programs entry of that name is no duplicate.
    MainWindowFixture m(named({QStringLiteral("Doom")}), named({QStringLiteral("Quake")}));
    m.w.cmdAddItem_Click();
    auto* add = lastModal<frmAddNewField>(env);
    QVERIFY(add);
    add->Text1->setText(name);
    add->txtText->setPlainText(QStringLiteral("t"));
    emit add->cmdAdd->Click();
    QVERIFY(env.dialogs.messages.isEmpty());
    // The new name appears last in the list exactly as typed, blanks included.
    QCOMPARE(m.w.listModel->names().last(), name);
    QCOMPARE(rowsOf(QStringLiteral("Programs")).last(), qMakePair(name, QStringLiteral("t")));
    // The one fixture row plus the new one.
    QCOMPARE(m.w.lblCount->text(), QStringLiteral("Количество: 2"));
}

void TestAddEdit::editSavesAndReloads() {
    TestEnv env;
    MainWindowFixture m(named({QStringLiteral("b"), QStringLiteral("Doom"), QStringLiteral("a")}));
    // indexOf returns a qsizetype, which is narrowed to int for selectRow.
    m.w.selectRow(int(m.w.listModel->names().indexOf(QStringLiteral("Doom"))));
    QCOMPARE(m.w.selectedName(), QStringLiteral("Doom"));
    // The edit starts from the text as the main window shows it, typed changes included.
    m.w.txtText->setPlainText(QStringLiteral("исправлено в окне"));
    m.w.mnuEditItem->trigger();
    QPointer<frmEditItem> edit = lastModal<frmEditItem>(env);
    QVERIFY(edit);
    QCOMPARE(edit->parentWidget(), &m.w);
    QCOMPARE(edit->windowTitle(), QStringLiteral("Редактирование записи"));
    QCOMPARE(edit->txtName->text(), QStringLiteral("Doom"));
    QCOMPARE(edit->txtText->toPlainText(), QStringLiteral("исправлено в окне"));

    edit->txtName->setText(QStringLiteral("DOOM"));
    edit->txtText->setPlainText(QStringLiteral("новый текст\nв две строки"));
    // Made just before the save, so that only the save's reload is counted.
    QSignalSpy loads(&m.w.category(), &CurrentCategory::reloaded);
    emit edit->VistaButton1->Click();
    // Saving an edit reloads the category exactly once, unlike adding, which reloads nothing.
    QCOMPARE(loads.size(), 1);

    QCOMPARE(env.dialogs.messages.size(), 1);
    QCOMPARE(env.dialogs.messages.at(0).text, QStringLiteral("Запись обновлена!"));
    QCOMPARE(env.dialogs.messages.at(0).title, QStringLiteral("Vantrelic"));
    QCOMPARE(env.dialogs.messages.at(0).icon, Dialogs::Icon::Information);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!edit);
    // Same row, new letter case and text; the main window has reloaded.
    QCOMPARE(rowsOf(QStringLiteral("Programs")).at(1),
             qMakePair(QStringLiteral("DOOM"), QStringLiteral("новый текст\nв две строки")));
    // After the reload the list is sorted again, with "DOOM" after "b".
    QCOMPARE(m.w.listModel->names(),
             (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("DOOM")}));
    // -1 means that no row is selected after the reload.
    QCOMPARE(m.w.selectedRow(), -1);
    // The reload also clears the search and puts the welcome text back in the text pane.
    QCOMPARE(m.w.txtText->toPlainText(), QStringLiteral("Приветствуем в программе Vantrelic"));
    QVERIFY(m.w.txtSearch->text().isEmpty());
    QCOMPARE(m.w.lblCount->text(), QStringLiteral("Количество записей: 3"));
}

void TestAddEdit::editTakesAnotherEntrysName() {
    TestEnv env;
    // A screenshot named after "Quake", written before the fixture loads.
    env.writeBytes(QStringLiteral("ScreenShots/Quake.jpg"), QByteArray("jpg"));
    MainWindowFixture m(named({QStringLiteral("Doom"), QStringLiteral("Quake")}));
    m.select(QStringLiteral("Quake"));
    // The screenshot button is enabled for the entry whose name matches the file.
    QVERIFY(m.w.cmdViewScreen->isEnabled());
    m.w.mnuEditItem_Click();
    auto* edit = lastModal<frmEditItem>(env);
    QVERIFY(edit);
    // Unlike an addition, no duplicate test: both entries now carry one name.
    edit->txtName->setText(QStringLiteral("Doom"));
    emit edit->VistaButton1->Click();

    QCOMPARE(env.dialogs.messages.size(), 1);
    QCOMPARE(env.dialogs.messages.at(0).text, QStringLiteral("Запись обновлена!"));
    // Both rows keep their texts and their order; only the second one's name changed.
    QCOMPARE(rowsOf(QStringLiteral("Programs")),
             (Rows{qMakePair(QStringLiteral("Doom"), QStringLiteral("Текст Doom")),
                   qMakePair(QStringLiteral("Doom"), QStringLiteral("Текст Quake"))}));
    QCOMPARE(m.w.listModel->names(), (QStringList{QStringLiteral("Doom"), QStringLiteral("Doom")}));
    // The screenshot keeps the old name and no longer belongs to the entry.
    QVERIFY(QFile::exists(env.path(QStringLiteral("ScreenShots/Quake.jpg"))));
    // Row 1 is the renamed entry; with no "Doom" screenshot on disk, the button is now disabled.
    m.w.selectRow(1);
    QVERIFY(!m.w.cmdViewScreen->isEnabled());
}

void TestAddEdit::editRefuses_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    // When true, the entry is removed from the store after the edit window opens and before
    // saving.
    QTest::addColumn<bool>("goneBefore");
    QTest::addColumn<QString>("box");

    QTest::newRow("empty name") << QString() << QStringLiteral("t") << false << kEmpty;
    QTest::newRow("empty text") << QStringLiteral("Doom") << QString() << false << kEmpty;
    QTest::newRow("name the file cannot hold") << kLongName << QStringLiteral("t") << false
                                               << QStringLiteral("Не удалось сохранить запись!");
    QTest::newRow("NUL pasted into the text")
        << QStringLiteral("Doom") << QStringLiteral("te\0xt") << false
        << QStringLiteral("Текст записи не может содержать нулевой символ!");
    QTest::newRow("tab in the name")
        << QStringLiteral("Do\tom") << QStringLiteral("t") << false
        << QStringLiteral("Имя записи не может содержать управляющие символы!");
    // The box names the entry's old name, "Doom", not the typed "Doom 2".
    QTest::newRow("entry deleted meanwhile") << QStringLiteral("Doom 2") << QStringLiteral("t")
                                             << true << QStringLiteral("Запись Doom не найдена!");
}

void TestAddEdit::editRefuses() {
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(bool, goneBefore);
    QFETCH(QString, box);
    TestEnv env;
    MainWindowFixture m(named({QStringLiteral("Doom"), QStringLiteral("Quake")}));
    // Typing the name into the search selects that entry, as the final selectedName check relies
    // on.
    m.w.txtSearch->setText(QStringLiteral("Doom"));
    m.w.mnuEditItem_Click();
    auto* edit = lastModal<frmEditItem>(env);
    QVERIFY(edit);
    // Done after the edit window opened, so the window still holds the old name when it saves.
    if (goneBefore)
        removeFromStore(QStringLiteral("Programs"), QStringLiteral("Doom"));
    // Taken after any removal, so the comparison below shows that the failed save changed nothing
    // more.
    const Rows before = rowsOf(QStringLiteral("Programs"));
    edit->txtName->setText(name);
    edit->txtText->setPlainText(text);
    emit edit->VistaButton1->Click();

    QCOMPARE(env.dialogs.messages.size(), 1);
    const Dialogs::MessageBox& msg = env.dialogs.messages.at(0);
    QVERIFY2(msg.text.startsWith(box), qPrintable(msg.text));
    if (name == kLongName) // the store's own words follow
        QVERIFY2(msg.text.size() > box.size() + 1, qPrintable(msg.text));
    // Unlike refused adds, every refused edit here uses the same title.
    QCOMPARE(msg.title, QStringLiteral("Ошибка"));
    QCOMPARE(msg.icon, Dialogs::Icon::Exclamation);
    QVERIFY(edit->isVisible());
    QCOMPARE(edit->txtName->text(), name);
    QCOMPARE(edit->txtText->toPlainText(), text);
    QCOMPARE(rowsOf(QStringLiteral("Programs")), before);
    // No reload happened behind the box.
    QCOMPARE(m.w.selectedName(), QStringLiteral("Doom"));
}

void TestAddEdit::windowsTakeTheSavedLook_data() {
    QTest::addColumn<bool>("edit");
    QTest::addColumn<QString>("ini");
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("onTop");
    // Columns: which window to open, the extra [Main] lines, the expected opacity level from 0 to
    // 255, and the on-top flag. With no lines the window is fully opaque and not on top.
    QTest::newRow("add, defaults") << false << QString() << 255 << false;
    QTest::newRow("add, translucent on top") << false << "TraspLevel=200\nOnTop=1" << 200 << true;
    QTest::newRow("edit, defaults") << true << QString() << 255 << false;
    QTest::newRow("edit, translucent on top") << true << "TraspLevel=150\nOnTop=1" << 150 << true;
}

void TestAddEdit::windowsTakeTheSavedLook() {
    QFETCH(bool, edit);
    QFETCH(QString, ini);
    QFETCH(int, level);
    QFETCH(bool, onTop);
    TestEnv env;
    MainWindowFixture m(named({QStringLiteral("Doom")}));
    m.select(QStringLiteral("Doom"));
    // Written after the main window loaded, so only the new window can show it.
    env.writeAnsi(QStringLiteral("Options.ini"), QStringLiteral("[Main]\n") + ini + "\n");
    // Opacity support is forced on only while the window opens, then set back to the default.
    WindowEffects::setOpacityAvailable(true);
    if (edit)
        m.w.mnuEditItem_Click();
    else
        m.w.cmdAddItem_Click();
    WindowEffects::setOpacityAvailable(std::nullopt);
    // Picks the window type this row opened; lastModal gives null if the last modal window is of
    // another type.
    QWidget* window = edit ? static_cast<QWidget*>(lastModal<frmEditItem>(env))
                           : static_cast<QWidget*>(lastModal<frmAddNewField>(env));
    QVERIFY(window);
    // Opacity is held as a fraction; multiplying by 255 and rounding gives back the level, such as
    // 200 or 150.
    QCOMPARE(qRound(window->windowOpacity() * 255), level);
    QCOMPARE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint), onTop);
}

QTEST_MAIN(TestAddEdit)
#include "test_add_edit.moc"
