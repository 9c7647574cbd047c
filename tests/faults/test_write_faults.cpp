// Every writer of the program, run in a child process whose writes fail past a file-size
// limit (as on a full disk): it reports the failure, and nothing is lost or left behind.
// The catalogue passes quick_check and holds exactly what it held or exactly the new state;
// other files keep their old bytes, and no temporary file stays in the folder.

#include "FaultSupport.h"

#include "base/catalogue/CatalogueStore.h"
#include "base/platform/Ansi.h"
#include "base/update/UpdateServer.h"
#include "support/HttpServer.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace FaultSupport;

namespace {

// The limits a write meets. Cut: the new bytes stop part-way through the first page or
// block written; Grow: existing files can be rewritten but not made longer.
enum Limit { Nothing, Cut, Grow };

const QString kBigText = QString(20000, QLatin1Char('z'));

// The last line of a run's output: its result, after what it reported on the way.
QString lastLine(const QString& output) {
    return output.section(QLatin1Char('\n'), -1);
}

// A folder's whole tree: every file with its bytes and every folder, by relative path, so
// that two states compare byte for byte.
QMap<QString, QByteArray> tree(const QString& folder) {
    QMap<QString, QByteArray> out;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        out.insert(QDir(folder).relativeFilePath(info.filePath()),
                   info.isDir() ? QByteArray("<folder>") : readBytes(info.filePath()));
    }
    return out;
}

// The part of a published tree that belongs to one table.
QMap<QString, QByteArray> tableTree(const QMap<QString, QByteArray>& all, const QString& table) {
    QMap<QString, QByteArray> out;
    const QString folder = QStringLiteral("vt_upd/") + table;
    for (auto it = all.cbegin(); it != all.cend(); ++it)
        if (it.key() == folder || it.key().startsWith(folder + QLatin1Char('/')))
            out.insert(it.key(), it.value());
    return out;
}

} // namespace

class TestWriteFaults : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void catalogueWrites_data();
    void catalogueWrites();
    void fileWrites_data();
    void fileWrites();
    void updateWrites_data();
    void updateWrites();
    void publishWrites_data();
    void publishWrites();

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

void TestWriteFaults::updateWrites_data() {
    QTest::addColumn<int>("fresh");      // names on the server that the category lacks
    QTest::addColumn<int>("recordSize"); // bytes of each record file
    QTest::addColumn<int>("limit");      // bytes; -1: the catalogue's own size
    QTest::addColumn<QString>("message");

    const QString listFailed = QStringLiteral(
        "Произошла ошибка! / Не удалось сохранить список на диск: файл слишком большой");
    QTest::newRow("update, nothing writable") << 3 << 100 << 0 << listFailed;
    QTest::newRow("update, list cut") << 300 << 100 << 1000 << listFailed;
    QTest::newRow("update, every record cut")
        << 3 << 8000 << 4000
        << QStringLiteral("Добавлено записей: 0 из 3. / Не удалось загрузить: 3. / Из них не "
                          "удалось сохранить на диск: 3 (файл слишком большой).");
    QTest::newRow("update, journal cut")
        << 10 << 100 << 2048 << QStringLiteral("Не удалось добавить записи!");
    QTest::newRow("update, catalogue cannot grow")
        << 40 << 1000 << -1 << QStringLiteral("Не удалось добавить записи!");
}

// The update window's check in a child whose writes fail past the limit, against a real
// server here: the user is told, the category keeps exactly what it held, the scratch folder
// holds only whole files while the window is open and nothing once it has closed.
void TestWriteFaults::updateWrites() {
    QFETCH(int, fresh);
    QFETCH(int, recordSize);
    QFETCH(int, limit);
    QFETCH(QString, message);
    qputenv("no_proxy", "127.0.0.1,localhost");

    const QString table = QStringLiteral("Programs");
    QTemporaryDir app;
    const QString file = app.filePath(QStringLiteral("Vantrelic.dat"));
    QVERIFY(QFile::copy(m_catalogue, file));
    const Tables before = readTables(file);
    Tables after = before;

    // The server lists a few names the category has and the new ones; zero-padded, so that
    // the order they are appended in (that of the file names) is the order made here.
    TestHttpServer server;
    QStringList listed{QStringLiteral("Program 1"), QStringLiteral("program 2")};
    QMap<QString, qint64> sizes;
    for (int i = 0; i < fresh; ++i) {
        const QString name = QStringLiteral("Новая %1").arg(i, 3, 10, QLatin1Char('0'));
        QString text = QStringLiteral("Запись ") + name + QStringLiteral(": ");
        text += QString(recordSize - text.size(), QChar(0x0436));
        const QByteArray bytes = Ansi::encode(text);
        QCOMPARE(bytes.size(), recordSize);
        server.file(recordTarget(table, name), bytes);
        listed << name;
        sizes.insert(QStringLiteral("tmp/base/") + name, bytes.size());
        after[table].append({name, text});
    }
    const QByteArray list = UpdateServer::listFile(listed);
    server.file(listTarget(table), list);
    sizes.insert(QStringLiteral("tmp/list.txt"), list.size());

    const QStringList files = listing(app.path());
    const QStringList args{QStringLiteral("update"), app.path(), table, server.root()};
    const Outcome o = run(args, limit < 0 ? QFileInfo(file).size() : limit);
    QVERIFY2(!o.crashed, "the check crashed");
    QCOMPARE(o.exitCode, 1);
    QVERIFY2(lastLine(o.output).startsWith(QLatin1String("failed: ")) &&
                 o.output.contains(message) &&
                 !o.output.contains(QStringLiteral("База обновлена!")),
             qPrintable(o.output));
    // While the window stayed open its scratch folder held whole downloads only.
    for (const QString& line : o.output.split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1String("scratch ")))
            continue;
        const QString path = line.section(QLatin1Char(' '), 1, -2);
        QVERIFY2(sizes.contains(path), qPrintable(line));
        QVERIFY2(sizes.value(path) == line.section(QLatin1Char(' '), -1).toLongLong(),
                 qPrintable(line));
    }
    QCOMPARE(quickCheck(file), QStringLiteral("ok"));
    QVERIFY2(readTables(file) == before, "the catalogue changed");
    // Once it closed nothing of the check is left, and nothing was written elsewhere.
    QCOMPARE(listing(app.path()), files);

    const Outcome free = run(args);
    QCOMPARE(lastLine(free.output), QStringLiteral("ok"));
    QCOMPARE(quickCheck(file), QStringLiteral("ok"));
    QVERIFY2(readTables(file) == after, "the check did not store what it should");
    QCOMPARE(listing(app.path()), files);
}

