/*
 * Checks the catalogue's search in two ways: a randomized comparison of CategoryListModel's prefix
 * lookup against a plain linear scan, and window tests that type into the main window's search
 * box. The randomized test uses a fixed seed, so every run replays the same 3000 rounds, and on a
 * mismatch it prints the names and the text before failing. Each window test builds a TestEnv
 * first and then a MainWindowFixture with the given names. Setting the box's text drives the
 * search. The assertions then read back the selection, the text pane, the screenshot state,
 * recorded message boxes, launcher calls and the INI setting.
 */
#include "base/catalogue/CategoryListModel.h"
#include "base/platform/GlobalMain.h"
#include "base/platform/Links.h"
#include "base/settings/INI.h"
#include "gui/main/frmMain.h"
#include "support/MainWindowFixture.h"
#include "support/TestEnv.h"

#include <QAbstractItemModelTester>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QtTest>

namespace {

// The search as the user has always known it: the first name in displayed order whose first
// n characters equal the n characters of the text, both lower-cased.
int linearSearch(const QStringList& shown, const QString& text) {
    // An empty list has no row to return, whatever the text, so -1 is checked before the
    // empty-text case.
    if (shown.isEmpty())
        return -1;
    // Empty text is a prefix of every name, so the first shown row, index 0, matches.
    if (text.isEmpty())
        return 0;
    const QString wanted = text.toLower();
    for (int i = 0; i < shown.size(); ++i) {
        // left() returns the whole name when it is shorter than the text, so a shorter name never
        // matches: for text "abcd", name "ab" gives "ab", which differs from "abcd". The cut is by
        // character count, and lower-casing both sides afterwards makes the comparison ignore
        // case.
        if (shown.at(i).left(text.size()).toLower() == wanted)
            return i;
    }
    // No name begins with the text.
    return -1;
}

// Letters whose case and order trip up naive folding: е/ё and Е/Ё, Latin next to Cyrillic,
// blanks, digits and punctuation.
const QString kAlphabet = QStringLiteral("аАбБеЕёЁжЖяЯaAbBeEzZ 09.-'!");

// The length is drawn uniformly from minLen to maxLen inclusive, which is why one is added to the
// exclusive bound. Each character is then drawn uniformly from kAlphabet. With minLen 0 the result
// may be empty.
QString randomText(QRandomGenerator& rng, int minLen, int maxLen) {
    const int len = minLen + int(rng.bounded(maxLen - minLen + 1));
    QString s;
    for (int i = 0; i < len; ++i)
        s += kAlphabet.at(int(rng.bounded(int(kAlphabet.size()))));
    return s;
}

// Upper- or lower-cases each character independently, so the lookup gets texts whose case differs
// from the stored name.
QString flipCase(QRandomGenerator& rng, const QString& text) {
    QString out;
    for (QChar c : text)
        out += rng.bounded(2) ? c.toUpper() : c.toLower();
    return out;
}

} // namespace

class TestSearch : public QObject {
    Q_OBJECT

private slots:
    void prefixLookupAgreesWithLinearScan();
    void searchSelects_data();
    void searchSelects();
    void emptyingTheBoxShowsTheFirstEntry();
    void hiddenCommands();
};

void TestSearch::prefixLookupAgreesWithLinearScan() {
    // A fixed seed makes every run draw the same names and texts, so a failure reproduces.
    QRandomGenerator rng(20240611);
    CategoryListModel model;
    // The tester follows the model's signals through every reset, insertion and removal below, and
    // fails the test through QtTest if any of them breaks the item-model rules.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    for (int round = 0; round < 3000; ++round) {
        QStringList names;
        // Draws 0 to 39 names, so empty lists are covered too.
        const int n = int(rng.bounded(40));
        for (int i = 0; i < n; ++i)
            names << randomText(rng, 1, 5);
        model.setNames(names);

        // Rows added while the category is shown: some sorted in, some appended at the end,
        // some removed.
        const int ops = int(rng.bounded(8));
        for (int i = 0; i < ops; ++i) {
            switch (rng.bounded(3)) {
            case 0:
                model.insertSorted(randomText(rng, 1, 5));
                break;
            case 1:
                model.appendUnsorted(randomText(rng, 1, 5));
                break;
            default:
                // Removal is skipped on an empty model, where there is no row to draw.
                if (model.count() > 0)
                    model.removeAt(int(rng.bounded(model.count())));
            }
        }

        // The expected answer is taken over names() as the model now lists them, so rows appended
        // unsorted count at their displayed place.
        const QStringList shown = model.names();
        for (int q = 0; q < 12; ++q) {
            QString text;
            // In two rounds of three the text comes from a shown name: a prefix from one character
            // to the full name, in random case. In one of four of those, one or two random
            // characters are added, which usually makes it match nothing.
            if (!shown.isEmpty() && rng.bounded(3) != 0) {
                const QString& base = shown.at(int(rng.bounded(int(shown.size()))));
                text = flipCase(rng, base.left(1 + int(rng.bounded(int(base.size())))));
                if (rng.bounded(4) == 0)
                    text += randomText(rng, 1, 2);
            } else {
                // Otherwise the text is 0 to 6 random characters, which covers the empty text and
                // texts that match no name.
                text = randomText(rng, 0, 6);
            }
            const int expected = linearSearch(shown, text);
            const int got = model.findFirstWithPrefix(text);
            // The inputs are printed only on a disagreement, just before QCOMPARE ends the test.
            if (got != expected) {
                qWarning() << "names" << shown << "text" << text;
                QCOMPARE(got, expected);
            }
        }
    }
}

