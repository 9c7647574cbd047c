// Every writer of the program, run in a child process whose writes fail past a file-size
// limit (as on a full disk): it reports the failure, and nothing is lost or left behind.
// The catalogue passes quick_check and holds exactly what it held or exactly the new state;
// other files keep their old bytes, and no temporary file stays in the folder.

#include "FaultSupport.h"

#include "catalogue/CatalogueStore.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace FaultSupport;

namespace {

// The limits a write meets. Cut: the new bytes stop part-way through the first page or
// block written; Grow: existing files can be rewritten but not made longer.
enum Limit { Nothing, Cut, Grow };

const QString kBigText = QString(20000, QLatin1Char('z'));

} // namespace

class TestWriteFaults : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void catalogueWrites_data();
    void catalogueWrites();
    void fileWrites_data();
    void fileWrites();

private:
    QTemporaryDir m_fixtures;
    QString m_catalogue;
};

void TestWriteFaults::initTestCase() {
    QVERIFY(m_fixtures.isValid());
    // A few pages per table, so that a write touches several, and one entry with a text
    // long enough to take pages of its own.
    m_catalogue = m_fixtures.filePath(QStringLiteral("Vantrelic.dat"));
    CreateCatalogue(m_catalogue);
    fill(m_catalogue, QStringLiteral("Games"), 300, QStringLiteral("Игра "));
    fill(m_catalogue, QStringLiteral("Programs"), 200, QStringLiteral("Program "));
    fill(m_catalogue, QStringLiteral("Other"), 1, QStringLiteral("Long "), 20000);
}

void TestWriteFaults::catalogueWrites_data() {
    QTest::addColumn<QStringList>("arguments"); // after the operation, before the file
    QTest::addColumn<int>("limit");

    const QStringList add{QStringLiteral("add"), QStringLiteral("Games"), QStringLiteral("Новая"),
                          QStringLiteral("Текст")};
    const QStringList addLong{QStringLiteral("add"), QStringLiteral("Games"),
                              QStringLiteral("Длинная"), kBigText};
    const QStringList edit{QStringLiteral("edit"), QStringLiteral("Games"),
                           QStringLiteral("Игра 150"), QStringLiteral("Игра сто пятьдесят"),
                           kBigText};
    const QStringList remove{QStringLiteral("delete"), QStringLiteral("Games"),
                             QStringLiteral("Игра 7")};
    const QStringList move{QStringLiteral("move"), QStringLiteral("Games"),
                           QStringLiteral("Игра 42"), QStringLiteral("Programs")};
    const QStringList moveLong{QStringLiteral("move"), QStringLiteral("Other"),
                               QStringLiteral("Long 0"), QStringLiteral("Tech")};
    QTest::newRow("add, nothing writable") << add << int(Nothing);
    QTest::newRow("add, journal cut") << add << int(Cut);
    QTest::newRow("add, file cannot grow") << addLong << int(Grow);
    QTest::newRow("edit, journal cut") << edit << int(Cut);
    QTest::newRow("edit, file cannot grow") << edit << int(Grow);
    QTest::newRow("delete, nothing writable") << remove << int(Nothing);
    QTest::newRow("delete, journal cut") << remove << int(Cut);
    QTest::newRow("move, nothing writable") << move << int(Nothing);
    QTest::newRow("move, journal cut") << move << int(Cut);
    QTest::newRow("move long text, journal cut") << moveLong << int(Cut);
    const QStringList merge{QStringLiteral("merge"), QStringLiteral("Games"),
                            QStringLiteral("2000"), QStringLiteral("Слияние ")};
    QTest::newRow("merge, journal cut") << merge << int(Cut);
    QTest::newRow("merge, file cannot grow") << merge << int(Grow);
    QTest::newRow("create, nothing writable")
        << QStringList{QStringLiteral("create")} << int(Nothing);
    QTest::newRow("create, cut part-way") << QStringList{QStringLiteral("create")} << int(Grow);
}

// What the catalogue holds once the operation has gone through.
static Tables applied(Tables t, const QStringList& a) {
    const QString op = a.at(0);
    Rows& rows = t[a.value(1)];
    const auto find = [&](const QString& name) {
        for (qsizetype i = 0; i < rows.size(); ++i)
            if (rows[i].first == name)
                return i;
        return qsizetype(-1);
    };
    if (op == QLatin1String("add")) {
        rows.append({a.at(2), a.at(3)});
    } else if (op == QLatin1String("edit")) {
        rows[find(a.at(2))] = {a.at(3), a.at(4)};
    } else if (op == QLatin1String("delete")) {
        rows.removeAt(find(a.at(2)));
    } else if (op == QLatin1String("move")) {
        const auto row = rows.takeAt(find(a.at(2)));
        t[a.at(3)].append(row);
    } else if (op == QLatin1String("merge")) {
        for (int i = 0; i < a.at(2).toInt(); ++i)
            rows.append({a.at(3) + QString::number(i), mergedText(i)});
    }
    return t;
}

