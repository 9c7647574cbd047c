// The full-text index beside a stock FTS5 index (unicode61, no stemming) of the same rows:
// building from nothing, file size, a query of two words, and a search's round trip through
// the indexer's thread. Ratios come from one run on one machine.
//   vantrelic_bench_search [ENTRIES...]   (default 10000 100000)

#include "CatalogueGenerator.h"
#include "base/catalogue/Categories.h"
#include "base/search/FullTextIndex.h"
#include "base/search/SearchIndexer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Takes the samples by value so sorting leaves the caller's vector alone; with an even count it
// returns the upper of the two middle values (four samples give the third smallest), and 0 when
// empty.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The index is size*95/100, clamped to the last element: 60 samples give index 57, 10 samples give
// index 9 (the largest). The empty check runs first, so size()-1 is never taken on an empty
// vector.
double percentile95(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[std::min(v.size() - 1, v.size() * 95 / 100)];
}

// Both indexes run in WAL mode, so pages not yet checkpointed sit in the "-wal" file beside the
// main one; QFileInfo reports 0 for a file that does not exist.
qint64 sizeOf(const QString& path) {
    return QFileInfo(path).size() + QFileInfo(path + QStringLiteral("-wal")).size();
}

// The stock index, written the same way: a batch of a thousand rows per transaction.
void buildStock(const QString& catalogue, const QString& path) {
    sqlite3* cat = nullptr;
    sqlite3* idx = nullptr;
    sqlite3_open_v2(QFile::encodeName(catalogue).constData(), &cat, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_open(QFile::encodeName(path).constData(), &idx);
    // WAL with synchronous NORMAL lets each commit skip a full sync of the main file.
    sqlite3_exec(idx,
                 "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;"
                 "CREATE VIRTUAL TABLE entries USING fts5(name, text);",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    // One prepared insert serves every table; it is reset after each step so it can be rebound.
    sqlite3_prepare_v2(idx, "INSERT INTO entries(name, text) VALUES(?1, ?2)", -1, &ins, nullptr);
    for (const Category& c : kCategories) {
        const QByteArray sql =
            QByteArray("SELECT Name, Ref FROM \"") + c.table + "\" ORDER BY rowid";
        sqlite3_stmt* read = nullptr;
        sqlite3_prepare_v2(cat, sql.constData(), -1, &read, nullptr);
        int n = 0;
        sqlite3_exec(idx, "BEGIN", nullptr, nullptr, nullptr);
        while (sqlite3_step(read) == SQLITE_ROW) {
            // SQLITE_TRANSIENT makes SQLite copy the text, because the column pointers from read
            // become invalid on its next step.
            sqlite3_bind_text(ins, 1, reinterpret_cast<const char*>(sqlite3_column_text(read, 0)),
                              sqlite3_column_bytes(read, 0), SQLITE_TRANSIENT);
            sqlite3_bind_text(ins, 2, reinterpret_cast<const char*>(sqlite3_column_text(read, 1)),
                              sqlite3_column_bytes(read, 1), SQLITE_TRANSIENT);
            sqlite3_step(ins);
            sqlite3_reset(ins);
            // The counter restarts per table: a table of 2500 rows commits at 1000 and 2000 here,
            // and its last 500 at the COMMIT after the loop.
            if (++n % 1000 == 0) {
                sqlite3_exec(idx, "COMMIT; BEGIN", nullptr, nullptr, nullptr);
            }
        }
        sqlite3_exec(idx, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_finalize(read);
    }
    sqlite3_finalize(ins);
    sqlite3_close(idx);
    sqlite3_close(cat);
}

// The same query shape as the program's: ranked hits with name and snippet, and the count.
int stockQuery(sqlite3* idx, const QByteArray& match) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(idx,
                       "SELECT rowid, highlight(entries, 0, char(1), char(2)),"
                       " snippet(entries, 1, char(1), char(2), '…', 16) FROM entries"
                       " WHERE entries MATCH ?1 ORDER BY bm25(entries, 10.0, 1.0) LIMIT 200",
                       -1, &st, nullptr);
    sqlite3_bind_text(st, 1, match.constData(), int(match.size()), SQLITE_STATIC);
    int rows = 0;
    // The rows are only stepped, not kept, but stepping still makes FTS5 compute highlight and
    // snippet for each one.
    while (sqlite3_step(st) == SQLITE_ROW)
        ++rows;
    sqlite3_finalize(st);
    // The count is not limited to 200, and it replaces the row tally, so the function returns the
    // total number of matches.
    sqlite3_prepare_v2(idx, "SELECT count(*) FROM entries WHERE entries MATCH ?1", -1, &st,
                       nullptr);
    sqlite3_bind_text(st, 1, match.constData(), int(match.size()), SQLITE_STATIC);
    sqlite3_step(st);
    rows = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    return rows;
}

void run(int entries) {
    QTemporaryDir dir;
    const QString catalogue = dir.filePath(QStringLiteral("Vantrelic.dat"));
    // Spread over the nine tables as a real catalogue is, most in games and programs.
    QMap<QString, int> perTable;
    // Each table gets entries/18, half in all; Games gets a quarter more and Programs the rest.
    // For 10000: 555 each (4995), Games +2500, Programs +2505, so the total is exactly 10000.
    for (const Category& c : kCategories)
        perTable[QString::fromUtf8(c.table)] = entries / 18;
    perTable[QStringLiteral("Games")] += entries / 4;
    perTable[QStringLiteral("Programs")] += entries - entries / 18 * 9 - entries / 4;
    CatalogueGenerator::generate(catalogue, perTable, 7);

    QElapsedTimer t;
    t.start();
    {
        FullTextIndex index(FullTextIndex::pathFor(catalogue));
        sqlite3* cat = nullptr;
        sqlite3_open_v2(QFile::encodeName(catalogue).constData(), &cat, SQLITE_OPEN_READONLY,
                        nullptr);
        for (const Category& c : kCategories)
            index.syncTable(cat, QString::fromUtf8(c.table));
        sqlite3_close(cat);
    }
    const double ourBuild = t.nsecsElapsed() / 1e9;
    const QString stockPath = dir.filePath(QStringLiteral("stock.idx"));
    t.restart();
    buildStock(catalogue, stockPath);
    const double stockBuild = t.nsecsElapsed() / 1e9;
    const qint64 ourSize = sizeOf(FullTextIndex::pathFor(catalogue));
    const qint64 stockSize = sizeOf(stockPath);

    // Two words of the generated texts, in the forms they are written there.
    const QStringList words =
        CatalogueGenerator::makeText(11).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Words are paired 0–1, 2–3 and so on, up to 20 queries; an odd last word is dropped.
    std::vector<QString> queries;
    for (int i = 0; i + 1 < int(words.size()) && queries.size() < 20; i += 2)
        queries.push_back(words.at(i) + QLatin1Char(' ') + words.at(i + 1));
    // A second index object is opened on the built file, for queries only.
    FullTextIndex ours(FullTextIndex::pathFor(catalogue));
    sqlite3* stock = nullptr;
    sqlite3_open(QFile::encodeName(stockPath).constData(), &stock);
    std::vector<double> ourTimes, stockTimes;
    // Three passes over the same queries; the medians are taken over every sample from every pass.
    for (int pass = 0; pass < 3; ++pass) {
        for (const QString& q : queries) {
            // The same words as FTS5 strings for the stock index.
            QStringList parts;
            // Each word becomes an FTS5 string with inner quotes doubled (he"y becomes "he""y"),
            // so no character in a word is read as query syntax; the quoted words are matched
            // together.
            for (const QString& w : q.split(QLatin1Char(' ')))
                parts << QLatin1Char('"') +
                             QString(w).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
                             QLatin1Char('"');
            const QByteArray match = parts.join(QLatin1Char(' ')).toUtf8();
            t.restart();
            // The hits are discarded; 200 is the same limit as the stock query's.
            ours.search(q, 200);
            ourTimes.push_back(t.nsecsElapsed() / 1e6);
            t.restart();
            stockQuery(stock, match);
            stockTimes.push_back(t.nsecsElapsed() / 1e6);
        }
    }
    sqlite3_close(stock);

    // A search's round trip: asked on this thread, answered by the indexer's (no painting).
    std::vector<double> trips;
    {
        SearchIndexer indexer(catalogue);
        QEventLoop loop;
        // Each found signal quits the loop, so every exec below waits for exactly one answer.
        QObject::connect(&indexer, &SearchIndexer::found, &loop, &QEventLoop::quit);
        for (int pass = 0; pass < 2; ++pass)
            for (const QString& q : queries) {
                t.restart();
                indexer.search(q);
                loop.exec();
                trips.push_back(t.nsecsElapsed() / 1e6);
            }
    }

    // Every ratio is ours over stock, so above 1 means larger or slower; MB here is 1048576 bytes.
    std::printf("full-text %7d entries: build %.2f s vs stock %.2f s (x%.2f); size %.1f MB vs "
                "%.1f MB (x%.2f); two-word query median %.2f ms vs stock %.2f ms (x%.2f); "
                "round trip median %.2f ms, 95th %.2f ms\n",
                entries, ourBuild, stockBuild, ourBuild / stockBuild, ourSize / 1048576.0,
                stockSize / 1048576.0, double(ourSize) / double(stockSize), median(ourTimes),
                median(stockTimes), median(ourTimes) / median(stockTimes), median(trips),
                percentile95(trips));
    // Flushed so each size's line appears before the next, larger run starts.
    std::fflush(stdout);
}

} // namespace

int main(int argc, char* argv[]) {
    // The application object lets the event loops run and the indexer's signals be delivered.
    QCoreApplication app(argc, argv);
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(QString::fromLocal8Bit(argv[i]).toInt());
    if (sizes.empty())
        sizes = {10000, 100000};
    // Each run builds its catalogue and both indexes in its own temporary directory, removed when
    // run returns.
    for (int n : sizes)
        run(n);
    return 0;
}
