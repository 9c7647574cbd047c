#pragma once

#include <QAbstractListModel>
#include <QString>
#include <QStringList>

#include <vector>

// The names of the current category as the main list shows them: sorted by the name rule
// (NameRule.h: letter case ignored, "ё" right after "е"), kept sorted by binary-search insertion,
// plus a tail of names appended by the add window, which are shown last in the order they were
// added. Each name carries the stored row it came from, so that commands act on that very row
// even where two entries share a name.
class CategoryListModel : public QAbstractListModel {
    Q_OBJECT

public:
    // The stored row of an item (qint64; -1 when unknown).
    static constexpr int RowIdRole = Qt::UserRole + 1;

    explicit CategoryListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Replaces every name; they are sorted, equal names keeping their given order. The list
    // itself is kept as given (shared, not copied); only the order of its rows is worked out.
    // rowIds, when given, holds the stored row of each name (in the names' order).
    void setNames(QStringList names, QList<qint64> rowIds = {});
    void clear();

    int count() const { return int(m_order.size()); }
    const QString& name(int row) const { return m_names.at(m_order[row]); }
    // The stored row of a displayed row; -1 when it is not known.
    qint64 rowId(int row) const { return m_rowIds.at(m_order[row]); }
    // The displayed row of a stored row; -1 when no item carries it.
    int rowOf(qint64 rowId) const;
    // The name of the item carrying the stored row; false when no item carries it. Quick:
    // the entry view asks on every change of the selection.
    bool nameOfRow(qint64 rowId, QString* name) const;
    // Every name in displayed order.
    QStringList names() const;

    // Inserts into the sorted rows at the place the sort gives (after equal names).
    int insertSorted(const QString& name, qint64 rowId = -1);
    // Adds a new last row without sorting it in.
    int appendUnsorted(const QString& name, qint64 rowId = -1);
    void removeAt(int row);

    // The first row, in displayed order, whose first n characters equal the n characters
    // of the text with letter case ignored; -1 when none does. An empty text gives row 0.
    int findFirstWithPrefix(const QString& text) const;

    // The name rule as the list uses it (NameRule.h): the folded name, the list's order
    // (negative, zero or positive like strcmp), and whether the name begins with the text.
    static QString fold(const QString& text);
    static int compareNames(const QString& a, const QString& b);
    static bool startsWithFolded(const QString& name, const QString& text);

private:
    // The index into m_names of the item carrying the stored row, or -1.
    qsizetype indexOfRowId(qint64 rowId) const;

    QStringList m_names;    // in the order they were given and added
    QList<qint64> m_rowIds; // the stored row of each of m_names (shared with the cursor)
    // Rows read in storage order and appended since ascend, so a row is found by halving.
    bool m_rowIdsAscending = true;
    std::vector<int> m_order; // displayed row -> index into m_names
    int m_sortedCount = 0;    // rows [0, m_sortedCount) are sorted; the rest were appended
};
