/*
 * Serves a category's names to Qt views by mapping each displayed row through m_order to an item
 * number. Items below readCount() come from the shared packed read, and higher ones come from
 * m_added and m_addedRows. Rows [0, m_sortedCount) stay sorted by the name rule and are searched
 * by halving with partition_point. Rows past that were appended unsorted and are scanned one by
 * one. A removal only flags the item in m_gone and drops its row, so item numbers never shift, and
 * every full replacement goes through reset().
 */
#include "base/catalogue/CategoryListModel.h"

#include "base/catalogue/NameRule.h"

#include <algorithm>
#include <iterator>
#include <numeric>

CategoryListModel::CategoryListModel(QObject* parent) : QAbstractListModel(parent) {}

CategoryListModel::~CategoryListModel() = default;

// A flat list: only the invisible root has rows.
int CategoryListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant CategoryListModel::data(const QModelIndex& index, int role) const {
    // An index past count(), such as one kept from before a removal, gives an empty QVariant.
    if (!index.isValid() || index.row() >= count())
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return name(index.row());
    if (role == RowIdRole)
        return rowId(index.row());
    return {};
}

QString CategoryListModel::nameAt(quint32 item) const {
    const std::size_t read = readCount();
    // With a read of 5 names, item 7 is m_added[2]; the same split is used by rowAt, compareItem
    // and itemStartsWith.
    return item < read ? m_read->name(item) : m_added.at(qsizetype(item - read));
}

qint64 CategoryListModel::rowAt(quint32 item) const {
    const std::size_t read = readCount();
    return item < read ? m_read->row(item) : m_addedRows.at(qsizetype(item - read));
}

int CategoryListModel::compareItem(quint32 item, const QString& text) const {
    const std::size_t read = readCount();
    // Read items are compared through the packed names and added ones through NameRule::compare,
    // so both kinds order alike in the halving searches.
    return item < read ? m_read->compare(item, text)
                       : NameRule::compare(m_added.at(qsizetype(item - read)), text);
}

bool CategoryListModel::itemStartsWith(quint32 item, const QString& text) const {
    const std::size_t read = readCount();
    return item < read ? m_read->startsWith(item, text)
                       : NameRule::startsWith(m_added.at(qsizetype(item - read)), text);
}

QStringList CategoryListModel::names() const {
    QStringList shown;
    shown.reserve(count());
    // Follows m_order, so the unsorted tail comes last and removed items are left out.
    for (const quint32 item : m_order)
        shown.append(nameAt(item));
    return shown;
}

QString CategoryListModel::fold(const QString& text) {
    return NameRule::fold(text);
}

int CategoryListModel::compareNames(const QString& a, const QString& b) {
    return NameRule::compare(a, b);
}

bool CategoryListModel::startsWithFolded(const QString& name, const QString& text) {
    return NameRule::startsWith(name, text);
}

void CategoryListModel::reset(std::shared_ptr<const PackedNames> read, QStringList added,
                              QList<qint64> rows, MappedArray<quint32> order) {
    // Allocated before the reset begins: running out of memory leaves the list as it was.
    std::vector<bool> gone((read ? read->size() : 0) + std::size_t(added.size()), false);
    beginResetModel();
    m_read = std::move(read);
    m_added = std::move(added);
    m_addedRows = std::move(rows);
    m_order = std::move(order);
    // reset() treats the whole given order as sorted, so its callers pass either a sorted order or
    // none.
    m_sortedCount = m_order.size();
    m_gone = std::move(gone);
    endResetModel();
}

void CategoryListModel::setNames(std::shared_ptr<const PackedNames> read) {
    MappedArray<quint32> order;
    // With no read, the order stays empty and the list is cleared.
    if (read)
        order = read->sortedOrder();
    reset(std::move(read), {}, {}, std::move(order));
}

