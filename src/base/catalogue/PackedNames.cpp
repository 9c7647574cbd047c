#include "base/catalogue/PackedNames.h"

#include "base/catalogue/NameRule.h"

#include <QStringView>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>
#include <sched.h>
#include <sys/mman.h>
#include <system_error>
#include <thread>
#include <unistd.h>

// ---- MappedArray ----

template <typename T> void MappedArray<T>::reserve(std::size_t n) {
    if (n <= m_capacity)
        return;
    const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    const std::size_t bytes = (n * sizeof(T) + page - 1) / page * page;
    void* p;
    if (m_data)
        p = mremap(m_data, m_capacity * sizeof(T), bytes, MREMAP_MAYMOVE);
    else
        p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    m_data = static_cast<T*>(p);
    m_capacity = bytes / sizeof(T);
}

template <typename T> void MappedArray<T>::reset() {
    if (m_data)
        munmap(m_data, m_capacity * sizeof(T));
    m_data = nullptr;
    m_size = 0;
    m_capacity = 0;
}

template class MappedArray<unsigned char>;
template class MappedArray<quint32>;
template class MappedArray<quint64>;

namespace {

// ---- the one-byte form ----

// Bytes 0x80..0xDF are U+0400..U+045F, the Cyrillic block; 0xE0..0xFF a few signs that names
// often hold. Names with any other character stay in UTF-8.
constexpr char16_t kSigns[32] = {
    0x00A0, 0x00AB, 0x00BB, 0x2013, 0x2014, 0x2116, 0x2026, 0x2018, 0x2019, 0x201C, 0x201D,
    0x00A9, 0x00AE, 0x2122, 0x00B0, 0x00B7, 0x00E9, 0x00E8, 0x00EA, 0x00E1, 0x00E0, 0x00F3,
    0x00F6, 0x00FC, 0x00E4, 0x00DF, 0x00F1, 0x00E7, 0x00ED, 0x00FA, 0x00E2, 0x00F4,
};

inline char16_t charOfByte(unsigned char b) {
    if (b < 0x80)
        return b;
    if (b < 0xE0)
        return char16_t(0x0400 + (b - 0x80));
    return kSigns[b - 0xE0];
}

// The byte of a code point, or -1 when the one-byte form has none.
inline int byteOfChar(char32_t c) {
    if (c < 0x80)
        return int(c);
    if (c >= 0x0400 && c < 0x0460)
        return int(0x80 + (c - 0x0400));
    for (int i = 0; i < 32; ++i)
        if (kSigns[i] == c)
            return 0xE0 + i;
    return -1;
}

} // namespace

// ---- PackedNames ----

void PackedNames::reserve(std::size_t names, std::size_t bytes) {
    m_offsets.reserve(names + 1);
    m_text.reserve(bytes);
}

void PackedNames::append(const char* utf8, std::size_t length, qint64 row) {
    if (m_offsets.empty())
        m_offsets.push_back(0);
    const std::size_t start = m_text.size();
    if (start + length >= kUtf8)
        throw std::bad_alloc();
    if (start + length > m_text.capacity())
        m_text.reserve(std::max({start + length, m_text.capacity() * 2, std::size_t(65536)}));
    m_text.resize(start + length);
    unsigned char* out = m_text.data() + start;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    const unsigned char* end = p + length;
    bool packed = true;
    while (p < end) {
        // ASCII and the Cyrillic block, nearly every character, without a call.
        const unsigned char c = *p;
        if (c < 0x80) {
            *out++ = c;
            ++p;
            continue;
        }
        if ((c == 0xD0 || c == 0xD1) && end - p >= 2 && (p[1] & 0xC0) == 0x80) {
            const unsigned cp = ((c & 0x1Fu) << 6) | (p[1] & 0x3Fu);
            if (cp < 0x0460) {
                *out++ = static_cast<unsigned char>(0x80 + (cp - 0x0400));
                p += 2;
                continue;
            }
        }
        // Invalid UTF-8 decodes past every code point, so it has no byte either.
        const int b = byteOfChar(NameRule::nextCodePoint(p, end));
        if (b < 0) {
            packed = false;
            break;
        }
        *out++ = static_cast<unsigned char>(b);
    }
    if (packed) {
        m_text.resize(std::size_t(out - m_text.data()));
    } else {
        std::memcpy(m_text.data() + start, utf8, length);
        m_offsets[m_offsets.size() - 1] |= kUtf8;
    }
    m_offsets.push_back(quint32(m_text.size()));

    if (m_runs.empty() || row != m_nextRow) {
        if (!m_runs.empty() && row < m_nextRow)
            m_rowsAscend = false;
        m_runs.push_back({size() - 1, row});
    }
    // No row follows the largest rowid (rowids are unique): nothing to wrap to.
    m_nextRow = row == std::numeric_limits<qint64>::max() ? row : row + 1;
}

