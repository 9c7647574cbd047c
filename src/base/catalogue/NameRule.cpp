#include "base/catalogue/NameRule.h"

#include <QChar>

#include <algorithm>

namespace NameRule {

namespace {

// A pair of surrogates at i and i + 1.
bool pairAt(QStringView s, qsizetype i) {
    return i >= 0 && i + 1 < s.size() && QChar::isHighSurrogate(s[i].unicode()) &&
           QChar::isLowSurrogate(s[i + 1].unicode());
}

} // namespace

EntryFault entryFault(QStringView name, QStringView text) {
    if (name.isEmpty())
        return EntryFault::EmptyName;
    if (length(name) > kMaxLength)
        return EntryFault::NameTooLong;
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            return EntryFault::NameControl;
    }
    if (text.isEmpty())
        return EntryFault::EmptyText;
    if (text.contains(QChar(0)))
        return EntryFault::TextNul;
    return EntryFault::None;
}

QString entryFaultText(EntryFault fault) {
    switch (fault) {
    case EntryFault::None:
        break;
    case EntryFault::EmptyName:
        return QStringLiteral("Имя записи не может быть пустым");
    case EntryFault::NameTooLong:
        return QStringLiteral("Имя записи длиннее %1 символов").arg(kMaxLength);
    case EntryFault::NameControl:
        return QStringLiteral("Имя записи не может содержать управляющие символы");
    case EntryFault::EmptyText:
        return QStringLiteral("Текст записи не может быть пустым");
    case EntryFault::TextNul:
        return QStringLiteral("Текст записи не может содержать нулевой символ");
    }
    return QString();
}

char32_t nextCodePoint(const unsigned char*& p, const unsigned char* end) {
    const unsigned char c = *p++;
    if (c < 0x80)
        return c;
    int extra = 0;
    char32_t cp = 0;
    if ((c & 0xE0) == 0xC0) {
        extra = 1;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3;
        cp = c & 0x07;
    } else {
        return 0x110000 + c;
    }
    if (end - p < extra)
        return 0x110000 + c;
    for (int i = 0; i < extra; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0x110000 + c;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    // An overlong form, a surrogate half or a value past Unicode is no character either, as
    // QString::fromUtf8 has it: the list shows a name as the file's own lookups read it.
    static constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kLeast[extra] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
        return 0x110000 + c;
    p += extra;
    return cp;
}

namespace detail {

char32_t foldOutsideAsciiAndRussian(char32_t cp) {
    return cp > 0x10FFFF ? cp : QChar::toCaseFolded(cp);
}

std::uint32_t surrogateWeight(QStringView s, qsizetype i) {
    const char16_t c = s[i].unicode();
    // A letter beyond the plane folds to one beyond it too, so both parts stay surrogates.
    if (QChar::isHighSurrogate(c) && pairAt(s, i)) {
        const char32_t f = fold(QChar::surrogateToUcs4(c, s[i + 1].unicode()));
        return 0x40000u + ((f - 0x10000) >> 10);
    }
    if (QChar::isLowSurrogate(c) && pairAt(s, i - 1))
        return fold(QChar::surrogateToUcs4(s[i - 1].unicode(), c)) & 0x3FF;
    // A lone surrogate is weighed as the code point it would be.
    return std::uint32_t(c) << 2;
}

} // namespace detail

qsizetype length(QStringView name) {
    qsizetype n = name.size();
    for (qsizetype i = 0; i + 1 < name.size(); ++i) {
        if (pairAt(name, i)) {
            --n;
            ++i;
        }
    }
    return n;
}

QString fold(QStringView name) {
    QString out(name.size(), Qt::Uninitialized);
    QChar* dst = out.data();
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (pairAt(name, i)) {
            const char32_t f = fold(QChar::surrogateToUcs4(name[i], name[i + 1]));
            *dst++ = QChar(QChar::highSurrogate(f));
            *dst++ = QChar(QChar::lowSurrogate(f));
            ++i;
        } else {
            *dst++ = QChar(char16_t(fold(name[i].unicode())));
        }
    }
    return out;
}

int compare(QStringView a, QStringView b) {
    const qsizetype n = std::min(a.size(), b.size());
    const QChar* pa = a.data();
    const QChar* pb = b.data();
    for (qsizetype i = 0; i < n; ++i) {
        // The same unit weighs the same, unless it is half of a letter.
        if (pa[i] == pb[i] && !pa[i].isSurrogate())
            continue;
        const std::uint32_t wa = unitWeight(a, i);
        const std::uint32_t wb = unitWeight(b, i);
        if (wa != wb)
            return wa < wb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool equal(QStringView a, QStringView b) {
    return a.size() == b.size() && compare(a, b) == 0;
}

bool startsWith(QStringView name, QStringView text) {
    if (name.size() < text.size())
        return false;
    const QChar* pn = name.data();
    const QChar* pt = text.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (pn[i] == pt[i] && !pn[i].isSurrogate())
            continue;
        // Weighed within the whole name: a text that ends inside a letter's pair of units
        // does not begin the name.
        if (unitWeight(name, i) != unitWeight(text, i))
            return false;
    }
    return true;
}

int compareUtf8(const char* a, qsizetype sizeA, const char* b, qsizetype sizeB) {
    auto pa = reinterpret_cast<const unsigned char*>(a);
    auto pb = reinterpret_cast<const unsigned char*>(b);
    const unsigned char* endA = pa + sizeA;
    const unsigned char* endB = pb + sizeB;
    // Names are mostly ASCII and most comparisons end at the first letter.
    while (pa < endA && pb < endB && *pa < 0x80 && *pb < 0x80) {
        unsigned char ca = *pa, cb = *pb;
        if (ca >= 'A' && ca <= 'Z')
            ca += 'a' - 'A';
        if (cb >= 'A' && cb <= 'Z')
            cb += 'a' - 'A';
        if (ca != cb)
            return ca < cb ? -1 : 1;
        ++pa;
        ++pb;
    }
    while (pa < endA && pb < endB) {
        const char32_t ca = nextCodePoint(pa, endA);
        const char32_t cb = nextCodePoint(pb, endB);
        if (ca == cb)
            continue;
        const std::uint32_t wa = weight(ca);
        const std::uint32_t wb = weight(cb);
        if (wa != wb)
            return wa < wb ? -1 : 1;
    }
    if (pa < endA)
        return 1;
    if (pb < endB)
        return -1;
    return 0;
}

std::uint64_t hashUtf8(const char* bytes, qsizetype size) {
    auto p = reinterpret_cast<const unsigned char*>(bytes);
    const unsigned char* end = p + size;
    std::uint64_t h = 0xcbf29ce484222325ull;
    while (p < end) {
        char32_t cp = *p;
        if (cp < 0x80) {
            ++p;
            if (cp >= 'A' && cp <= 'Z')
                cp += 'a' - 'A';
        } else {
            cp = fold(nextCodePoint(p, end));
        }
        h = (h ^ cp) * 0x100000001b3ull;
    }
    // FNV alone leaves the low bits, which pick a slot of the index, poorly mixed.
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    return h ? h : 1;
}

} // namespace NameRule
