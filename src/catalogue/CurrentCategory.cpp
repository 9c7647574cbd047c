#include "catalogue/CurrentCategory.h"

#include "app/AppPath.h"
#include "catalogue/CategoryListModel.h"
#include "catalogue/NameRule.h"
#include "catalogue/NameSet.h"

#include <algorithm>
#include <exception>

namespace {

using Status = CategoryResult::Status;

const QString kEmptyField = QStringLiteral("Поля не могут оставатся пустыми!");
const QString kDuplicate = QStringLiteral("Такая запись уже существует!");

QString cataloguePath() {
    return AppPath::file(QStringLiteral("Vantrelic.dat"));
}

CategoryResult failure(Status status, const QString& description, int index = -1) {
    CategoryResult r;
    r.status = status;
    r.description = description;
    r.index = index;
    return r;
}

CategoryResult done(qint64 row = -1) {
    CategoryResult r;
    r.row = row;
    return r;
}

// The entry a row of the list stands for, for the message that it is gone.
CategoryResult notFound(const CategoryListModel& list, qint64 row) {
    QString name;
    list.nameOfRow(row, &name);
    return failure(Status::NotFound, QStringLiteral("Запись ") + name +
                                         QStringLiteral(" не найдена! Возможно, она уже удалена."));
}

// The name rule's sameness, without building folded copies: it runs over every name of the
// category on each addition.
bool sameName(const QString& a, const QString& b) {
    return NameRule::equal(a, b);
}

} // namespace

bool ExistsInList(const QString& name, const QStringList& list) {
    return std::any_of(list.cbegin(), list.cend(),
                       [&name](const QString& item) { return sameName(item, name); });
}

bool ExistsInList(const QString& name, const CategoryListModel& list) {
    return list.contains(name);
}

CurrentCategory::CurrentCategory(QObject* parent)
    : QObject(parent), m_list(new CategoryListModel(this)) {}

CurrentCategory::~CurrentCategory() = default;

CategoryResult CurrentCategory::load(const QString& table) {
    m_table = table;
    // The previous list goes before the next is read, the cursor's share of it too: a
    // large category is never held twice.
    m_list->clear();
    MainRs.release();
    try {
        MainDb = OpenCatalogue(cataloguePath());
        MainRs = ReadCategory(MainDb, table);
    } catch (const CatalogueError& e) {
        emit loadFailed(e.description());
        return failure(Status::StoreFailed, e.description());
    }

    // From here a failing step is skipped: the list holds what could be read. The cursor is
    // a snapshot of the category's names and rows; the list shares them rather than copying.
    std::shared_ptr<const PackedNames> read;
    try {
        read = MainRs.PackedRows();
        // Left standing past its last row, as walking it would leave it.
        if (read && !read->empty()) {
            MainRs.MoveLast();
            MainRs.MoveNext();
        }
    } catch (const std::exception&) {
    }
    m_list->setNames(std::move(read));
    emit reloaded();
    return done();
}

CategoryResult CurrentCategory::reload() {
    return load(m_table);
}

bool CurrentCategory::locate(const CatalogueHandle& db, qint64 row, EntryCursor& cursor) const {
    cursor.release();
    QString listed;
    if (!m_list->nameOfRow(row, &listed))
        return false;
    EntryCursor found = FindEntryAt(db, m_table, row);
    // A row number freed by a deletion elsewhere is handed out again to the next entry
    // stored: the row must still hold the entry the list shows.
    if (found.atEnd() || found.Field(QStringLiteral("Name")) != listed)
        return false;
    cursor = std::move(found);
    return true;
}

std::optional<CategoryResult> CurrentCategory::openMainAt(qint64 row) {
    bool found = false;
    try {
        MainDb = OpenCatalogue(cataloguePath());
        found = locate(MainDb, row, MainRs);
    } catch (const CatalogueError& e) {
        MainRs.release();
        return failure(Status::StoreFailed, e.description());
    }
    if (!found)
        return notFound(*m_list, row);
    return std::nullopt;
}

CategoryResult CurrentCategory::view(qint64 row, QString* text) {
    // The old cursor goes first, so that after a failed lookup delete and move find no row to
    // act on rather than the row of another entry.
    MainRs.release();
    try {
        const CatalogueHandle db = OpenCatalogue(cataloguePath());
        if (!locate(db, row, MainRs))
            return notFound(*m_list, row);
        if (text)
            *text = MainRs.Field(QStringLiteral("Ref"));
    } catch (const CatalogueError& e) {
        return failure(Status::StoreFailed, e.description());
    }
    return done(row);
}