void PackedNames::appendAll(PackedNames&& other) {
    const std::size_t count = other.size();
    if (count == 0)
        return;
    if (m_offsets.empty())
        m_offsets.push_back(0);
    const std::size_t base = m_text.size();
    const std::size_t added = other.m_text.size();
    if (base + added >= kUtf8)
        throw std::bad_alloc();
    const std::size_t first = size();
    m_text.resize(base + added);
    if (added)
        std::memcpy(m_text.data() + base, other.m_text.data(), added);
    // The end of the last name becomes the start of the other's first, with its mark.
    m_offsets[first] = quint32(base) | (other.m_offsets[0] & kUtf8);
    m_offsets.reserve(first + count + 1);
    for (std::size_t i = 1; i <= count; ++i)
        m_offsets.push_back(quint32(base + (other.m_offsets[i] & ~kUtf8)) |
                            (other.m_offsets[i] & kUtf8));
    if (!other.m_rowsAscend || (!m_runs.empty() && other.m_runs.front().row < m_nextRow))
        m_rowsAscend = false;
    for (const RowRun& run : other.m_runs) {
        if (!m_runs.empty() && run.first == 0 && run.row == m_nextRow)
            continue; // the rows go on without a gap
        m_runs.push_back({first + run.first, run.row});
    }
    m_nextRow = other.m_nextRow;
    other.clear();
}

void PackedNames::clear() {
    m_text.reset();
    m_offsets.reset();
    m_runs.clear();
    m_runs.shrink_to_fit();
    m_nextRow = 0;
    m_rowsAscend = true;
}

QString PackedNames::name(std::size_t i) const {
    const unsigned char* b = bytes(i);
    const unsigned char* e = bytesEnd(i);
    if (isUtf8(i))
        return QString::fromUtf8(reinterpret_cast<const char*>(b), e - b);
    QString s(e - b, Qt::Uninitialized);
    QChar* d = s.data();
    for (; b < e; ++b)
        *d++ = QChar(charOfByte(*b));
    return s;
}

qint64 PackedNames::row(std::size_t i) const {
    const auto it = std::upper_bound(m_runs.cbegin(), m_runs.cend(), i,
                                     [](std::size_t v, const RowRun& r) { return v < r.first; });
    const RowRun& run = *(it - 1);
    return run.row + qint64(i - run.first);
}

std::ptrdiff_t PackedNames::indexOfRow(qint64 row) const {
    auto inRun = [&](std::size_t r) -> std::ptrdiff_t {
        const RowRun& run = m_runs[r];
        const std::size_t end = r + 1 < m_runs.size() ? m_runs[r + 1].first : size();
        // Unsigned: rowids at both ends of the range are further apart than a signed
        // difference holds.
        const quint64 offset = quint64(row) - quint64(run.row);
        if (row < run.row || offset >= quint64(end - run.first))
            return -1;
        return std::ptrdiff_t(run.first + std::size_t(offset));
    };
    if (m_runs.empty())
        return -1;
    if (m_rowsAscend) {
        const auto it = std::upper_bound(m_runs.cbegin(), m_runs.cend(), row,
                                         [](qint64 v, const RowRun& r) { return v < r.row; });
        return it == m_runs.cbegin() ? -1 : inRun(std::size_t(it - m_runs.cbegin()) - 1);
    }
    for (std::size_t r = 0; r < m_runs.size(); ++r)
        if (const std::ptrdiff_t i = inRun(r); i >= 0)
            return i;
    return -1;
}

std::size_t PackedNames::bytesHeld() const {
    return m_text.size() + m_offsets.size() * sizeof(quint32) + m_runs.size() * sizeof(RowRun);
}

// ---- the list's order ----

namespace {} // namespace

// Sort keys: each character stands for a one-byte code that keeps the list's order. The
// characters of the one-byte form that have a letter of their own (ASCII and Cyrillic) get
// even codes in the order of their weights; any other character gets the odd code between its
// neighbours, which orders it right against them but not against another of its kind; 0 ends
// a name. A key holds the codes of a run of characters, and nothing after an odd code: keys
// that differ order their names, equal keys leave the names to a closer look.
class NameKeys {
public:
    explicit NameKeys(const PackedNames& names) : m_names(names) {}