void TestSearch::searchSelects_data() {
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("before"); // selected first, by typing it
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("selected");

    // For text "A" the expected name is "ab", not "Abc", although "Abc" is passed first. The match
    // is therefore taken in the order the window shows the names, not the order they are given.
    const QStringList abc{QStringLiteral("b"), QStringLiteral("Abc"), QStringLiteral("ab")};
    QTest::newRow("first in list order, either case")
        << abc << QString() << QStringLiteral("A") << QStringLiteral("ab");
    // "b" is selected first by typing it. "bx" then matches nothing, and the selection stays on
    // "b".
    QTest::newRow("no name begins with it: selection stays")
        << abc << QStringLiteral("b") << QStringLiteral("bx") << QStringLiteral("b");
    // No name continues "Doom" with a blank, so "Doom " matches nothing and the earlier selection
    // holds.
    QTest::newRow("name and a blank: selection stays")
        << QStringList{QStringLiteral("Doom"), QStringLiteral("Doom3")} << QStringLiteral("Doom")
        << QStringLiteral("Doom ") << QStringLiteral("Doom");
    QTest::newRow("name and a blank: a longer name continues with it")
        << QStringList{QStringLiteral("Doom"), QStringLiteral("Doom 3")} << QStringLiteral("Doom")
        << QStringLiteral("Doom ") << QStringLiteral("Doom 3");
    // The Cyrillic rows check that case folding covers ё/Ё as well as ordinary letters, with
    // upper-case text against lower-case names and the reverse.
    QTest::newRow("Cyrillic, upper-case text")
        << QStringList{QStringLiteral("ёлка"), QStringLiteral("Ежик"), QStringLiteral("яблоко")}
        << QString() << QStringLiteral("ЁЛ") << QStringLiteral("ёлка");
    QTest::newRow("Cyrillic, lower-case text")
        << QStringList{QStringLiteral("Ёлка"), QStringLiteral("ЕЖИК"), QStringLiteral("Яблоко")}
        << QString() << QStringLiteral("еж") << QStringLiteral("ЕЖИК");
    // "abcd" is longer than every name, so nothing matches and "ab" stays selected.
    QTest::newRow("longer than every name")
        << abc << QStringLiteral("ab") << QStringLiteral("abcd") << QStringLiteral("ab");
}

void TestSearch::searchSelects() {
    QFETCH(QStringList, names);
    QFETCH(QString, before);
    QFETCH(QString, text);
    QFETCH(QString, selected);
    // Declared before the fixture, so the environment outlives the window, which is destroyed
    // first.
    TestEnv env;
    MainWindowFixture f(named(names));
    // An empty before means no earlier selection is made. Otherwise typing it must already select
    // that name, so the final check tells whether the selection moved or stayed.
    if (!before.isEmpty()) {
        f.w.txtSearch->setText(before);
        QCOMPARE(f.w.selectedName(), before);
    }
    f.w.txtSearch->setText(text);
    QCOMPARE(f.w.selectedName(), selected);
    // Selecting from the search shows the entry.
    QCOMPARE(f.w.txtText->toPlainText(), QStringLiteral("Текст ") + selected);
    // The screenshot state must record the same selected name.
    QCOMPARE(f.w.screenshotState().CurrentItemName, selected);
}

void TestSearch::emptyingTheBoxShowsTheFirstEntry() {
    TestEnv env;
    // "a" is passed second but is expected once the box is emptied, so "first" means first as
    // shown.
    MainWindowFixture f(named({QStringLiteral("b"), QStringLiteral("a")}));
    f.w.txtSearch->setText(QStringLiteral("b"));
    QCOMPARE(f.w.selectedName(), QStringLiteral("b"));
    f.w.txtSearch->setText(QString());
    QCOMPARE(f.w.selectedName(), QStringLiteral("a"));
    QCOMPARE(f.w.txtText->toPlainText(), QStringLiteral("Текст a"));
}

void TestSearch::hiddenCommands() {
    TestEnv env;
    // The entry begins with the partner host, so typing the host also selects it by prefix.
    const QString partnerEntry = Links::PartnerHost + QStringLiteral(" — партнёр");
    MainWindowFixture f(named({QStringLiteral("padonki"), partnerEntry}));

    // The partner's host: a greeting, then its home page, minimized; the search still runs.
    f.w.txtSearch->setText(Links::PartnerHost);
    // Exactly one message box with no icon, and exactly one page opened through the launcher.
    QCOMPARE(env.dialogs.messages.size(), 1);
    QCOMPARE(env.dialogs.messages.at(0).text, QStringLiteral("Добро пожаловать на сайт"));
    QCOMPARE(env.dialogs.messages.at(0).title, QStringLiteral("Vantrelic"));
    QCOMPARE(env.dialogs.messages.at(0).icon, Dialogs::Icon::None);
    QCOMPARE(env.launcher.opened, QStringList{Links::PartnerSite});
    QCOMPARE(f.w.selectedName(), partnerEntry);

    // Only the exact word switches the language, and only the setting changes.
    f.w.txtSearch->setText(QStringLiteral("ПАДОНАК"));
    // The upper-case word leaves Lang at the fallback "none", so this command, unlike the search,
    // matches case exactly.
    QCOMPARE(ReadIni(QStringLiteral("Lang"), QStringLiteral("none")), QStringLiteral("none"));
    f.w.txtSearch->setText(QStringLiteral("падонак"));
    QCOMPARE(ReadIni(QStringLiteral("Lang"), QStringLiteral("none")), QStringLiteral("падонак"));
    // The counts are unchanged, so the language word shows no box and opens no page.
    QCOMPARE(env.dialogs.messages.size(), 1);
    QCOMPARE(env.launcher.opened.size(), 1);
}

QTEST_MAIN(TestSearch)
#include "test_search.moc"
