// vantrelic_catgen FILE COUNT [TABLE...]
// Creates a catalogue with COUNT generated entries in each named table ("Programs" when
// none is named, "all" for the nine).
#include "CatalogueGenerator.h"

#include "base/catalogue/CatalogueStore.h"
#include "base/catalogue/Categories.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments().mid(1);
    bool ok = false;
    // With fewer than two arguments ok stays false, so a missing FILE or COUNT ends at the usage
    // line, just as a non-numeric or negative COUNT does; exit code 2 marks bad arguments.
    const int count = args.size() >= 2 ? args.at(1).toInt(&ok) : 0;
    if (!ok || count < 0) {
        err << "usage: vantrelic_catgen FILE COUNT [TABLE... | all]\n";
        return 2;
    }
    QStringList tables = args.mid(2);
    if (tables.isEmpty())
        tables << QStringLiteral("Programs");
    // "all" anywhere in the list replaces every named table with each table of kCategories.
    if (tables.contains(QStringLiteral("all"))) {
        tables.clear();
        for (const Category& c : kCategories)
            tables << QString::fromLatin1(c.table);
    }
    QMap<QString, int> rows;
    for (const QString& t : tables) {
        if (!categoryByTable(t)) {
            err << "no such table: " << t << "\n";
            return 2;
        }
        // Keyed by table name, so a table named twice gets one entry.
        rows.insert(t, count);
    }
    try {
        CatalogueGenerator::generate(args.at(0), rows);
    } catch (const CatalogueError& e) {
        err << e.description() << "\n";
        // Generation failures exit with 1.
        return 1;
    }
    return 0;
}