    struct Table {
        std::vector<quint32> weights; // of the even codes, ascending
        std::array<unsigned char, 256> ofByte{};
        std::array<quint32, 256> weightOfByte{};
        Table() {
            for (char32_t c = 0x20; c < 0x7F; ++c)
                weights.push_back(NameRule::weight(c));
            for (char32_t c = 0x0400; c < 0x0460; ++c)
                weights.push_back(NameRule::weight(c));
            std::sort(weights.begin(), weights.end());
            weights.erase(std::unique(weights.begin(), weights.end()), weights.end());
            // Two codes a weight and one more below the first must fit in a byte.
            if (weights.size() > 127)
                weights.resize(127);
            for (int b = 0; b < 256; ++b)
                weightOfByte[b] = NameRule::weight(charOfByte(static_cast<unsigned char>(b)));
            for (int b = 0; b < 256; ++b)
                ofByte[b] =
                    codeOfWeight(NameRule::weight(charOfByte(static_cast<unsigned char>(b))));
        }
        unsigned char codeOfWeight(quint32 w) const {
            const auto it = std::lower_bound(weights.cbegin(), weights.cend(), w);
            const auto r = std::size_t(it - weights.cbegin());
            return static_cast<unsigned char>(it != weights.cend() && *it == w ? 2 * r + 2
                                                                               : 2 * r + 1);
        }
    };
    static const Table& table() {
        static const Table t;
        return t;
    }

    // Codes of characters [from, from + count) of name i, big end first, zero after the end
    // or an odd code.
    quint64 key(std::size_t i, std::size_t from, int count = 8) const {
        const Table& t = table();
        quint64 k = 0;
        int n = 0;
        if (!m_names.isUtf8(i)) {
            const unsigned char* e = m_names.bytesEnd(i);
            const unsigned char* p = std::min(m_names.bytes(i) + from, e);
            for (; n < count && p < e; ++n) {
                const unsigned char c = t.ofByte[*p++];
                k = (k << 8) | c;
                if (c & 1) {
                    ++n;
                    break;
                }
            }
        } else {
            const QString text = m_names.name(i);
            for (auto at = qsizetype(from); n < count && at < text.size(); ++n) {
                const unsigned char c = t.codeOfWeight(NameRule::unitWeight(text, at++));
                k = (k << 8) | c;
                if (c & 1) {
                    ++n;
                    break;
                }
            }
        }
        return n == 0 ? 0 : k << (8 * (count - n));
    }

    // Whether a key (of 8 codes) shows where its names differ no more: an end or an odd code.
    static bool settled(quint64 k) {
        for (int s = 0; s < 64; s += 8) {
            const auto c = static_cast<unsigned char>(k >> s);
            if (c == 0 || (c & 1))
                return true;
        }
        return false;
    }
    static bool hasOddCode(quint64 k) {
        for (int s = 0; s < 64; s += 8)
            if ((k >> s) & 1)
                return true;
        return false;
    }

    static quint32 weightOfByte(unsigned char b) { return table().weightOfByte[b]; }

    // Names i and j by the rule.
    int compare(std::size_t i, std::size_t j) const {
        if (m_names.isUtf8(i) || m_names.isUtf8(j))
            return NameRule::compare(m_names.name(i), m_names.name(j));
        const unsigned char* a = m_names.bytes(i);
        const unsigned char* b = m_names.bytes(j);
        const std::size_t na = std::size_t(m_names.bytesEnd(i) - a);
        const std::size_t nb = std::size_t(m_names.bytesEnd(j) - b);
        for (std::size_t k = 0; k < std::min(na, nb); ++k) {
            if (a[k] == b[k])
                continue;
            const quint32 wa = weightOfByte(a[k]), wb = weightOfByte(b[k]);
            if (wa != wb)
                return wa < wb ? -1 : 1;
        }
        return na == nb ? 0 : (na < nb ? -1 : 1);
    }

    // The first one or two codes of a name, its bucket.
    unsigned bucket(std::size_t i, int chars) const { return unsigned(key(i, 0, chars)); }

    // Sorts rows [0, n) of order, all names of one bucket (ascending storage order), with the
    // codes of characters 2..9 of each in keys.
    struct Item {
        quint64 k[3];
        quint32 idx;
    };

