#pragma once

#include "base/catalogue/PackedNames.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// The names of the current category as the main list shows them: sorted by the name rule
// (NameRule.h: letter case ignored, "ё" right after "е"), kept sorted by binary-search insertion,
// plus a tail of names appended by the add window, which are shown last in the order they were
// added. Each name carries the stored row it came from, so that commands act on that very row
// even where two entries share a name. The names a load read stay packed as the store read
// them, shared with its cursor: a list of a million holds no string per name.
class CategoryListModel : public QAbstractListModel {
    Q_OBJECT

public:
    // The stored row of an item (qint64; -1 when unknown).
    static constexpr int RowIdRole = Qt::UserRole + 1;

    explicit CategoryListModel(QObject* parent = nullptr);
    ~CategoryListModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Replaces every name with the names and rows of a read, shared with its cursor; they
    // are sorted, equal names keeping their storage order.
    void setNames(std::shared_ptr<const PackedNames> read);
    // The same from a list of names; rowIds, when given, holds the stored row of each name
    // (in the names' order).
    void setNames(const QStringList& names, const QList<qint64>& rowIds = {});
    // Empties the list and lets go of its names.
    void clear();

    int count() const { return int(m_order.size()); }
    QString name(int row) const { return nameAt(m_order[std::size_t(row)]); }
    // The stored row of a displayed row; -1 when it is not known.
    qint64 rowId(int row) const { return rowAt(m_order[std::size_t(row)]); }
    // The displayed row of a stored row; -1 when no item carries it.
    int rowOf(qint64 rowId) const;
    // The name of the item carrying the stored row; false when no item carries it. Quick:
    // the entry view asks on every change of the selection.
    bool nameOfRow(qint64 rowId, QString* name) const;
    // Every name in displayed order.
    QStringList names() const;

    // Inserts into the sorted rows at the place the sort gives (after equal names).
    int insertSorted(const QString& name, qint64 rowId = -1);
    // Inserts every name at the place the sort gives, as insertSorted() one by one would, but
    // at the cost of one pass over the list: the names arrive as last rows and then take
    // their places in one reordering (rowsInserted, then layoutChanged; selections follow
    // their items). rowIds, when given, holds the stored row of each name.
    void insertSortedMany(const QStringList& names, const QList<qint64>& rowIds = {});
    // Adds a new last row without sorting it in.
    int appendUnsorted(const QString& name, qint64 rowId = -1);
    void removeAt(int row);

    // The first row, in displayed order, whose first n characters equal the n characters
    // of the text with letter case ignored; -1 when none does. An empty text gives row 0.
    int findFirstWithPrefix(const QString& text) const;
    // Whether an item has the name by the name rule: the add window's duplicate test. The
    // sorted rows are halved, so it is as quick on a million names as on ten.
    bool contains(const QString& name) const;

    // The name rule as the list uses it (NameRule.h): the folded name, the list's order
    // (negative, zero or positive like strcmp), and whether the name begins with the text.
    static QString fold(const QString& text);
    static int compareNames(const QString& a, const QString& b);
    static bool startsWithFolded(const QString& name, const QString& text);

private:
    // Items: [0, readCount()) the names of the read, then the names added since.
    std::size_t readCount() const { return m_read ? m_read->size() : 0; }
    QString nameAt(quint32 item) const;
    qint64 rowAt(quint32 item) const;
    // The item against a text by the name rule.
    int compareItem(quint32 item, const QString& text) const;
    bool itemStartsWith(quint32 item, const QString& text) const;
    // The item carrying the stored row and still listed, or -1.
    std::ptrdiff_t itemOfRow(qint64 rowId) const;
    // The first sorted row not before the text.
    std::size_t lowerBound(const QString& text) const;
    void reset(std::shared_ptr<const PackedNames> read, QStringList added, QList<qint64> rows,
               MappedArray<quint32> order);

    std::shared_ptr<const PackedNames> m_read;
    QStringList m_added;           // names added since the read (or all, when given as a list)
    QList<qint64> m_addedRows;     // their stored rows
    std::vector<bool> m_gone;      // items no longer listed
    MappedArray<quint32> m_order;  // displayed row -> item
    std::size_t m_sortedCount = 0; // rows [0, m_sortedCount) are sorted; the rest were appended
};