void TestWriteFaults::catalogueWrites() {
    QFETCH(QStringList, arguments);
    QFETCH(int, limit);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Vantrelic.dat"));
    const bool create = arguments.first() == QLatin1String("create");
    Tables before, after;
    if (create) {
        // What a new catalogue holds: the nine tables, empty.
        CreateCatalogue(m_fixtures.filePath(QStringLiteral("empty.dat")));
        after = readTables(m_fixtures.filePath(QStringLiteral("empty.dat")));
        QFile::remove(m_fixtures.filePath(QStringLiteral("empty.dat")));
    } else {
        QVERIFY(QFile::copy(m_catalogue, file));
        before = readTables(file);
        after = applied(before, arguments);
    }
    const QStringList files = listing(dir.path());
    const qint64 size = QFileInfo(file).size();
    const qint64 bytes = limit == Nothing ? 0 : limit == Cut ? 2048 : create ? 20000 : size;

    QStringList args = arguments;
    args.insert(1, file);
    const Outcome o = run(args, bytes);
    QVERIFY2(!o.crashed, "the operation crashed");
    QCOMPARE(o.exitCode, 1);
    // The message names the file the user knows, not a temporary one.
    QVERIFY2(o.output.startsWith(QLatin1String("failed: ")) && o.output.contains(file) &&
                 !o.output.contains(QLatin1String(".tmp")),
             qPrintable(o.output));

    if (create) {
        QVERIFY2(!QFileInfo::exists(file), "a half-made catalogue was left");
    } else {
        QCOMPARE(quickCheck(file), QStringLiteral("ok"));
        QVERIFY2(readTables(file) == before, "the catalogue changed");
        Q_UNUSED(after);
    }
    QCOMPARE(listing(dir.path()), create ? QStringList() : files);

    // And the same operation without the limit goes through, so the limit was what failed it.
    const Outcome free = run(args);
    QCOMPARE(free.output, QStringLiteral("ok"));
    QCOMPARE(quickCheck(file), QStringLiteral("ok"));
    QVERIFY2(readTables(file) == after, "the operation did not store what it should");
}

void TestWriteFaults::fileWrites_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("target"); // the file written, relative to the folder
    QTest::addColumn<QByteArray>("old"); // its bytes before, or null when there is none
    QTest::addColumn<int>("size");       // the bytes an export or a copy writes
    QTest::addColumn<int>("limit");

    // Files smaller than Qt's write buffer (16 KB) once passed a cut write as complete.
    QByteArray settings("[Main]\r\nTraspLevel=200\r\n");
    settings += QByteArray("Padding=") + QByteArray(3000, 'p') + "\r\nOnTop=True\r\n";
    const QByteArray old("old bytes\r\n");
    QTest::newRow("settings, file cut") << "settings"
                                        << "Options.ini" << settings << 0 << 1000;
    QTest::newRow("settings, new file cut") << "settings"
                                            << "Options.ini" << QByteArray() << 0 << 10;
    QTest::newRow("export over an old file") << "export"
                                             << "list.txt.txt" << old << 4000 << 1000;
    QTest::newRow("large export over an old file") << "export"
                                                   << "list.txt.txt" << old << 100000 << 50000;
    QTest::newRow("export, nothing writable") << "export"
                                              << "list.txt.txt" << QByteArray() << 4000 << 0;
    QTest::newRow("screenshot copy over an old one")
        << "shotcopy"
        << "ScreenShots/Doom.jpg" << old << 4000 << 1000;
    QTest::newRow("large screenshot copy, nothing writable")
        << "shotcopy"
        << "ScreenShots/Doom_2.jpg" << QByteArray() << 100000 << 0;
    QTest::newRow("screenshot delete") << "shotdelete"
                                       << "ScreenShots/Doom.jpg" << old << 0 << 0;
}

void TestWriteFaults::fileWrites() {
    QFETCH(QString, operation);
    QFETCH(QString, target);
    QFETCH(QByteArray, old);
    QFETCH(int, size);
    QFETCH(int, limit);
    QTemporaryDir app;
    QDir(app.path()).mkpath(QStringLiteral("ScreenShots"));
    const QString path = app.filePath(target);
    if (!old.isNull())
        writeBytes(path, old);
    // Not all one byte, as a picture or a saved list would be.
    QByteArray source;
    for (int i = 0; source.size() < size; ++i)
        source += "line " + QByteArray::number(i) + "\r\n";
    QTemporaryDir elsewhere;
    const QString sourcePath = elsewhere.filePath(QStringLiteral("source.jpg"));
    writeBytes(sourcePath, source);

    QStringList args{operation};
    QByteArray written; // what the target holds after a successful run
    if (operation == QLatin1String("settings")) {
        args << app.path() << QStringLiteral("OnTop") << QStringLiteral("False");
    } else if (operation == QLatin1String("export")) {
        args << path << sourcePath;
        written = source;
    } else if (operation == QLatin1String("shotcopy")) {
        args << app.path() << sourcePath << QFileInfo(target).fileName();
        written = source;
    } else {
        args << app.path() << QFileInfo(target).fileName();
    }
    const QStringList before = listing(QFileInfo(path).absolutePath());

    const Outcome o = run(args, limit);
    QVERIFY2(!o.crashed, "the operation crashed");
    if (operation == QLatin1String("shotdelete")) {
        // Removing a file writes nothing, so it goes through.
        QCOMPARE(o.output, QStringLiteral("ok"));
        QVERIFY(!QFileInfo::exists(path));
        return;
    }
    QCOMPARE(o.exitCode, 1);
    // The system's reason, not Qt's "Unknown error".
    QVERIFY2(o.output.size() > 8 && !o.output.contains(QLatin1String("Unknown")),
             qPrintable(o.output));
    QCOMPARE(QFileInfo::exists(path), !old.isNull());
    QCOMPARE(readBytes(path), old.isNull() ? QByteArray() : old);
    QCOMPARE(listing(QFileInfo(path).absolutePath()), before);

    const Outcome free = run(args);
    QCOMPARE(free.output, QStringLiteral("ok"));
    if (!written.isNull())
        QCOMPARE(readBytes(path), written);
    else
        QVERIFY(readBytes(path).contains("OnTop=False\r\n"));
}

QTEST_GUILESS_MAIN(TestWriteFaults)
#include "test_write_faults.moc"