    // Sorts rows [0, n) of order, all names of one bucket (ascending storage order), with the
    // codes of characters 2..9 of each in keys; items is room for n.
    // Sorts rows [0, n) of order, all names of one bucket (ascending storage order): the
    // codes of their first `chars` characters (one or two), with the codes of the next 16 of
    // each in keys, two words a name; items is room for n.
    void sortBucket(quint32* order, const quint64* keys, std::size_t n, unsigned bucket, int chars,
                    Item* items) const {
        if (n < 2)
            return;
        const unsigned c1 = chars == 2 ? bucket >> 8 : bucket;
        const unsigned c2 = chars == 2 ? bucket & 0xFF : 0;
        if ((c1 & 1) || (c2 & 1)) {
            stableByRule(order, n);
            return;
        }
        if (c1 == 0 || (chars == 2 && c2 == 0))
            return; // equal names: storage order
        for (std::size_t k = 0; k < n; ++k)
            items[k] = Item{{keys[2 * k], keys[2 * k + 1], 0}, order[k]};
        sortItems(items, n, std::size_t(chars), 2);
        for (std::size_t k = 0; k < n; ++k)
            order[k] = items[k].idx;
    }

private:
    void stableByRule(quint32* order, std::size_t n) const {
        std::stable_sort(order, order + n,
                         [this](quint32 a, quint32 b) { return compare(a, b) < 0; });
    }

    // Sorts items whose names agree on their first `from` characters; their keys hold the next
    // 8 characters a word, in the first `words` words.
    void sortItems(Item* a, std::size_t n, std::size_t from, int words) const {
        std::sort(a, a + n, [](const Item& x, const Item& y) {
            if (x.k[0] != y.k[0])
                return x.k[0] < y.k[0];
            if (x.k[1] != y.k[1])
                return x.k[1] < y.k[1];
            if (x.k[2] != y.k[2])
                return x.k[2] < y.k[2];
            return x.idx < y.idx;
        });
        for (std::size_t i = 0; i < n;) {
            std::size_t j = i + 1;
            while (j < n && a[j].k[0] == a[i].k[0] && a[j].k[1] == a[i].k[1] &&
                   a[j].k[2] == a[i].k[2])
                ++j;
            if (j - i > 1) {
                bool odd = false, ended = false;
                for (int w = 0; w < words && !odd && !ended; ++w) {
                    odd = hasOddCode(a[i].k[w]);
                    ended = !odd && settled(a[i].k[w]);
                }
                if (odd) {
                    std::stable_sort(a + i, a + j, [this](const Item& x, const Item& y) {
                        return compare(x.idx, y.idx) < 0;
                    });
                } else if (!ended) {
                    // The same so far: the next 24 characters decide.
                    const std::size_t next = from + 8 * std::size_t(words);
                    for (std::size_t k = i; k < j; ++k) {
                        // The names lie all over the buffer: fetch ahead, the offset first.
                        if (k + 16 < j)
                            __builtin_prefetch(m_names.m_offsets.data() + a[k + 16].idx);
                        if (k + 8 < j)
                            __builtin_prefetch(m_names.bytes(a[k + 8].idx));
                        // Nothing after an end or an odd code, in the later words either.
                        bool done = false;
                        for (int w = 0; w < 3; ++w) {
                            a[k].k[w] = done ? 0 : key(a[k].idx, next + 8 * std::size_t(w));
                            done = done || settled(a[k].k[w]);
                        }
                    }
                    sortItems(a + i, j - i, next, 3);
                }
            }
            i = j;
        }
    }

    const PackedNames& m_names;
};

bool severalProcessors() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    const int processors = sched_getaffinity(0, sizeof allowed, &allowed) == 0
                               ? CPU_COUNT(&allowed)
                               : int(std::thread::hardware_concurrency());
    return processors >= 2;
}

