#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

// One entry a search found: its category's table and stored row, its name and a line of its
// text around the match. In name and snippet the matched words stand between kMarkOpen and
// kMarkClose.
struct SearchHit {
    QString table;
    qint64 row = -1;
    QString name;
    QString snippet;
};

struct SearchResults {
    QList<SearchHit> hits; // best first, at most the limit asked for
    int total = 0;         // every entry that matched
};

// What the catalogue file's header says about its last change: cheap to read (a hundred bytes)
// and different after every committed write of a file in rollback-journal mode. A file in WAL
// mode does not count its changes there, so its mark is never exact.
struct CatalogueMark {
    quint32 counter = 0; // the file change counter
    quint32 pages = 0;
    quint32 schema = 0; // the schema cookie: a table dropped or created
    qint64 size = -1;
    bool exact = false; // readable, and a rollback-journal file

    QString key() const;
    static CatalogueMark read(const QString& cataloguePath);
};

// The full-text index of the catalogue: its own SQLite file beside the catalogue
// (Vantrelic.idx), an FTS5 table of every entry's name and text with our tokenizer, the row
// each index entry stands for with a hash of what it indexed, and the catalogue mark the index
// is known to agree with. Deleting the file is always safe: a missing, foreign or damaged file
// is made anew. One object, one connection, one thread at a time.
class FullTextIndex {
public:
    inline static const QChar kMarkOpen = QChar(0x01);
    inline static const QChar kMarkClose = QChar(0x02);

    // Vantrelic.idx beside the catalogue.
    static QString pathFor(const QString& cataloguePath);

    // Opens the index, making it anew when it is missing, foreign, of another version or
    // cannot be read.
    explicit FullTextIndex(const QString& indexPath);
    ~FullTextIndex();
    FullTextIndex(const FullTextIndex&) = delete;
    FullTextIndex& operator=(const FullTextIndex&) = delete;

    bool isOpen() const { return m_db != nullptr; }
    // Set once a statement found the file damaged; the owner makes it anew with recreate().
    bool damaged() const { return m_damaged; }
    // Deletes the file and makes an empty index.
    void recreate();

    // Every word must occur in the name or the text, in any letter case, ё as е, in any of its
    // word forms; "word*" matches as a prefix, "a phrase" as a phrase. Names weigh more than
    // texts. A query that cannot be understood finds nothing.
    SearchResults search(const QString& query, int limit = 200);

    // The mark the index agrees with, "" when it is stale (or was never complete).
    QString recordedMark();

    // Brings one table of the catalogue into the index, a batch of rows at a time, each batch
    // one transaction; the mark is cleared first and is set by the caller when every table is
    // done. progress gets the share done (0..100) after each batch and may return false to
    // stop (the index then stays stale). False when the catalogue could not be read.
    bool syncTable(sqlite3* catalogue, const QString& table,
                   const std::function<bool(int percent)>& progress = {});
    // Reads these rows of the table from the catalogue and stores (or deletes, when gone) them,
    // in one transaction. When the index agreed with the mark before the write (its counter
    // one less than after's), it agrees with after once they are in; otherwise it is marked
    // stale. False when it could not be done.
    bool updateRows(sqlite3* catalogue, const QString& table, const QList<qint64>& rows,
                    const CatalogueMark& after);
    // Clears the recorded mark (the index is then stale) or sets it.
    bool setMark(const QString& key);

    // The number of index entries of a table (for the tests).
    qint64 entryCount(const QString& table);

private:
    bool open();
    void close();
    bool exec(const char* sql);
    bool check(int rc);
    sqlite3_stmt* prepare(const char* sql);
    // A statement prepared once and kept, reset for another use; keyed by the text's address.
    sqlite3_stmt* cached(const char* sql);
    // Steps a statement once and resets it.
    bool step(sqlite3_stmt* st);
    bool storeRow(int category, qint64 row, const QByteArray& name, const QByteArray& text,
                  quint64 hash, qint64 existingId);
    bool eraseRow(qint64 id);

    QString m_path;
    sqlite3* m_db = nullptr;
    bool m_damaged = false;
    std::unordered_map<const char*, sqlite3_stmt*> m_statements;
};
