/*
 * Finds a category by table name or by selector title with a linear scan of kCategories, returning
 * nullptr when nothing matches.
 */
#include "base/catalogue/Categories.h"

const Category* categoryByTable(const QString& table) {
    for (const Category& c : kCategories)
        if (table == QLatin1String(c.table))
            return &c;
    return nullptr;
}

const Category* categoryByTitle(const QString& title) {
    for (const Category& c : kCategories)
        if (title == QString::fromUtf8(c.title))
            return &c;
    return nullptr;
}
