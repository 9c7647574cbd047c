#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <vector>

// A set of entry names where the same name by the name rule (NameRule.h: letter case
// ignored) counts once. Built for the large batches of the update merge: an open addressing
// table of (hash of the folded name, index), no folded copy and no allocation per name, so a
// category of a hundred thousand names is indexed in one pass.
class NameSet {
public:
    explicit NameSet(qsizetype expected = 0);

    // False when the same name is in the set already.
    bool insert(const QString& name);
    bool contains(QStringView name) const;
    qsizetype size() const { return m_names.size(); }

private:
    struct Slot {
        std::uint64_t hash = 0; // 0: free
        qsizetype index = 0;
    };
    static std::uint64_t hash(QStringView name);
    // The slot holding the same name, or the free slot where it would go.
    std::size_t find(QStringView name, std::uint64_t h) const;
    void grow();

    QStringList m_names; // shared copies, in the order inserted
    std::vector<Slot> m_slots;
    std::size_t m_mask = 0;
};
