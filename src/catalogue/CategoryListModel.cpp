#include "catalogue/CategoryListModel.h"

#include <algorithm>
#include <numeric>

namespace {
constexpr char16_t kSmallE = u'\u0435';   // е
constexpr char16_t kSmallYo = u'\u0451';  // ё
// "е" and "ё" share the base letter and differ by a mark after it, so "ё" sorts right after
// "е" as the alphabet has it, and no key is a prefix of another letter's key.
constexpr char16_t kMarkE = u'\u0002';
constexpr char16_t kMarkYo = u'\u0003';
} // namespace

CategoryListModel::CategoryListModel(QObject* parent) : QAbstractListModel(parent) {}

int CategoryListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant CategoryListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count())
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return m_names.at(index.row());
    return {};
}

QString CategoryListModel::fold(const QString& text) {
    QString out(text.size(), Qt::Uninitialized);
    QChar* dst = out.data();
    for (QChar c : text)
        *dst++ = c.toLower();
    return out;
}

QString CategoryListModel::sortKey(const QString& text) {
    QString key;
    key.reserve(text.size() + 2);
    for (QChar c : text) {
        const QChar lower = c.toLower();
        if (lower.unicode() == kSmallE || lower.unicode() == kSmallYo) {
            key += QChar(kSmallE);
            key += QChar(lower.unicode() == kSmallE ? kMarkE : kMarkYo);
        } else {
            key += lower;
        }
    }
    return key;
}

void CategoryListModel::setNames(QStringList names) {
    beginResetModel();
    const int n = int(names.size());
    QVector<QString> keys(n);
    for (int i = 0; i < n; ++i)
        keys[i] = sortKey(names.at(i));
    QVector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&keys](int a, int b) { return keys[a] < keys[b]; });
    m_names.clear();
    m_names.reserve(n);
    m_keys.clear();
    m_keys.reserve(n);
    for (int i : order) {
        m_names.append(std::move(names[i]));
        m_keys.append(std::move(keys[i]));
    }
    m_sortedCount = n;
    endResetModel();
}

void CategoryListModel::clear() {
    beginResetModel();
    m_names.clear();
    m_keys.clear();
    m_sortedCount = 0;
    endResetModel();
}

int CategoryListModel::insertSorted(const QString& name) {
    QString key = sortKey(name);
    const int row = int(std::upper_bound(m_keys.cbegin(), m_keys.cend(), key) - m_keys.cbegin());
    beginInsertRows(QModelIndex(), row, row);
    m_names.insert(row, name);
    m_keys.insert(row, std::move(key));
    ++m_sortedCount;
    endInsertRows();
    return row;
}

int CategoryListModel::appendUnsorted(const QString& name) {
    const int row = count();
    beginInsertRows(QModelIndex(), row, row);
    m_names.append(name);
    endInsertRows();
    return row;
}

void CategoryListModel::removeAt(int row) {
    if (row < 0 || row >= count())
        return;
    beginRemoveRows(QModelIndex(), row, row);
    m_names.removeAt(row);
    if (row < m_sortedCount) {
        m_keys.removeAt(row);
        --m_sortedCount;
    }
    endRemoveRows();
}

int CategoryListModel::findFirstWithPrefix(const QString& text) const {
    if (m_names.isEmpty())
        return -1;
    if (text.isEmpty())
        return 0;
    // Names sharing a key prefix stand together in the sorted rows, starting where the
    // prefix itself would be inserted; the key maps each character on its own, so a key
    // prefix is exactly a folded-name prefix.
    const QString key = sortKey(text);
    const auto it = std::lower_bound(m_keys.cbegin(), m_keys.cend(), key);
    if (it != m_keys.cend() && it->startsWith(key))
        return int(it - m_keys.cbegin());
    // The rows appended unsorted come last; there are few of them.
    const QString folded = fold(text);
    for (int row = m_sortedCount; row < count(); ++row) {
        const QString& n = m_names.at(row);
        if (n.size() >= folded.size() && fold(n.left(folded.size())) == folded)
            return row;
    }
    return -1;
}
