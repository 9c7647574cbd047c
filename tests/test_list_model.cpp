#include "base/catalogue/CategoryListModel.h"
#include "base/catalogue/NameRule.h"
#include "base/catalogue/PackedNames.h"

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>
#include <numeric>

namespace {

// The order users expect, written the plain way: lower-case each letter, and put "ё" right
// after "е" by spelling it as "е" plus a mark that sorts after the mark given to "е".
QString referenceKey(const QString& name) {
    QString key;
    for (QChar c : name) {
        const QChar l = c.toLower();
        if (l == QChar(0x435))
            key += QString(QChar(0x435)) + QChar(1);
        else if (l == QChar(0x451))
            key += QString(QChar(0x435)) + QChar(2);
        else
            key += l;
    }
    return key;
}

const QString kAlphabet = QStringLiteral("аАбБеЕёЁжЖяЯaAbBzZ 09.-'");

QString randomName(QRandomGenerator& rng) {
    QString s;
    const int len = 1 + int(rng.bounded(6));
    for (int i = 0; i < len; ++i)
        s += kAlphabet.at(int(rng.bounded(int(kAlphabet.size()))));
    return s;
}

// Names as a catalogue holds them, as UTF-8 bytes: mostly the one-byte form's characters (with
// long shared beginnings, as series have), some with characters it lacks (folding ones, letters
// beyond the Basic Multilingual Plane), and some bytes that are no UTF-8 at all.
QByteArray randomStoredName(QRandomGenerator& rng) {
    static const QStringList pieces = {"а",
                                       "А",
                                       "е",
                                       "Е",
                                       "ё",
                                       "Ё",
                                       "ж",
                                       "Я",
                                       "a",
                                       "A",
                                       "b",
                                       "B",
                                       "z",
                                       "Z",
                                       " ",
                                       "0",
                                       "9",
                                       "-",
                                       ".",
                                       "«",
                                       "é",
                                       "É",
                                       "ß",
                                       "Σ",
                                       "σ",
                                       "ς",
                                       "\u212A",
                                       "k",
                                       "Ї",
                                       "ї",
                                       "\U00010400",
                                       "\U00010428",
                                       "Need for Speed ",
                                       "Half-Life ",
                                       "Ёжик в тумане "};
    QByteArray name;
    const int parts = int(rng.bounded(rng.bounded(4) == 0 ? 12 : 5));
    for (int i = 0; i < parts; ++i)
        name += pieces.at(int(rng.bounded(int(pieces.size())))).toUtf8();
    if (rng.bounded(50) == 0)
        name.insert(int(rng.bounded(int(name.size()) + 1)), char(0x80 + rng.bounded(0x7F)));
    return name;
}

// How many names the large rounds take: VANTRELIC_AGREEMENT_ROWS=1000000 runs them at a
// million, outside the suite.
int largeRounds() {
    const int rows = qEnvironmentVariableIntValue("VANTRELIC_AGREEMENT_ROWS");
    return rows > 0 ? rows : 70000;
}

} // namespace

class TestListModel : public QObject {
    Q_OBJECT

private slots:
    void sortsLikeTheAlphabetIgnoringCase_data();
    void sortsLikeTheAlphabetIgnoringCase();
    void randomListsSortAsTheReferenceDoes();
    void packedNamesFollowTheNameRule();
    void rowsStayWithTheirNames();
};

void TestListModel::sortsLikeTheAlphabetIgnoringCase_data() {
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("letter case ignored")
        << QStringList{"b", "A", "c"} << QStringList{"A", "b", "c"};
    QTest::newRow("equal names keep storage order")
        << QStringList{"doom", "Doom", "DOOM"} << QStringList{"doom", "Doom", "DOOM"};
    QTest::newRow("ё after е, before ж") << QStringList{"жук", "ёлка", "ель", "Ёж", "ЕНОТ"}
                                         << QStringList{"ель", "ЕНОТ", "Ёж", "ёлка", "жук"};
    QTest::newRow("Latin before Cyrillic, digits first")
        << QStringList{"Блокнот", "excel 97", "7-Zip", "Adobe"}
        << QStringList{"7-Zip", "Adobe", "excel 97", "Блокнот"};
    QTest::newRow("a prefix before its longer names")
        << QStringList{"Doom 3", "Doom", "Doo"} << QStringList{"Doo", "Doom", "Doom 3"};
}

