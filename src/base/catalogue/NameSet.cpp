/*
 * Keeps a set of names in which names that NameRule::equal calls the same count once. It uses open
 * addressing with linear probing over a power-of-two slot table. Each slot holds a nonzero hash
 * and the index of its name in m_names, and a zero hash marks an empty slot. insert keeps the
 * table at most half full, so every probe ends at an empty slot.
 */
#include "base/catalogue/NameSet.h"

#include "base/catalogue/NameRule.h"

NameSet::NameSet(qsizetype expected) {
    std::size_t size = 16;
    // For example, expected 20 gives 16, then 32, then 64, the first power of two at least 40; the
    // mask then picks the low bits.
    while (size < std::size_t(expected) * 2)
        size *= 2;
    m_slots.assign(size, Slot{});
    m_mask = size - 1;
    m_names.reserve(expected);
}

std::uint64_t NameSet::hash(QStringView name) {
    // Of the folded code points, so that names the name rule calls the same share it.
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (qsizetype i = 0; i < name.size(); ++i) {
        char32_t cp = name[i].unicode();
        // A valid surrogate pair is folded as one code point, as NameRule does. A lone surrogate
        // is hashed as its own unit.
        if (QChar::isHighSurrogate(cp) && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(name[i], name[i + 1]);
            ++i;
        }
        h = (h ^ NameRule::fold(cp)) * 0x100000001b3ull;
    }
    // The low bits pick the slot; FNV alone leaves them poorly mixed.
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    // Zero marks an empty slot, so a hash of zero is stored as 1.
    return h ? h : 1;
}

std::size_t NameSet::find(QStringView name, std::uint64_t h) const {
    std::size_t i = h & m_mask;
    while (m_slots[i].hash &&
           (m_slots[i].hash != h || !NameRule::equal(m_names.at(m_slots[i].index), name)))
        i = (i + 1) & m_mask;
    return i;
}

bool NameSet::insert(const QString& name) {
    // Growth comes before the probe. For example, 8 names in 16 slots gives (8+1)*2 = 18 > 16, so
    // the table becomes 32 slots.
    if (std::size_t(m_names.size() + 1) * 2 > m_slots.size())
        grow();
    const std::uint64_t h = hash(name);
    const std::size_t i = find(name, h);
    // A filled slot here holds an equal name, so the set is left as it was.
    if (m_slots[i].hash)
        return false;
    m_slots[i] = Slot{h, m_names.size()};
    m_names.append(name);
    return true;
}

bool NameSet::contains(QStringView name) const {
    return m_slots[find(name, hash(name))].hash != 0;
}

void NameSet::grow() {
    std::vector<Slot> old;
    old.swap(m_slots);
    m_slots.assign(old.size() * 2, Slot{});
    m_mask = m_slots.size() - 1;
    for (const Slot& s : old) {
        if (!s.hash)
            continue;
        // Old slots are placed again by their stored hashes without any comparing, since their
        // names are already distinct; the indexes into m_names keep their values.
        std::size_t i = s.hash & m_mask;
        while (m_slots[i].hash)
            i = (i + 1) & m_mask;
        m_slots[i] = s;
    }
}
