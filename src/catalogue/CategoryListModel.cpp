#include "catalogue/CategoryListModel.h"

#include <algorithm>
#include <vector>

namespace {

// Each character's place in the list order: its lower-case form, with "е" and "ё" sharing
// the base letter and told apart by the low bits, so "ё" sorts right after "е". The mapping
// is one-to-one on folded characters, so comparing weights one by one is comparing the
// folded names, and a name begins with a text exactly when its weights begin with the text's.
inline quint32 weight(char16_t c) {
    if (c < 0x80) {
        if (c >= u'A' && c <= u'Z')
            c += 32;
        return quint32(c) << 2;
    }
    const char16_t lower = QChar(c).toLower().unicode();
    if (lower == u'\u0435') // е
        return (0x435u << 2) | 1;
    if (lower == u'\u0451') // ё
        return (0x435u << 2) | 2;
    return quint32(lower) << 2;
}

// The weights of the first three characters packed into one integer (a missing character
// counts below any real one), so most comparisons of a sort are one integer comparison.
quint64 head(const QString& s) {
    quint64 h = 0;
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < 3; ++i)
        h = (h << 19) | (i < n ? weight(s.at(i).unicode()) + 1 : 0);
    return h;
}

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

int CategoryListModel::compareNames(const QString& a, const QString& b) {
    const qsizetype n = std::min(a.size(), b.size());
    const QChar* pa = a.constData();
    const QChar* pb = b.constData();
    for (qsizetype i = 0; i < n; ++i) {
        if (pa[i] == pb[i])
            continue;
        const quint32 wa = weight(pa[i].unicode());
        const quint32 wb = weight(pb[i].unicode());
        if (wa != wb)
            return wa < wb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool CategoryListModel::startsWithFolded(const QString& name, const QString& text) {
    if (name.size() < text.size())
        return false;
    const QChar* pn = name.constData();
    const QChar* pt = text.constData();
    for (qsizetype i = 0; i < text.size(); ++i)
        if (pn[i] != pt[i] && weight(pn[i].unicode()) != weight(pt[i].unicode()))
            return false;
    return true;
}

void CategoryListModel::setNames(QStringList names) {
    beginResetModel();
    const int n = int(names.size());
    struct Item {
        quint64 head;
        int index;
    };
    std::vector<Item> order(n);
    for (int i = 0; i < n; ++i)
        order[i] = {head(names.at(i)), i};
    std::stable_sort(order.begin(), order.end(), [&names](const Item& x, const Item& y) {
        if (x.head != y.head)
            return x.head < y.head;
        return compareNames(names.at(x.index), names.at(y.index)) < 0;
    });
    m_names.clear();
    m_names.reserve(n);
    for (const Item& item : order)
        m_names.append(std::move(names[item.index]));
    m_sortedCount = n;
    endResetModel();
}

void CategoryListModel::clear() {
    beginResetModel();
    m_names.clear();
    m_sortedCount = 0;
    endResetModel();
}

int CategoryListModel::insertSorted(const QString& name) {
    const auto sortedEnd = m_names.cbegin() + m_sortedCount;
    const int row = int(std::upper_bound(m_names.cbegin(), sortedEnd, name,
                                         [](const QString& value, const QString& element) {
                                             return compareNames(value, element) < 0;
                                         }) -
                        m_names.cbegin());
    beginInsertRows(QModelIndex(), row, row);
    m_names.insert(row, name);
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
    if (row < m_sortedCount)
        --m_sortedCount;
    endRemoveRows();
}

int CategoryListModel::findFirstWithPrefix(const QString& text) const {
    if (m_names.isEmpty())
        return -1;
    if (text.isEmpty())
        return 0;
    // Names that begin with the text stand together in the sorted rows, starting where the
    // text itself would be inserted.
    const auto sortedEnd = m_names.cbegin() + m_sortedCount;
    const auto it = std::lower_bound(m_names.cbegin(), sortedEnd, text,
                                     [](const QString& element, const QString& value) {
                                         return compareNames(element, value) < 0;
                                     });
    if (it != sortedEnd && startsWithFolded(*it, text))
        return int(it - m_names.cbegin());
    // The rows appended unsorted come last; there are few of them.
    for (int row = m_sortedCount; row < count(); ++row)
        if (startsWithFolded(m_names.at(row), text))
            return row;
    return -1;
}