void CategoryListModel::setNames(const QStringList& names, const QList<qint64>& rowIds) {
    // A rowIds list of any other length, the empty default included, is ignored: 3 names with 2
    // ids give {-1, -1, -1}.
    const QList<qint64> rows =
        rowIds.size() == names.size() ? rowIds : QList<qint64>(names.size(), -1);
    // Names that UTF-8 holds as they are are packed as a read packs them; a name with a lone
    // surrogate half is kept as given.
    const bool packable = std::all_of(names.cbegin(), names.cend(),
                                      [](const QString& n) { return n.isValidUtf16(); });
    if (packable) {
        auto packed = std::make_shared<PackedNames>();
        for (qsizetype i = 0; i < names.size(); ++i) {
            const QByteArray utf8 = names.at(i).toUtf8();
            packed->append(utf8.constData(), std::size_t(utf8.size()), rows.at(i));
        }
        setNames(std::shared_ptr<const PackedNames>(std::move(packed)));
        return;
    }
    // With no read, every item is an index into names, now m_added; the stable sort keeps equal
    // names in the given order.
    MappedArray<quint32> order;
    order.resize(std::size_t(names.size()));
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](quint32 a, quint32 b) {
        return NameRule::compare(names.at(qsizetype(a)), names.at(qsizetype(b))) < 0;
    });
    reset(nullptr, names, rows, std::move(order));
}

void CategoryListModel::clear() {
    reset(nullptr, {}, {}, {});
}

std::size_t CategoryListModel::lowerBound(const QString& text) const {
    // Only the sorted rows are halved; the appended tail is not in order.
    const quint32* first = m_order.data();
    return std::size_t(
        std::partition_point(first, first + m_sortedCount,
                             [&](quint32 item) { return compareItem(item, text) < 0; }) -
        first);
}

int CategoryListModel::insertSorted(const QString& name, qint64 rowId) {
    const quint32* first = m_order.data();
    // Using <= places the new name after its equals: in "a", "b", "b", "c", a new "b" goes to row
    // 3.
    const int row =
        int(std::partition_point(first, first + m_sortedCount,
                                 [&](quint32 item) { return compareItem(item, name) <= 0; }) -
            first);
    // One past the last item ever made; removed items still count, because m_added never shrinks.
    const auto item = quint32(readCount() + std::size_t(m_added.size()));
    m_added.append(name);
    m_addedRows.append(rowId);
    // m_gone must grow with every new item, since itemOfRow indexes it by item number.
    m_gone.push_back(false);
    beginInsertRows(QModelIndex(), row, row);
    m_order.insert(std::size_t(row), item);
    ++m_sortedCount;
    endInsertRows();
    return row;
}

