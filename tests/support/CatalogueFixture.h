#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// Entries of a category as (Name, Ref), in storage order.
using Rows = QList<QPair<QString, QString>>;

// The catalogue file of the application folder.
QString catalogue();
// Appends the rows to a table of the catalogue.
void fill(const QString& table, const Rows& rows);
// A table's rows as stored.
Rows rowsOf(const QString& table);
// Deletes the entry a lookup of that name finds first, behind the back of any open window.
void removeFromStore(const QString& table, const QString& name);
// Entries whose text is "Текст " and the name.
Rows named(const QStringList& names);
