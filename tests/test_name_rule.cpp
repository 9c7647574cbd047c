/*
 * Checks that one rule for comparing names gives the same answer everywhere names are compared:
 * the QString comparison, the UTF-8 collation, equality, the prefix test, folding, the catalogue
 * lookup, the category list's sort, search and insertion, the duplicate test and the hashed name
 * set. A data table gives pairs of names with their expected order and prefix result, and one test
 * runs each pair through all of these. A seeded random test checks the list's sort against the
 * collation on mixed letters. An exhaustive test checks that folding never changes whether a code
 * point needs a surrogate pair.
 */
#include "base/catalogue/CatalogueStore.h"
#include "base/catalogue/CategoryListModel.h"
#include "base/catalogue/CurrentCategory.h"
#include "base/catalogue/NameRule.h"
#include "base/catalogue/NameSet.h"
#include "support/BaseTestEnv.h"

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QTest>

namespace {

// Reduces any comparison result to -1, 0 or 1, so results of any size can be checked against the
// table's order column; sign(-7) is -1.
int sign(int v) {
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

// Runs the byte-level comparison the collation uses on two QStrings; the sizes passed are UTF-8
// byte counts, not character counts.
int collate(const QString& a, const QString& b) {
    const QByteArray ua = a.toUtf8(), ub = b.toUtf8();
    return sign(NameRule::compareUtf8(ua.constData(), ua.size(), ub.constData(), ub.size()));
}

} // namespace

using TestEnv = BaseTestEnv;

class TestNameRule : public QObject {
    Q_OBJECT

private slots:
    void everyUserOfTheRuleAgrees_data();
    void everyUserOfTheRuleAgrees();
    void listOrderIsTheCollationOrder();
    void foldingKeepsTheLength();
};

void TestNameRule::everyUserOfTheRuleAgrees_data() {
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("order");     // sign of a against b; 0: the same name
    QTest::addColumn<bool>("aBeginsB"); // a begins with b

    // Rows are written as UTF-8 literals, so Cyrillic, Greek and characters beyond the basic plane
    // read as they will be compared.
    auto row = [](const char* tag, const char* a, const char* b, int order, bool prefix) {
        QTest::newRow(tag) << QString::fromUtf8(a) << QString::fromUtf8(b) << order << prefix;
    };
    row("Ё is ё", "ЁЛКА", "ёлка", 0, true);
    row("е before ё", "ель", "ёж", -1, false);
    row("ё before ж", "ёж", "жук", -1, false);
    // е and ё must stay different letters even though the rule merges letter case, and е sorts
    // first.
    row("е is not ё", "Ежик", "Ёжик", -1, false);
    row("ё does not begin with е", "ёлка", "ел", 1, false);
    row("Cyrillic letter case", "Сапёр", "САПЁР", 0, true);
    row("Latin letter case", "DOOM", "doom", 0, true);
    row("Latin before Cyrillic", "Zork", "арканоид", -1, false);
    row("Latin A is not Cyrillic А", "A", "А", -1, false);
    row("Kelvin sign is k", "\u212Aelvin", "KELVIN", 0, true);
    // A longer name that begins with a shorter one sorts after it, so order is 1 while the prefix
    // test holds.
    row("Kelvin sign begins with k", "\u212Aelvin", "k", 1, true);
    row("long s is s", "\u017Fapper", "SAPPER", 0, true);
    row("final sigma is sigma", "σοφος", "ΣΟΦΟΣ", 0, true);
    row("final sigma begins", "σοφος", "ΣΟΦΟ", 1, true);
    row("Deseret capital is small", "\U00010400x", "\U00010428X", 0, true);
    row("Deseret begins", "\U00010400bc", "\U00010428", 1, true);
    // In plain UTF-16 unit order the lead surrogate 0xD801 would come before 0xFF21. These rows
    // therefore catch any comparer that sorts by raw units instead of by code point.
    row("beyond the plane after fullwidth A", "\U00010428", "\uFF21", 1, false);
    row("beyond the plane after private use", "\U00010400", "\uE000", 1, false);
    row("shorter first", "Doom", "Doom 3", -1, false);
}

// The SQL collation, the store's lookup (its index and collation), the list's order, the
// list's search and the add window's duplicate test all give the same answer.
void TestNameRule::everyUserOfTheRuleAgrees() {
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, order);
    QFETCH(bool, aBeginsB);

