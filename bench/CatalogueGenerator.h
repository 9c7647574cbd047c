#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// Builds catalogue files for the benchmark: realistic entry names (Cyrillic and Latin, at
// most 50 characters, unique within a category with letter case ignored) and texts of a few
// hundred characters. The tables are made by the program's own CreateCatalogue, so the
// schema is exactly the one users have; the rows go in through SQLite in one transaction.
namespace CatalogueGenerator {

// Deterministic: the same seed and count give the same names and texts.
QStringList makeNames(int count, quint32 seed);
QString makeText(quint32 seed);

// Creates the file (it must not exist) and fills each table with the given number of rows.
// The names of every table, in the order stored, go to names when it is given.
// Throws CatalogueError when the file cannot be made.
void generate(const QString& path, const QMap<QString, int>& rowsPerTable, quint32 seed = 1,
              QStringList* names = nullptr);

// Fills the folder (made when missing) with fileCount empty screenshot files named after
// entries picked at random: one to three files for each pick, the first "Name.jpg", the
// others "Name_2.jpg" and on, as the program names attached pictures. With no names the
// folder is made empty. Returns the number of files written.
int writeScreenshots(const QString& folder, const QStringList& entryNames, int fileCount,
                     quint32 seed = 1);

} // namespace CatalogueGenerator
