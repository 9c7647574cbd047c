/*
 * Shows a category's names as a flat Qt list model. m_names and m_rowIds hold them in storage
 * order, and m_order maps each shown row to its storage index. The first m_sortedCount rows of
 * m_order are in name order: setNames() sorts them all with NameSorter, and insertSorted()
 * binary-searches that part. appendUnsorted() adds rows after it, which findFirstWithPrefix()
 * scans one by one. Lookups by row id binary-search m_rowIds while m_rowIdsAscending holds and
 * scan it otherwise.
 */
#include "catalogue/CategoryListModel.h"

#include "catalogue/NameRule.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

// Multikey quicksort of row numbers by their names: names sharing long prefixes (series,
// versions) are split one character at a time instead of being compared from the start
// again and again. Rows are plain indices, so sorting needs no copy of the names.
class NameSorter {
public:
    // Only the pointer is kept. setNames() sorts before it moves the names away, so the array
    // outlives the sort.
    explicit NameSorter(const QString* names) : m_names(names) {}

    void sort(int* rows, qsizetype n) { sortFrom(rows, n, 0); }

private:
    // The weight of UTF-16 unit d of a row's name, plus one; 0 past its end, so shorter
    // names sort first.
    quint32 weightAt(int row, qsizetype d) const {
        const QString& name = m_names[row];
        return d < name.size() ? NameRule::unitWeight(name, d) + 1 : 0;
    }

    // Order of two rows whose names agree on their first d characters; equal names keep
    // their storage order.
    bool lessFrom(int a, int b, qsizetype d) const {
        // Both names eventually weigh 0 past their ends, so the loop always ends. Equal names are
        // ordered by storage index.
        for (;; ++d) {
            const quint32 wa = weightAt(a, d);
            const quint32 wb = weightAt(b, d);
            if (wa != wb)
                return wa < wb;
            if (wa == 0)
                return a < b;
        }
    }

    // Each pass splits rows by their weight at depth d: [0, lt) is lighter than the pivot, [lt,
    // gt) equal, [gt, n) heavier. The outer groups are sorted at the same depth by recursion. The
    // equal group loops on at d + 1, since its names agree up to d. Groups of 12 or fewer go to
    // insertion sort.
    void sortFrom(int* a, qsizetype n, qsizetype d) const {
        while (n > 12) {
            const quint32 pivot = weightAt(a[n / 2], d);
            qsizetype lt = 0, i = 0, gt = n;
            while (i < gt) {
                const quint32 w = weightAt(a[i], d);
                if (w < pivot)
                    std::swap(a[lt++], a[i++]);
                else if (w > pivot)
                    std::swap(a[i], a[--gt]);
                else
                    ++i;
            }
            sortFrom(a, lt, d);
            sortFrom(a + gt, n - gt, d);
            // With three rows named "ab" in a large group, depth 2 weighs 0 for each, so the pivot
            // is 0. Sorting the indices puts them in storage order.
            if (pivot == 0) {
                // Names that ended here are equal: storage order decides.
                std::sort(a + lt, a + gt);
                return;
            }
            a += lt;
            n = gt - lt;
            ++d;
        }
        // The sort is stable by index through lessFrom(), which starts at d because the group
        // already agrees before it.
        for (qsizetype i = 1; i < n; ++i)
            for (qsizetype j = i; j > 0 && lessFrom(a[j], a[j - 1], d); --j)
                std::swap(a[j], a[j - 1]);
    }

    const QString* m_names;
};

} // namespace

CategoryListModel::CategoryListModel(QObject* parent) : QAbstractListModel(parent) {}

// A flat list: no valid index has children.
int CategoryListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant CategoryListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count())
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return name(index.row());
    if (role == RowIdRole)
        return rowId(index.row());
    return {};
}

