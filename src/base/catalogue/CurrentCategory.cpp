#include "base/catalogue/CurrentCategory.h"

#include "base/catalogue/CatalogueCheck.h"
#include "base/catalogue/CatalogueStoreDetail.h"
#include "base/catalogue/CategoryListModel.h"
#include "base/catalogue/NameRule.h"
#include "base/catalogue/NameSet.h"
#include "base/platform/AppPath.h"

#include <algorithm>
#include <exception>
#include <new>
#include <stdexcept>

namespace {

using Status = CategoryResult::Status;

const QString kEmptyField = QStringLiteral("Поля не могут оставатся пустыми!");
const QString kDuplicate = QStringLiteral("Такая запись уже существует!");
const QString kWritesRefused =
    QStringLiteral("Файл каталога повреждён: до следующего запуска программы в него ничего не "
                   "записывается");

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

// A name or text the windows and the update must not store: empty, or holding a character
// that has no place there. Reported as an empty field is.
std::optional<CategoryResult> refusedEntry(const QString& name, const QString& text,
                                           int index = -1) {
    using Fault = NameRule::EntryFault;
    const Fault fault = NameRule::entryFault(name, text);
    if (fault == Fault::EmptyName || fault == Fault::EmptyText)
        return failure(Status::EmptyField,
                       index < 0 ? kEmptyField : kEmptyField + QLatin1Char('\n') + name, index);
    if (fault == Fault::NameControl || fault == Fault::TextNul) {
        const QString why = NameRule::entryFaultText(fault) + QLatin1Char('!');
        return failure(Status::EmptyField, index < 0 ? why : why + QLatin1Char('\n') + name, index);
    }
    // A name too long is the store's to refuse, with its own words.
    return std::nullopt;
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
    } catch (const std::exception&) {
        // Whatever else a crafted file provokes is reported, never left to end the program.
        MainRs.release();
        const QString description =
            catalogue_detail::outOfMemoryError(cataloguePath()).description();
        emit loadFailed(description);
        return failure(Status::StoreFailed, description);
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
    try {
        catalogue_detail::faultPoint("sort");
        m_list->setNames(std::move(read));
    } catch (const std::exception&) {
        // The sorted order could not be had (memory): reported like a damaged file.
        m_list->clear();
        MainRs.release();
        const QString description =
            catalogue_detail::outOfMemoryError(cataloguePath()).description();
        emit loadFailed(description);
        return failure(Status::StoreFailed, description);
    }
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
    if (const std::optional<CategoryResult> refused = refusedEntry(name, text))
        return *refused;
    if (contains(name))
        return failure(Status::Duplicate, kDuplicate);
    if (const std::optional<CategoryResult> refused = beforeWrite())
        return *refused;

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
    if (const std::optional<CategoryResult> refused = refusedEntry(name, text))
        return *refused;
    if (const std::optional<CategoryResult> refused = beforeWrite())
        return *refused;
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
    if (const std::optional<CategoryResult> refused = beforeWrite())
        return *refused;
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
    // An empty or long name is the store's to refuse, as it always was; the characters that
    // have no place in an entry are refused here, as for an addition.
    if (const NameRule::EntryFault fault = NameRule::entryFault(name, text);
        fault == NameRule::EntryFault::NameControl || fault == NameRule::EntryFault::TextNul)
        return *refusedEntry(name, text);
    if (const std::optional<CategoryResult> refused = beforeWrite())
        return *refused;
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
        if (const std::optional<CategoryResult> refused = refusedEntry(e.name, e.text, i))
            return *refused;
        if (contains(e.name) || !batch.insert(e.name))
            return failure(Status::Duplicate, kDuplicate + QLatin1Char('\n') + e.name, i);
    }
    if (const std::optional<CategoryResult> refused = beforeWrite())
        return *refused;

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

CategoryResult
CurrentCategory::appendBatches(const std::function<bool(QList<NewEntry>& batch)>& next) {
    // Each batch is checked as it comes, like appendMany() checks its one batch; a refusal
    // ends the transaction with nothing stored. Only the names are kept for the list.
    struct Refused {
        CategoryResult result;
    };
    if (const std::optional<CategoryResult> refused = beforeWrite())
        return *refused;
    NameSet batchNames;
    QStringList names;
    QList<qint64> rows;
    try {
        const CatalogueHandle db = OpenCatalogue(cataloguePath());
        rows = AppendEntryBatches(db, m_table, [&](QList<NewEntry>& batch) {
            if (!next(batch))
                return false;
            for (const NewEntry& e : std::as_const(batch)) {
                const int i = int(names.size());
                if (std::optional<CategoryResult> refused = refusedEntry(e.name, e.text, i))
                    throw Refused{*std::move(refused)};
                if (contains(e.name) || !batchNames.insert(e.name))
                    throw Refused{
                        failure(Status::Duplicate, kDuplicate + QLatin1Char('\n') + e.name, i)};
                names << e.name;
            }
            return true;
        });
    } catch (const Refused& r) {
        return r.result;
    } catch (const CatalogueError& e) {
        return failure(Status::StoreFailed, e.description());
    }
    m_list->insertSortedMany(names, rows);
    emit entriesAdded(int(names.size()));
    return done(rows.isEmpty() ? -1 : rows.constLast());
}

bool CurrentCategory::contains(const QString& name) const {
    return ExistsInList(name, *m_list);
}

void CurrentCategory::checkFileInBackground() {
    if (m_check)
        return;
    m_check = std::make_unique<CatalogueCheck>([this](const QString& damage) {
        // From the check's thread to this one; dropped when the category is gone first.
        QMetaObject::invokeMethod(
            this,
            [this, damage] {
                if (!m_writesRefused.isEmpty())
                    return;
                refuseWrites(kWritesRefused);
                emit fileDamaged(damage);
            },
            Qt::QueuedConnection);
    });
    m_check->start(cataloguePath());
}

void CurrentCategory::refuseWrites(const QString& reason) {
    m_writesRefused = reason;
}

std::optional<CategoryResult> CurrentCategory::beforeWrite() {
    if (!m_writesRefused.isEmpty())
        return failure(Status::StoreFailed, m_writesRefused);
    // The check's read lock would keep the write waiting.
    if (m_check)
        m_check->yield();
    return std::nullopt;
}
