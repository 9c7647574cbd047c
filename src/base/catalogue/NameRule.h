#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>

// When two entry names are the same name, and in which order names stand. One rule for the
// lookup collation of the catalogue file, the store's index of names, the order and the
// search of the main list, and the duplicate test of the add window:
// - letter case is ignored by Unicode simple case folding, one code point at a time, so
//   Cyrillic and Latin letters, the Kelvin sign, the final sigma and letters beyond the
//   Basic Multilingual Plane (Deseret) are all folded alike;
// - names are ordered by their folded code points, except that "ё" stands right after "е",
//   as the alphabet has it; "е" and "ё" stay different letters.
// Folding never changes the length of a name in UTF-16 units.
namespace NameRule {

// The longest name the catalogue keeps, in characters.
inline constexpr int kMaxLength = 50;

// What keeps an entry out of the catalogue, whoever offers it (the windows, the update, a
// move, any write of the store). A NUL cuts the text short for SQLite and for everything that
// reads the file as C strings; any other control character in a name hides it in the list and
// in the update's file names. A text keeps its tabs, line breaks and the rest.
enum class EntryFault {
    None,
    EmptyName,
    NameTooLong, // over kMaxLength characters
    NameControl, // a control character (NUL included) or a line or paragraph separator
    EmptyText,
    TextNul, // a NUL character
};
EntryFault entryFault(QStringView name, QStringView text);
// The fault in the user's words, without a closing mark; empty for None.
QString entryFaultText(EntryFault fault);

// The characters of a name: code points, so a letter beyond the Basic Multilingual Plane
// counts once, as the list shows it and as SQLite's length() counts it.
qsizetype length(QStringView name);

// The folded form of one code point.
char32_t fold(char32_t cp);
// The name folded one code point at a time.
QString fold(QStringView name);

// The order of names: negative, zero or positive like strcmp. Zero exactly when the folded
// names are equal.
int compare(QStringView a, QStringView b);
// Whether the names are the same name.
bool equal(QStringView a, QStringView b);
// Whether the name begins with the text, letter case ignored.
bool startsWith(QStringView name, QStringView text);

// The same order over UTF-8 bytes, for the SQL collation. A byte that starts no valid
// sequence stands for itself, after every code point, so broken text still compares
// consistently.
int compareUtf8(const char* a, qsizetype sizeA, const char* b, qsizetype sizeB);
// A hash of the folded name in UTF-8, never 0: names equal under compareUtf8 share it.
std::uint64_t hashUtf8(const char* p, qsizetype size);

// One code point of UTF-8, moving p past it. A byte that starts no valid sequence is taken
// alone and stands for itself as 0x110000 plus its value, past every code point.
char32_t nextCodePoint(const unsigned char*& p, const unsigned char* end);

// The place of one code point in the order; equal exactly when the folded code points are.
inline std::uint32_t weight(char32_t cp) {
    const char32_t f = fold(cp);
    if (f == 0x0435) // е
        return (0x435u << 2) | 1;
    if (f == 0x0451) // ё
        return (0x435u << 2) | 2;
    return std::uint32_t(f) << 2;
}

namespace detail {
char32_t foldOutsideAsciiAndRussian(char32_t cp);
std::uint32_t surrogateWeight(QStringView s, qsizetype i);
} // namespace detail

// The weight of the UTF-16 unit at i, such that comparing names unit by unit by these
// weights is comparing them by weight() code point by code point: a letter beyond the Basic
// Multilingual Plane is weighed in two parts, the high one above every other letter. Lets the
// list sort and search by position without decoding the names.
inline std::uint32_t unitWeight(QStringView s, qsizetype i) {
    const char16_t c = s[i].unicode();
    if (c < 0x80) {
        if (c >= u'A' && c <= u'Z')
            return std::uint32_t(c + 32) << 2;
        return std::uint32_t(c) << 2;
    }
    if ((c & 0xF800) == 0xD800)
        return detail::surrogateWeight(s, i);
    return weight(c);
}

} // namespace NameRule

inline char32_t NameRule::fold(char32_t cp) {
    if (cp < 0x80)
        return cp >= U'A' && cp <= U'Z' ? cp + 32 : cp;
    // The Russian alphabet, most of what is not ASCII here, without a call into Qt's tables.
    if (cp >= 0x0430 && cp <= 0x045F)
        return cp;
    if (cp >= 0x0410 && cp <= 0x042F)
        return cp + 0x20;
    if (cp >= 0x0400 && cp <= 0x040F)
        return cp + 0x50;
    return detail::foldOutsideAsciiAndRussian(cp);
}