CategoryResult CurrentCategory::add(const QString& name, const QString& text) {
    if (name.isEmpty() || text.isEmpty())
        return failure(Status::EmptyField, kEmptyField);
    if (contains(name))
        return failure(Status::Duplicate, kDuplicate);

    qint64 row = -1;
    try {
        const CatalogueHandle db = OpenCatalogue(cataloguePath());
        row = AppendEntry(db, m_table, name, text).RowId();
    } catch (const CatalogueError& e) {
        return failure(Status::StoreFailed, e.description());
    }
    // Shown last, as typed; the list is sorted again only when the category is next loaded.
    emit entriesWritten(m_table, {row});
    const int listRow = m_list->appendUnsorted(name, row);
    emit entryAdded(listRow);
    return done(row);
}

CategoryResult CurrentCategory::rename(qint64 row, const QString& name, const QString& text) {
    if (name.isEmpty() || text.isEmpty())
        return failure(Status::EmptyField, kEmptyField);
    try {
        const CatalogueHandle db = OpenCatalogue(cataloguePath());
        EntryCursor rs;
        if (!locate(db, row, rs))
            return notFound(*m_list, row);
        UpdateEntry(rs, name, text);
    } catch (const CatalogueError& e) {
        return failure(Status::StoreFailed, e.description());
    }
    emit entriesWritten(m_table, {row});
    return done(row);
}

CategoryResult CurrentCategory::remove(qint64 row) {
    const int listRow = m_list->rowOf(row);
    if (listRow < 0)
        return notFound(*m_list, row);
    if (const std::optional<CategoryResult> failed = openMainAt(row))
        return *failed;
    try {
        DeleteEntry(MainRs);
    } catch (const CatalogueError& e) {
        return failure(Status::StoreFailed, e.description());
    }
    emit entriesWritten(m_table, {row});
    m_list->removeAt(listRow);
    emit entryRemoved(listRow);
    return done(row);
}

CategoryResult CurrentCategory::move(qint64 row, const QString& targetTable, const QString& name,
                                     const QString& text) {
    const int listRow = m_list->rowOf(row);
    if (listRow < 0)
        return notFound(*m_list, row);
    if (const std::optional<CategoryResult> failed = openMainAt(row))
        return *failed;
    qint64 moved = -1;
    try {
        // One transaction: the entry is either in the target category and gone from this
        // one, or nothing changed.
        MainRs = MoveEntry(MainRs, targetTable, name, text);
        moved = MainRs.RowId();
    } catch (const CatalogueError& e) {
        return failure(Status::StoreFailed, e.description());
    }
    emit entriesWritten(m_table, {row});
    emit entriesWritten(targetTable, {moved});
    m_list->removeAt(listRow);
    emit entryRemoved(listRow);
    return done(moved);
}

CategoryResult CurrentCategory::appendMany(const QList<NewEntry>& entries) {
    // The list answers the duplicate test by halving its sorted rows, so a large batch costs
    // no pass over the category; the batch's own names are told apart by the name set.
    NameSet batch(entries.size());
    for (int i = 0; i < int(entries.size()); ++i) {
        const NewEntry& e = entries.at(i);
        if (e.name.isEmpty() || e.text.isEmpty())
            return failure(Status::EmptyField, kEmptyField + QLatin1Char('\n') + e.name, i);
        if (contains(e.name) || !batch.insert(e.name))
            return failure(Status::Duplicate, kDuplicate + QLatin1Char('\n') + e.name, i);
    }

    QList<qint64> rows;
    try {
        const CatalogueHandle db = OpenCatalogue(cataloguePath());
        rows = AppendEntries(db, m_table, entries);
    } catch (const CatalogueError& e) {
        return failure(Status::StoreFailed, e.description());
    }
    emit entriesWritten(m_table, rows);
    // Sorted into the list in one pass, not one insertion per name.
    QStringList names;
    names.reserve(entries.size());
    for (const NewEntry& e : entries)
        names << e.name;
    m_list->insertSortedMany(names, rows);
    emit entriesAdded(int(entries.size()));
    return done(rows.isEmpty() ? -1 : rows.constLast());
}

bool CurrentCategory::contains(const QString& name) const {
    return ExistsInList(name, *m_list);
}