void TestListModel::sortsLikeTheAlphabetIgnoringCase() {
    QFETCH(QStringList, stored);
    QFETCH(QStringList, shown);
    CategoryListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setNames(stored);
    QCOMPARE(model.names(), shown);
}

void TestListModel::randomListsSortAsTheReferenceDoes() {
    QRandomGenerator rng(31337);
    for (int round = 0; round < 500; ++round) {
        QStringList names;
        const int n = int(rng.bounded(60));
        for (int i = 0; i < n; ++i)
            names << randomName(rng);

        QStringList expected = names;
        std::stable_sort(expected.begin(), expected.end(), [](const QString& a, const QString& b) {
            return referenceKey(a) < referenceKey(b);
        });
        CategoryListModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setNames(names);
        QCOMPARE(model.names(), expected);

        // Names sorted in one by one land where a full sort would put them (after equals).
        for (int i = 0; i < 5; ++i) {
            const QString extra = randomName(rng);
            model.insertSorted(extra);
            expected.insert(std::upper_bound(expected.begin(), expected.end(), extra,
                                             [](const QString& a, const QString& b) {
                                                 return referenceKey(a) < referenceKey(b);
                                             }),
                            extra);
        }
        QCOMPARE(model.names(), expected);

        // A batch (the update merge) lands where the same names one by one would, behind the
        // rows the add window appended; a selected item stays selected.
        if (round % 3 == 0)
            model.appendUnsorted(randomName(rng));
        QPersistentModelIndex selected;
        if (model.count() > 0)
            selected = model.index(int(rng.bounded(model.count())));
        const QString selectedName = selected.data().toString();
        CategoryListModel oneByOne;
        oneByOne.setNames(model.names());
        QStringList batch;
        for (int i = int(rng.bounded(8)); i > 0; --i)
            batch << randomName(rng);
        if (round % 3 == 0) {
            // setNames sorts the appended row in; keep it last as the model does.
            oneByOne.setNames(model.names().mid(0, model.count() - 1));
            for (const QString& name : batch)
                oneByOne.insertSorted(name);
            oneByOne.appendUnsorted(model.names().constLast());
        } else {
            for (const QString& name : batch)
                oneByOne.insertSorted(name);
        }
        model.insertSortedMany(batch);
        QCOMPARE(model.names(), oneByOne.names());
        if (selected.isValid())
            QCOMPARE(selected.data().toString(), selectedName);
    }
}

