/*
 * Drives the main window in tests: catalogue rows are written before the form loads, and choosing
 * a category and selecting go through the same widgets a user touches.
 */
#include "support/MainWindowFixture.h"

#include "base/catalogue/CatalogueStore.h"
#include "base/catalogue/CategoryListModel.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QTest>

void watchList(frmMain& w) {
    // Parented to the window, the tester lives as long as it and reports any broken model rule as
    // a test failure.
    new QAbstractItemModelTester(w.listModel,
                                 QAbstractItemModelTester::FailureReportingMode::QtTest, &w);
}

void chooseCategory(frmMain& w, const QString& title) {
    QComboBox* combo = w.Combo1;
    const int target = combo->findText(title, Qt::MatchExactly);
    QVERIFY2(target >= 0, qPrintable(title));
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_F4);
    QAbstractItemView* list = combo->view();
    QTRY_VERIFY(list->isVisible());
    // Steps toward the target row by arrow keys, at most once per item, so the loop ends even if
    // the current row never moves.
    for (int step = 0; step < combo->count() && list->currentIndex().row() != target; ++step)
        QTest::keyClick(list, list->currentIndex().row() < target ? Qt::Key_Down : Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_Return);
    QVERIFY(!list->isVisible());
    QCOMPARE(combo->currentText(), title);
}

MainWindowFixture::MainWindowFixture(const Rows& programs, const Rows& games)
    : tester(w.listModel, QAbstractItemModelTester::FailureReportingMode::QtTest) {
    CreateCatalogue(catalogue());
    fill(QStringLiteral("Programs"), programs);
    fill(QStringLiteral("Games"), games);
    w.Form_Load();
}

void MainWindowFixture::select(const QString& name) {
    const int row = int(w.listModel->names().indexOf(name));
    QVERIFY2(row >= 0, qPrintable(name));
    w.selectRow(row);
    QCOMPARE(w.selectedName(), name);
}
