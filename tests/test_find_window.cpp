// The search window "Поиск по тексту": Ctrl+F in the main window opens it, typing shows the
// results after a pause, Enter shows the entry in the main window through the category
// selector, Escape closes it; the alternative language's texts where Language.ini has them.

#include "base/catalogue/CurrentCategory.h"
#include "base/platform/AppPath.h"
#include "gui/main/frmMain.h"
#include "gui/search/frmFind.h"
#include "support/MainWindowFixture.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QtTest>

namespace {

// Types the text key by key, Cyrillic too, as a keyboard does.
void type(QWidget* w, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QApplication::sendEvent(w, &release);
    }
}

} // namespace

class TestFindWindow : public QObject {
    Q_OBJECT

private slots:
    void typeAndOpen();
    void alternativeLanguage();
};

void TestFindWindow::typeAndOpen() {
    TestEnv env;
    MainWindowFixture f(
        {{QStringLiteral("Калькулятор"), QStringLiteral("Пасхалки в калькуляторе.")}},
        {{QStringLiteral("Doom"), QStringLiteral("Секретный уровень.")},
         {QStringLiteral("Quake"), QStringLiteral("Пасхалок тут нет, только уровни.")}});
    f.w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.w));
    QCOMPARE(f.w.Combo1->currentText(), QStringLiteral("Программы"));

    QTest::keyClick(&f.w, Qt::Key_F, Qt::ControlModifier);
    auto* find = f.w.findChild<frmFind*>();
    QVERIFY(find);
    QTRY_VERIFY(find->isVisible());
    QCOMPARE(find->windowTitle(), QStringLiteral("Поиск по тексту"));

    type(find->txtQuery, QStringLiteral("уровень"));
    QTRY_COMPARE(find->lblCount->text(), QStringLiteral("Найдено: 2"));
    QCOMPARE(find->lstResults->count(), 2);
    auto* first = qobject_cast<QLabel*>(find->lstResults->itemWidget(find->lstResults->item(0)));
    QVERIFY(first);
    QVERIFY2(first->text().contains(QStringLiteral("Игры")), qPrintable(first->text()));
    QVERIFY2(first->text().contains(QStringLiteral("<b>")), qPrintable(first->text()));

    // Enter in the query box takes the first result: the main window shows it.
    find->txtQuery->clear();
    type(find->txtQuery, QStringLiteral("секретный"));
    QTRY_COMPARE(find->lblCount->text(), QStringLiteral("Найдено: 1"));
    QTest::keyClick(find->txtQuery, Qt::Key_Return);
    QCOMPARE(f.w.Combo1->currentText(), QStringLiteral("Игры"));
    QCOMPARE(f.w.category().table(), QStringLiteral("Games"));
    QCOMPARE(f.w.selectedName(), QStringLiteral("Doom"));
    QCOMPARE(f.w.txtText->toPlainText(), QStringLiteral("Секретный уровень."));
    QVERIFY(find->isVisible());

    // An entry added in the window is found at once.
    QVERIFY(f.w.category().add(QStringLiteral("Heretic"), QStringLiteral("Секретный лифт.")));
    find->txtQuery->clear();
    type(find->txtQuery, QStringLiteral("лифт"));
    QTRY_COMPARE(find->lblCount->text(), QStringLiteral("Найдено: 1"));

    QTest::keyClick(find->txtQuery, Qt::Key_Escape);
    QVERIFY(!find->isVisible());
    // Opened again from the main window, the same window.
    f.w.activateWindow();
    QTRY_VERIFY(f.w.isActiveWindow());
    QTest::keyClick(&f.w, Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY(find->isVisible());
    QCOMPARE(f.w.findChildren<frmFind*>().size(), 1);
    find->close();
}

void TestFindWindow::alternativeLanguage() {
    TestEnv env;
    env.writeAnsi(QStringLiteral("Options.ini"), QStringLiteral("[Main]\nLang=падонак\n"));
    // Only the caption has a text of its own: the others keep the Russian.
    env.writeAnsi(QStringLiteral("Language.ini"),
                  QStringLiteral("[Падонак]\nCaption=Vantrelic\nCaption_frmFind=Искалка\n"));
    MainWindowFixture f({{QStringLiteral("Калькулятор"), QStringLiteral("Текст")}});
    frmFind* find = frmFind::showFor(&f.w, f.w.searchIndex());
    QCOMPARE(find->windowTitle(), QStringLiteral("Искалка"));
    QCOMPARE(find->lblQuery->text(), QStringLiteral("Слова для поиска:"));
    find->close();
}

QTEST_MAIN(TestFindWindow)
#include "test_find_window.moc"
