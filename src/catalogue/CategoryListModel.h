#pragma once

#include <QAbstractListModel>
#include <QString>
#include <QStringList>

#include <vector>

// The names of the current category as the main list shows them: sorted by the name rule
// (NameRule.h: letter case ignored, "ё" right after "е"), kept sorted by binary-search insertion,
// plus a tail of names appended by the add window, which are shown last in the order they were
// added.
class CategoryListModel : public QAbstractListModel {
    Q_OBJECT

public:
    explicit CategoryListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Replaces every name; they are sorted, equal names keeping their given order. The list
    // itself is kept as given (shared, not copied); only the order of its rows is worked out.
    void setNames(QStringList names);
    void clear();

    int count() const { return int(m_order.size()); }
    const QString& name(int row) const { return m_names.at(m_order[row]); }
    // Every name in displayed order.
    QStringList names() const;

    // Inserts into the sorted rows at the place the sort gives (after equal names).
    int insertSorted(const QString& name);
    // Adds a new last row without sorting it in.
    int appendUnsorted(const QString& name);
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
    QStringList m_names;      // in the order they were given and added
    std::vector<int> m_order; // displayed row -> index into m_names
    int m_sortedCount = 0;    // rows [0, m_sortedCount) are sorted; the rest were appended
};
