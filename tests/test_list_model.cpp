#include "catalogue/CategoryListModel.h"

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>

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

} // namespace

class TestListModel : public QObject {
    Q_OBJECT

private slots:
    void sortsLikeTheAlphabetIgnoringCase_data();
    void sortsLikeTheAlphabetIgnoringCase();
    void randomListsSortAsTheReferenceDoes();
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