void CategoryListModel::insertSortedMany(const QStringList& names, const QList<qint64>& rowIds) {
    if (names.isEmpty())
        return;
    const std::size_t oldCount = m_order.size();
    const std::size_t read = readCount();
    const auto firstItem = quint32(read + std::size_t(m_added.size()));
    // The views first see the new names as plain last rows; the reorder below then moves them as a
    // layout change.
    beginInsertRows(QModelIndex(), int(oldCount), int(oldCount) + int(names.size()) - 1);
    for (qsizetype i = 0; i < names.size(); ++i) {
        m_added.append(names.at(i));
        m_addedRows.append(rowIds.value(i, -1));
        m_gone.push_back(false);
        m_order.push_back(firstItem + quint32(i));
    }
    endInsertRows();

    // The new names sorted among themselves; each then goes after its equals among the sorted
    // rows, as insertSorted() puts it, found by halving from where the previous one went.
    const auto addedName = [&](quint32 item) -> const QString& {
        return m_added.at(qsizetype(item - read));
    };
    std::vector<quint32> fresh(m_order.begin() + oldCount, m_order.end());
    std::stable_sort(fresh.begin(), fresh.end(), [&](quint32 a, quint32 b) {
        return NameRule::compare(addedName(a), addedName(b)) < 0;
    });
    MappedArray<quint32> order;
    order.reserve(m_order.size());
    const quint32* sorted = m_order.data();
    // The variable at only moves forward. With sorted "a", "c", "e" and fresh "b", "d", "b" stops
    // at 1 after "a", "d" searches from 1 and stops at 2 after "c", and "e" is copied afterwards.
    std::size_t at = 0;
    for (const quint32 item : fresh) {
        const QString& name = addedName(item);
        const std::size_t end = std::size_t(
            std::partition_point(sorted + at, sorted + m_sortedCount,
                                 [&](quint32 old) { return compareItem(old, name) <= 0; }) -
            sorted);
        for (; at < end; ++at)
            order.push_back(sorted[at]);
        order.push_back(item);
    }
    // The rest of the sorted rows, then the rows the add window appended unsorted, still last.
    for (; at < oldCount; ++at)
        order.push_back(sorted[at]);

    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes still name rows of the old order with the new names at the end. They are
    // carried to the new rows through their items, before m_order is replaced.
    const QModelIndexList from = persistentIndexList();
    if (!from.isEmpty()) {
        // Indexed by item: firstItem + fresh.size() covers every item made so far.
        std::vector<int> newRow(std::size_t(firstItem) + fresh.size(), -1);
        for (std::size_t row = 0; row < order.size(); ++row)
            newRow[order[row]] = int(row);
        QModelIndexList to;
        to.reserve(from.size());
        for (const QModelIndex& index : from)
            to << this->index(newRow[m_order[std::size_t(index.row())]], index.column());
        changePersistentIndexList(from, to);
    }
    m_order = std::move(order);
    // The new names joined the sorted rows; the old unsorted tail stays after them.
    m_sortedCount += std::size_t(names.size());
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int CategoryListModel::appendUnsorted(const QString& name, qint64 rowId) {
    // The sorted count is left as it is, so this row joins the tail that searches scan one by one.
    const int row = count();
    const auto item = quint32(readCount() + std::size_t(m_added.size()));
    m_added.append(name);
    m_addedRows.append(rowId);
    m_gone.push_back(false);
    beginInsertRows(QModelIndex(), row, row);
    m_order.push_back(item);
    endInsertRows();
    return row;
}

void CategoryListModel::removeAt(int row) {
    if (row < 0 || row >= count())
        return;
    beginRemoveRows(QModelIndex(), row, row);
    // The item's name stays where it is, unlisted: no other item moves.
    m_gone[m_order[std::size_t(row)]] = true;
    m_order.erase(std::size_t(row));
    // Only a row inside the sorted prefix shortens it; removing a tail row leaves the prefix
    // alone.
    if (std::size_t(row) < m_sortedCount)
        --m_sortedCount;
    endRemoveRows();
}

std::ptrdiff_t CategoryListModel::itemOfRow(qint64 rowId) const {
    // -1 marks "no row" (a name given without one, nothing selected); every other rowid,
    // negative ones too, is a row any SQLite tool may have stored.
    if (rowId == -1)
        return -1;
    if (m_read) {
        const std::ptrdiff_t item = m_read->indexOfRow(rowId);
        // A read item that was removed is skipped, and the added items are then searched for the
        // same rowid.
        if (item >= 0 && !m_gone[std::size_t(item)])
            return item;
    }
    // A row number freed by a deletion may come back with an entry added since.
    const std::size_t read = readCount();
    // Searches from the newest added item back, so the latest listed item carrying the rowid is
    // found first.
    for (qsizetype k = m_addedRows.size() - 1; k >= 0; --k)
        if (m_addedRows.at(k) == rowId && !m_gone[read + std::size_t(k)])
            return std::ptrdiff_t(read + std::size_t(k));
    return -1;
}

int CategoryListModel::rowOf(qint64 rowId) const {
    const std::ptrdiff_t item = itemOfRow(rowId);
    if (item < 0)
        return -1;
    // A linear search of m_order maps the item to its displayed row.
    const auto it = std::find(m_order.begin(), m_order.end(), quint32(item));
    return it == m_order.end() ? -1 : int(it - m_order.begin());
}

bool CategoryListModel::nameOfRow(qint64 rowId, QString* name) const {
    const std::ptrdiff_t item = itemOfRow(rowId);
    if (item < 0)
        return false;
    // A null name only tests whether some listed item carries the row.
    if (name)
        *name = nameAt(quint32(item));
    return true;
}

int CategoryListModel::findFirstWithPrefix(const QString& text) const {
    if (m_order.empty())
        return -1;
    // An empty text gives row 0 whenever the list has any rows.
    if (text.isEmpty())
        return 0;
    // Names that begin with the text stand together in the sorted rows, starting where the
    // text itself would be inserted.
    const std::size_t at = lowerBound(text);
    if (at < m_sortedCount && itemStartsWith(m_order[at], text))
        return int(at);
    // The rows appended unsorted come last; there are few of them.
    for (std::size_t row = m_sortedCount; row < m_order.size(); ++row)
        if (itemStartsWith(m_order[row], text))
            return int(row);
    return -1;
}

bool CategoryListModel::contains(const QString& name) const {
    // Names equal by the rule stand together in the sorted rows, where the name would go.
    const std::size_t at = lowerBound(name);
    if (at < m_sortedCount && compareItem(m_order[at], name) == 0)
        return true;
    // Duplicates appended unsorted are found here, so the test also covers names not yet sorted
    // in.
    for (std::size_t row = m_sortedCount; row < m_order.size(); ++row)
        if (compareItem(m_order[row], name) == 0)
            return true;
    return false;
}