MappedArray<quint32> PackedNames::sortedOrder(int threads) const {
    const std::size_t n = size();
    MappedArray<quint32> order;
    order.resize(n);
    if (n == 0)
        return order;
    const NameKeys keys(*this);
    NameKeys::table();

    // Two threads on a long list: each takes half of the names to count and scatter, then
    // half of the buckets to sort. Everything they share is read only but the output, of
    // which each writes its own part.
    const int parts =
        threads == 0 ? (n >= 20000 && severalProcessors() ? 2 : 1) : std::clamp(threads, 1, 2);
    const std::size_t half = n / 2;
    auto rangeOf = [&](int part) {
        return parts == 1 ? std::pair<std::size_t, std::size_t>{0, n}
                          : (part == 0 ? std::pair<std::size_t, std::size_t>{0, half}
                                       : std::pair<std::size_t, std::size_t>{half, n});
    };
    auto runParts = [&](auto&& work) {
        if (parts == 1) {
            work(0);
            return;
        }
        std::thread other;
        try {
            other = std::thread([&] { work(1); });
        } catch (const std::system_error&) {
            // No thread to be had: this one does both parts.
            work(0);
            work(1);
            return;
        }
        work(0);
        other.join();
    };

    // Names by their first codes: two on a long list, one on a short one, where the tables
    // of two would cost more than the sort. (The tables are mapped like the arrays, so that a
    // reload finds the allocator as the first load left it.)
    const int chars = n >= 65536 ? 2 : 1;
    const unsigned buckets = chars == 2 ? 65536 : 256;
    MappedArray<quint32> counts, next;
    counts.resize(std::size_t(parts) * buckets);
    next.resize(std::size_t(parts) * buckets);
    runParts([&](int part) {
        const auto [from, to] = rangeOf(part);
        quint32* c = counts.data() + std::size_t(part) * buckets;
        for (std::size_t i = from; i < to; ++i)
            ++c[keys.bucket(i, chars)];
    });
    MappedArray<quint32> bucketStart;
    bucketStart.resize(buckets + 1);
    {
        quint32 at = 0;
        for (unsigned b = 0; b < buckets; ++b) {
            bucketStart[b] = at;
            for (int p = 0; p < parts; ++p) {
                next[std::size_t(p) * buckets + b] = at;
                at += counts[std::size_t(p) * buckets + b];
            }
        }
        bucketStart[buckets] = at;
    }
    counts.reset();
    MappedArray<quint64> sortKeys;
    sortKeys.resize(2 * n);
    runParts([&](int part) {
        const auto [from, to] = rangeOf(part);
        quint32* at = next.data() + std::size_t(part) * buckets;
        for (std::size_t i = from; i < to; ++i) {
            const quint32 k = at[keys.bucket(i, chars)]++;
            order[k] = quint32(i);
            {
                // Two words: most names that share their beginnings part within 18 letters.
                const quint64 first = keys.key(i, std::size_t(chars));
                sortKeys[2 * k] = first;
                sortKeys[2 * k + 1] =
                    NameKeys::settled(first) ? 0 : keys.key(i, std::size_t(chars) + 8);
            }
        }
    });

    // Each thread sorts the buckets of about half of the names.
    unsigned split = buckets;
    if (parts == 2) {
        split = 0;
        while (split < buckets && bucketStart[split + 1] <= half)
            ++split;
    }
    runParts([&](int part) {
        const unsigned first = part == 0 ? 0 : split;
        const unsigned last = part == 0 ? split : buckets;
        quint32 largest = 0;
        for (unsigned b = first; b < last; ++b)
            largest = std::max(largest, bucketStart[b + 1] - bucketStart[b]);
        MappedArray<NameKeys::Item> items;
        items.resize(largest);
        for (unsigned b = first; b < last; ++b) {
            const quint32 s = bucketStart[b], e = bucketStart[b + 1];
            keys.sortBucket(order.data() + s, sortKeys.data() + 2 * s, e - s, b, chars,
                            items.data());
        }
    });
    return order;
}

// Whether the text can be weighed a unit at a time against a name of the one-byte form,
// which holds no surrogates.
static bool plainUnits(const QString& text) {
    for (QChar c : text)
        if (c.isSurrogate())
            return false;
    return true;
}

int PackedNames::compare(std::size_t i, const QString& text) const {
    if (isUtf8(i) || !plainUnits(text))
        return NameRule::compare(name(i), text);
    const unsigned char* a = bytes(i);
    const auto na = std::size_t(bytesEnd(i) - a);
    const auto nt = std::size_t(text.size());
    const QChar* t = text.constData();
    for (std::size_t k = 0; k < std::min(na, nt); ++k) {
        const char16_t ca = charOfByte(a[k]), cb = t[k].unicode();
        if (ca == cb)
            continue;
        const quint32 wa = NameRule::weight(ca), wb = NameRule::weight(cb);
        if (wa != wb)
            return wa < wb ? -1 : 1;
    }
    return na == nt ? 0 : (na < nt ? -1 : 1);
}

bool PackedNames::startsWith(std::size_t i, const QString& text) const {
    if (isUtf8(i) || !plainUnits(text))
        return NameRule::startsWith(name(i), text);
    const unsigned char* a = bytes(i);
    const auto na = std::size_t(bytesEnd(i) - a);
    if (na < std::size_t(text.size()))
        return false;
    const QChar* t = text.constData();
    for (std::size_t k = 0; k < std::size_t(text.size()); ++k) {
        const char16_t ca = charOfByte(a[k]), cb = t[k].unicode();
        if (ca != cb && NameRule::weight(ca) != NameRule::weight(cb))
            return false;
    }
    return true;
}