    QCOMPARE(sign(NameRule::compare(a, b)), order);
    // Swapping the arguments must flip the sign, so the rule is tested as antisymmetric in both
    // forms.
    QCOMPARE(sign(NameRule::compare(b, a)), -order);
    QCOMPARE(collate(a, b), order);
    QCOMPARE(collate(b, a), -order);
    QCOMPARE(NameRule::equal(a, b), order == 0);
    QCOMPARE(NameRule::startsWith(a, b), aBeginsB);
    // Folded forms must match exactly when the rule calls the names equal, because the hashed set
    // relies on fold.
    QCOMPARE(NameRule::fold(a) == NameRule::fold(b), order == 0);

    TestEnv env;
    const QString path = env.path(QStringLiteral("Vantrelic.dat"));
    CreateCatalogue(path);
    CatalogueHandle db = OpenCatalogue(path);
    AppendEntry(db, QStringLiteral("Games"), a, QStringLiteral("text"));
    // a was stored and b is looked up, so exactly one record is found only when the rule calls
    // them the same name.
    QCOMPARE(FindEntry(db, QStringLiteral("Games"), b).RecordCount(), order == 0 ? 1 : 0);

    CategoryListModel list;
    QAbstractItemModelTester tester(&list);
    list.setNames({b, a});
    // b is given first, so equal names are expected to keep the order they were given.
    QCOMPARE(list.names(), order < 0 ? QStringList({a, b}) : QStringList({b, a}));
    list.setNames({a});
    QCOMPARE(list.findFirstWithPrefix(b), aBeginsB ? 0 : -1);
    // insertSorted returns b's new row. When a sorts before or equals b, b goes after it at row 1.
    // For example, "ель" against "ёж" has order -1, so "ёж" lands at row 1.
    QCOMPARE(list.insertSorted(b), order <= 0 ? 1 : 0);

    QCOMPARE(ExistsInList(b, QStringList{a}), order == 0);
    // The list is reset because insertSorted just added b to it.
    list.setNames({a});
    QCOMPARE(ExistsInList(b, list), order == 0);

    // The update's set of names, which finds the new ones by hashing.
    NameSet names;
    QVERIFY(names.insert(a));
    QCOMPARE(names.contains(b), order == 0);
    // A second insert is refused only when b folds to the same key as a.
    QCOMPARE(names.insert(b), order != 0);
}

// The list sorts by UTF-16 units and the collation by code points; on any mix of letters the
// two orders are one.
void TestNameRule::listOrderIsTheCollationOrder() {
    // Mixes case pairs, the Kelvin sign and long s that fold onto ASCII, е and ё, the three sigma
    // forms, private-use and fullwidth characters, characters beyond the basic plane, a space and
    // a digit.
    const QStringList letters = {
        "a",          "A",          "k",          "\u212A",     "s",      "\u017F",
        "е",          "Е",          "ё",          "Ё",          "ж",      "σ",
        "ς",          "Σ",          "\uE000",     "\uFF21",     "\uFF41", "\U00010400",
        "\U00010428", "\U0001F600", "\U000104B0", "\U000104D8", " ",      "9"};
    // A fixed seed makes any failing round repeat exactly.
    QRandomGenerator rng(4711);
    for (int round = 0; round < 200; ++round) {
        QStringList names;
        for (int i = 0; i < 40; ++i) {
            QString name;
            // bounded(4) yields 0 to 3, so each name has 1 to 4 letters.
            for (int n = 1 + int(rng.bounded(4)); n > 0; --n)
                name += letters[int(rng.bounded(int(letters.size())))];
            names << name;
        }
        CategoryListModel list;
        list.setNames(names);
        const QStringList sorted = list.names();
        // Adjacent rows of the sorted list must never go down under the collation.
        for (int i = 1; i < sorted.size(); ++i)
            QVERIFY2(collate(sorted[i - 1], sorted[i]) <= 0,
                     qPrintable(sorted[i - 1] + QStringLiteral(" / ") + sorted[i]));
        // Every ordered pair is checked, 1600 per round, so the QString comparison matches the
        // UTF-8 collation both ways.
        for (const QString& x : names)
            for (const QString& y : names)
                QCOMPARE(collate(x, y), sign(NameRule::compare(x, y)));
    }
}

// Positions in a folded name are positions in the name: the list's search and sort rely on it.
void TestNameRule::foldingKeepsTheLength() {
    // Every code point is checked, skipping surrogates, which are not characters on their own.
    for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF)
            continue;
        const char32_t f = NameRule::fold(cp);
        // Folding must keep a basic-plane code point in the basic plane and a supplementary one
        // outside it. That keeps the UTF-16 length unchanged; for example, U+10400 and U+10428
        // both take two units.
        if (QChar::requiresSurrogates(cp) != QChar::requiresSurrogates(f))
            QFAIL(qPrintable(QString::number(uint(cp), 16)));
    }
}

QTEST_MAIN(TestNameRule)
#include "test_name_rule.moc"