// The packed names give back what was stored, sort as a stable sort by the name rule does, and
// compare and match beginnings as the rule does; on small lists, and on long ones that take
// the sort's two threads and its closer looks at long shared beginnings.
void TestListModel::packedNamesFollowTheNameRule() {
    QRandomGenerator rng(4242);
    for (int round = 0; round < 400; ++round) {
        const int n = round < 396 ? int(rng.bounded(300)) : largeRounds();
        PackedNames packed;
        QStringList names;
        std::vector<qint64> rows;
        qint64 row = 0;
        // Rows as a read gives them (ascending, with gaps), or in any order (a table whose
        // rowids ran out).
        const bool ascending = round % 3 != 0;
        for (int i = 0; i < n; ++i) {
            const QByteArray stored = randomStoredName(rng);
            row = ascending ? row + (rng.bounded(8) == 0 ? 1 + qint64(rng.bounded(1000)) : 1)
                            : (qint64(rng.bounded(1 << 20)) << 21) + i;
            packed.append(stored.constData(), std::size_t(stored.size()), row);
            names << QString::fromUtf8(stored);
            rows.push_back(row);
        }
        QCOMPARE(packed.size(), std::size_t(n));
        QCOMPARE(packed.indexOfRow(-5), std::ptrdiff_t(-1));
        QCOMPARE(packed.indexOfRow(ascending ? row + 1 : (qint64(1) << 42)), std::ptrdiff_t(-1));
        for (int i = 0; i < n; ++i) {
            // Rows out of order are looked for one run at a time: a sample of them.
            const bool look = ascending || i % std::max(1, n / 200) == 0;
            if (packed.name(std::size_t(i)) != names.at(i) ||
                packed.row(std::size_t(i)) != rows[i] || (look && packed.indexOfRow(rows[i]) != i))
                QFAIL(qPrintable(QStringLiteral("name %1 came back as %2, row %3")
                                     .arg(names.at(i), packed.name(std::size_t(i)))
                                     .arg(packed.row(std::size_t(i)))));
        }

        std::vector<quint32> expected(static_cast<std::size_t>(n));
        std::iota(expected.begin(), expected.end(), 0u);
        std::stable_sort(expected.begin(), expected.end(), [&](quint32 a, quint32 b) {
            return NameRule::compare(names.at(int(a)), names.at(int(b))) < 0;
        });
        // One thread and two alike, whatever the machine's load.
        for (const int threads : {1, 2}) {
            const MappedArray<quint32> order = packed.sortedOrder(threads);
            QCOMPARE(order.size(), expected.size());
            for (std::size_t i = 0; i < expected.size(); ++i) {
                if (order[i] != expected[i])
                    QFAIL(
                        qPrintable(QStringLiteral("%1 thread(s), row %2: %3 where %4 belongs")
                                       .arg(threads)
                                       .arg(i)
                                       .arg(names.at(int(order[i])), names.at(int(expected[i])))));
            }
        }

        for (int q = 0; q < std::min(n, 2000); ++q) {
            const auto i = std::size_t(rng.bounded(n));
            const QString& other = names.at(int(rng.bounded(n)));
            const QString text =
                rng.bounded(2) ? other.left(int(rng.bounded(int(other.size()) + 1))) : other;
            const int want = NameRule::compare(names.at(int(i)), text);
            const int got = packed.compare(i, text);
            QCOMPARE((got > 0) - (got < 0), (want > 0) - (want < 0));
            QCOMPARE(packed.startsWith(i, text), NameRule::startsWith(names.at(int(i)), text));
        }
    }
}

void TestListModel::rowsStayWithTheirNames() {
    QRandomGenerator rng(4242);
    for (int round = 0; round < 200; ++round) {
        CategoryListModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QMap<qint64, QString> stored; // row -> name, as the store would hold them
        QStringList names;
        QList<qint64> rows;
        const int n = int(rng.bounded(30));
        // Rows as read (ascending), or in any order (a table whose rowids ran out).
        const bool ascending = round % 2 == 0;
        for (int i = 0; i < n; ++i) {
            names << randomName(rng);
            rows << (ascending ? 100 + i : 100 + int(rng.bounded(5000)) * 32 + i);
            stored.insert(rows.last(), names.last());
        }
        model.setNames(names, rows);
        qint64 next = ascending ? 1000 : 50;
        for (int op = 0; op < 10; ++op) {
            const QString name = randomName(rng);
            switch (rng.bounded(4)) {
            case 0:
                stored.insert(next, name);
                model.insertSorted(name, next++);
                break;
            case 1:
                stored.insert(next, name);
                model.appendUnsorted(name, next++);
                break;
            case 2: {
                QStringList batch;
                QList<qint64> batchRows;
                for (int i = int(rng.bounded(4)); i > 0; --i) {
                    batch << randomName(rng);
                    batchRows << next;
                    stored.insert(next++, batch.last());
                }
                model.insertSortedMany(batch, batchRows);
                break;
            }
            default:
                if (model.count() > 0) {
                    const int row = int(rng.bounded(model.count()));
                    stored.remove(model.rowId(row));
                    model.removeAt(row);
                }
            }
        }
        QCOMPARE(model.count(), int(stored.size()));
        for (int row = 0; row < model.count(); ++row) {
            const qint64 id = model.rowId(row);
            QCOMPARE(model.name(row), stored.value(id));
            QCOMPARE(model.rowOf(id), row);
            QString name;
            QVERIFY(model.nameOfRow(id, &name));
            QCOMPARE(name, model.name(row));
            QCOMPARE(model.data(model.index(row), CategoryListModel::RowIdRole).toLongLong(), id);
        }
        QCOMPARE(model.rowOf(999), -1);
        QVERIFY(!model.nameOfRow(999, nullptr));
    }
}

QTEST_GUILESS_MAIN(TestListModel)
#include "test_list_model.moc"