void TestWriteFaults::publishWrites_data() {
    QTest::addColumn<QStringList>("tables"); // none: every table
    QTest::addColumn<bool>("previous");      // a publication of an older catalogue is there
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("failing"); // the table whose writes fail

    // Each list of Games and Programs takes a few KB, each record under 100 bytes; the one
    // record of Other 20 KB.
    QTest::newRow("publish, list cut") << QStringList{"Games"} << false << 1000 << "Games";
    QTest::newRow("publish every table, record cut") << QStringList{} << false << 4000 << "Other";
    QTest::newRow("republish, list cut") << QStringList{"Games"} << true << 1000 << "Games";
    QTest::newRow("republish every table, record cut") << QStringList{} << true << 4000 << "Other";
    QTest::newRow("republish, nothing writable")
        << QStringList{"Programs"} << true << 0 << "Programs";
}

// vantrelic-publish with writes failing past the limit: it says so and exits non-zero; each
// table's folder is exactly the one published before (or none) or exactly the new one, the
// failing table's the one before; no staged folder and no empty one it made is left.
void TestWriteFaults::publishWrites() {
    QFETCH(QStringList, tables);
    QFETCH(bool, previous);
    QFETCH(int, limit);
    QFETCH(QString, failing);

    QTemporaryDir dir;
    const QString catalogue = dir.filePath(QStringLiteral("source.dat"));
    const QString out = dir.filePath(QStringLiteral("site"));
    QVERIFY(QFile::copy(m_catalogue, catalogue));
    const QStringList args = QStringList{QStringLiteral("publish"), catalogue, out} + tables;
    if (previous) {
        QCOMPARE(run(args).exitCode, 0);
        // The catalogue has moved on since, in every table written.
        for (const char* table : {"Games", "Programs", "Other"})
            fill(catalogue, QLatin1String(table), 1, QStringLiteral("Новая запись "));
    }
    const QMap<QString, QByteArray> old = tree(out);
    QTemporaryDir elsewhere;
    QStringList freshArgs = args;
    freshArgs[2] = elsewhere.path();
    QCOMPARE(run(freshArgs).exitCode, 0);
    const QMap<QString, QByteArray> fresh = tree(elsewhere.path());

    const Outcome o = run(args, limit);
    QVERIFY2(!o.crashed, "the publisher crashed");
    QCOMPARE(o.exitCode, 1);
    // The file the server would serve, not the folder it was being built in, and the
    // system's reason.
    const QString place = out + QStringLiteral("/vt_upd/") + failing + QLatin1Char('/');
    QVERIFY2(o.output.contains(QStringLiteral("Ошибка: Не удалось записать ") + place) &&
                 !o.output.contains(QLatin1String(".new-")) &&
                 !o.output.contains(QLatin1String("Unknown")),
             qPrintable(o.output));

    const QMap<QString, QByteArray> now = tree(out);
    QCOMPARE(tableTree(now, failing), tableTree(old, failing));
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        const QString table = it.key().section(QLatin1Char('/'), 1, 1);
        if (table.isEmpty())
            continue;
        QVERIFY2(!table.startsWith(QLatin1Char('.')), qPrintable(it.key()));
        QVERIFY2(tableTree(now, table) == tableTree(old, table) ||
                     tableTree(now, table) == tableTree(fresh, table),
                 qPrintable(table + QStringLiteral(" is neither the old nor the new")));
    }
    // A first publication that got nothing out leaves no folder of its own behind.
    if (tableTree(now, failing).isEmpty() && now.keys() == QStringList{QStringLiteral("vt_upd")})
        QFAIL("an empty folder was left");
    if (now.isEmpty())
        QVERIFY2(!QFileInfo::exists(out), "an empty folder was left");

    QCOMPARE(run(args).exitCode, 0);
    QCOMPARE(tree(out), fresh);
}

QTEST_GUILESS_MAIN(TestWriteFaults)
#include "test_write_faults.moc"
