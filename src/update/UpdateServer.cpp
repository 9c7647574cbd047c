#include "update/UpdateServer.h"

#include "app/Ansi.h"
#include "catalogue/NameRule.h"

#include <QUrl>

#include <cstdint>
#include <vector>

namespace {

QString segment(const QString& text) {
    // Everything but the unreserved characters of RFC 3986, '/' and '%' included.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// Names already taken, the same name by the name rule (letter case ignored), without a
// folded copy of each: an open addressing table of (hash of the folded name, index into the
// names), a server's list of a hundred thousand names costing no allocation per name.
class FoldedNames {
public:
    explicit FoldedNames(const QStringList& names, qsizetype expected) : m_names(names) {
        std::size_t size = 16;
        while (size < std::size_t(expected) * 2)
            size *= 2;
        m_slots.assign(size, Slot{});
        m_mask = size - 1;
    }
    // False when an equal name is there already; otherwise remembers the name (which the
    // caller appends to the names as their next one).
    bool insert(QStringView name) {
        if ((m_count + 1) * 2 > m_slots.size())
            grow();
        const std::uint64_t h = hash(name);
        std::size_t i = h & m_mask;
        for (; m_slots[i].hash; i = (i + 1) & m_mask) {
            if (m_slots[i].hash == h && NameRule::equal(m_names.at(m_slots[i].index), name))
                return false;
        }
        m_slots[i] = Slot{h, m_names.size()};
        ++m_count;
        return true;
    }

private:
    struct Slot {
        std::uint64_t hash = 0; // 0: free
        qsizetype index = 0;
    };
    // Of the folded code points, so that names the name rule calls equal share it.
    static std::uint64_t hash(QStringView name) {
        std::uint64_t h = 0xcbf29ce484222325ull;
        for (qsizetype i = 0; i < name.size(); ++i) {
            char32_t cp = name[i].unicode();
            if (QChar::isHighSurrogate(cp) && i + 1 < name.size() && name[i + 1].isLowSurrogate())
                cp = QChar::surrogateToUcs4(name[i].unicode(), name[++i].unicode());
            h = (h ^ NameRule::fold(cp)) * 0x100000001b3ull;
        }
        h ^= h >> 33;
        return h ? h : 1;
    }
    void grow() {
        std::vector<Slot> old;
        old.swap(m_slots);
        m_slots.assign(old.size() * 2, Slot{});
        m_mask = m_slots.size() - 1;
        for (const Slot& s : old) {
            if (!s.hash)
                continue;
            std::size_t i = s.hash & m_mask;
            while (m_slots[i].hash)
                i = (i + 1) & m_mask;
            m_slots[i] = s;
        }
    }

    const QStringList& m_names;
    std::vector<Slot> m_slots;
    std::size_t m_mask = 0;
    std::size_t m_count = 0;
};

bool isControl(QChar c) {
    return c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
           c == QChar::ParagraphSeparator;
}

} // namespace

namespace UpdateServer {

QString listUrl(const QString& serverUrl, const QString& table) {
    return serverUrl + QStringLiteral("/vt_upd/") + segment(table) + QStringLiteral("/spisok.txt");
}

QString recordUrl(const QString& serverUrl, const QString& table, const QString& name) {
    return serverUrl + QStringLiteral("/vt_upd/") + segment(table) + QStringLiteral("/base/") +
           segment(name);
}

NameProblem nameProblem(QStringView name) {
    if (name.isEmpty())
        return NameProblem::Empty;
    if (NameRule::length(name) > NameRule::kMaxLength)
        return NameProblem::TooLong;
    if (name == u"." || name == u"..")
        return NameProblem::DotName;
    for (QChar c : name) {
        if (isControl(c))
            return NameProblem::ControlCharacter;
        if (c == QLatin1Char('/') || c == QLatin1Char('\\'))
            return NameProblem::PathSeparator;
    }
    return NameProblem::None;
}

NameList parseList(const QByteArray& bytes) {
    NameList list;
    const QString text = Ansi::decode(bytes);
    // About one name per 20 bytes: the table is sized once for most lists.
    FoldedNames seen(list.names, bytes.size() / 20);
    qsizetype start = 0;
    const qsizetype size = text.size();
    auto take = [&](qsizetype end) {
        const QStringView name = QStringView(text).mid(start, end - start);
        if (name.isEmpty())
            ++list.blank;
        else if (!isSafeName(name))
            ++list.unsafe;
        else if (seen.insert(name))
            list.names << name.toString();
        else
            ++list.repeated;
    };
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        take(i);
        if (c == QLatin1Char('\r') && i + 1 < size && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    // The last name has no line break after it; a list that ends with one has no more.
    if (start < size)
        take(size);
    return list;
}

QByteArray listFile(const QStringList& names) {
    return Ansi::encode(names.join(QStringLiteral("\r\n")));
}

} // namespace UpdateServer
