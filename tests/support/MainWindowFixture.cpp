#include "support/MainWindowFixture.h"

#include "app/AppPath.h"
#include "catalogue/CatalogueStore.h"
#include "catalogue/CategoryListModel.h"

#include <QTest>

QString catalogue() {
    return AppPath::file(QStringLiteral("Vantrelic.dat"));
}

void fill(const QString& table, const Rows& rows) {
    CatalogueHandle db = OpenCatalogue(catalogue());
    for (const auto& [name, text] : rows)
        AppendEntry(db, table, name, text);
}

Rows rowsOf(const QString& table) {
    Rows rows;
    CatalogueHandle db = OpenCatalogue(catalogue());
    EntryCursor c = ReadCategory(db, table);
    for (; !c.atEnd(); c.MoveNext())
        rows << qMakePair(c.Field(QStringLiteral("Name")), c.Field(QStringLiteral("Ref")));
    return rows;
}

void removeFromStore(const QString& table, const QString& name) {
    CatalogueHandle db = OpenCatalogue(catalogue());
    EntryCursor c = FindEntry(db, table, name);
    DeleteEntry(c);
}

Rows named(const QStringList& names) {
    Rows rows;
    for (const QString& n : names)
        rows << qMakePair(n, QStringLiteral("Текст ") + n);
    return rows;
}

MainWindowFixture::MainWindowFixture(const Rows& programs, const Rows& games) {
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