QStringList CategoryListModel::names() const {
    QStringList shown;
    shown.reserve(count());
    for (int i : m_order)
        shown.append(m_names.at(i));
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

void CategoryListModel::setNames(QStringList names, QList<qint64> rowIds) {
    // Ids of the wrong count become -1 for every row; indexOfRowId() refuses negative ids, so
    // those rows cannot be found by id.
    if (rowIds.size() != names.size())
        rowIds = QList<qint64>(names.size(), -1);
    beginResetModel();
    m_order.resize(names.size());
    std::iota(m_order.begin(), m_order.end(), 0);
    NameSorter(names.constData()).sort(m_order.data(), qsizetype(m_order.size()));
    m_names = std::move(names);
    m_rowIds = std::move(rowIds);
    m_rowIdsAscending = std::is_sorted(m_rowIds.cbegin(), m_rowIds.cend());
    // Every row is now in the sorted part, so no unsorted rows are left.
    m_sortedCount = count();
    endResetModel();
}

void CategoryListModel::clear() {
    beginResetModel();
    m_names.clear();
    m_rowIds.clear();
    m_rowIdsAscending = true;
    m_order.clear();
    m_sortedCount = 0;
    endResetModel();
}

// upper_bound searches only the sorted part, and a new name goes after its equals. Shown
// "a","b","b","c" plus "b" gives row 3, and any unsorted rows move down by one. The name is stored
// last, and m_order gets that storage index at the row.
int CategoryListModel::insertSorted(const QString& name, qint64 rowId) {
    const auto sortedEnd = m_order.cbegin() + m_sortedCount;
    const int row = int(std::upper_bound(m_order.cbegin(), sortedEnd, name,
                                         [this](const QString& value, int element) {
                                             return compareNames(value, m_names.at(element)) < 0;
                                         }) -
                        m_order.cbegin());
    beginInsertRows(QModelIndex(), row, row);
    m_names.append(name);
    if (!m_rowIds.isEmpty() && rowId <= m_rowIds.constLast())
        m_rowIdsAscending = false;
    m_rowIds.append(rowId);
    m_order.insert(m_order.begin() + row, int(m_names.size()) - 1);
    ++m_sortedCount;
    endInsertRows();
    return row;
}

// m_sortedCount is left alone, so the row stays out of the binary searches.
int CategoryListModel::appendUnsorted(const QString& name, qint64 rowId) {
    const int row = count();
    beginInsertRows(QModelIndex(), row, row);
    m_names.append(name);
    if (!m_rowIds.isEmpty() && rowId <= m_rowIds.constLast())
        m_rowIdsAscending = false;
    m_rowIds.append(rowId);
    m_order.push_back(int(m_names.size()) - 1);
    endInsertRows();
    return row;
}

// The row is a shown row. Storage indices above the removed one drop by one to keep m_order a
// permutation: [1,2,0] with row 0 removed gives [1,0].
void CategoryListModel::removeAt(int row) {
    if (row < 0 || row >= count())
        return;
    beginRemoveRows(QModelIndex(), row, row);
    const int index = m_order[row];
    m_order.erase(m_order.begin() + row);
    m_names.removeAt(index);
    m_rowIds.removeAt(index);
    for (int& i : m_order)
        if (i > index)
            --i;
    if (row < m_sortedCount)
        --m_sortedCount;
    endRemoveRows();
}

// Returns a storage index, not a shown row. Ids [3,5,9] give 1 for 5; for 4, lower_bound stops at
// 5, so the result is -1.
qsizetype CategoryListModel::indexOfRowId(qint64 rowId) const {
    if (rowId < 0)
        return -1;
    if (!m_rowIdsAscending)
        return m_rowIds.indexOf(rowId);
    const auto it = std::lower_bound(m_rowIds.cbegin(), m_rowIds.cend(), rowId);
    return it != m_rowIds.cend() && *it == rowId ? it - m_rowIds.cbegin() : -1;
}

int CategoryListModel::rowOf(qint64 rowId) const {
    const qsizetype index = indexOfRowId(rowId);
    if (index < 0)
        return -1;
    // Mapping a storage index back to a shown row scans m_order.
    const auto it = std::find(m_order.cbegin(), m_order.cend(), int(index));
    return it == m_order.cend() ? -1 : int(it - m_order.cbegin());
}

bool CategoryListModel::nameOfRow(qint64 rowId, QString* name) const {
    const qsizetype index = indexOfRowId(rowId);
    if (index < 0)
        return false;
    // A null name only tests that the id is there.
    if (name)
        *name = m_names.at(index);
    return true;
}

int CategoryListModel::findFirstWithPrefix(const QString& text) const {
    if (m_order.empty())
        return -1;
    if (text.isEmpty())
        return 0;
    // Names that begin with the text stand together in the sorted rows, starting where the
    // text itself would be inserted.
    const auto sortedEnd = m_order.cbegin() + m_sortedCount;
    // The first name not ordered before the text is the only sorted candidate. Shown "ab","ac","b"
    // with text "ac" gives row 1.
    const auto it = std::lower_bound(m_order.cbegin(), sortedEnd, text,
                                     [this](int element, const QString& value) {
                                         return compareNames(m_names.at(element), value) < 0;
                                     });
    if (it != sortedEnd && startsWithFolded(m_names.at(*it), text))
        return int(it - m_order.cbegin());
    // The rows appended unsorted come last; there are few of them.
    for (int row = m_sortedCount; row < count(); ++row)
        if (startsWithFolded(name(row), text))
            return row;
    return -1;
}
