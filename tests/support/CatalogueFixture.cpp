/*
 * Helpers that build and inspect the catalogue file in the application folder, so AppPath must
 * already point at the test's folder; each helper opens its own handle.
 */
#include "support/CatalogueFixture.h"

#include "base/catalogue/CatalogueStore.h"
#include "base/platform/AppPath.h"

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
    // Rows come back in the cursor's order, each as its Name and Ref fields.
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
