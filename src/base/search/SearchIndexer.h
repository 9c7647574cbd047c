#pragma once

#include "base/search/FullTextIndex.h"

#include <QList>
#include <QObject>
#include <QString>

#include <atomic>

class CurrentCategory;
class QThread;
class IndexWorker;

// Keeps the full-text index in step with the catalogue and answers searches, on a thread and
// a connection of its own: nothing here waits on the interface thread or makes it wait.
//
// The index agrees with the catalogue when the mark it recorded is the catalogue header's
// mark now. The program's own writes are put in right after their commit and move the
// recorded mark along; anything else (another program, a crash between a write and its
// index update, a damaged or missing index) shows as a different mark, and then every table
// is compared row by row in the background, a batch per transaction. Only a comparison
// that ends with the catalogue unchanged since it began records the mark, so a kill at any
// moment leaves an index that the next check finds stale.
class SearchIndexer : public QObject {
    Q_OBJECT

public:
    explicit SearchIndexer(const QString& cataloguePath, QObject* parent = nullptr);
    ~SearchIndexer() override;

    // Puts the category's committed writes into the index.
    void watch(CurrentCategory* category);
    // Compares the index with the catalogue (reading two headers) and brings it in step in the
    // background when they differ. At start, and whenever the catalogue may have been changed
    // from outside.
    void checkCatalogue();
    // The program wrote these rows of the table (stored, replaced or deleted); called right
    // after the commit.
    void rowsWritten(const QString& table, const QList<qint64>& rows);
    // Starts a search; found() answers with the same number. A later search supersedes one
    // not yet begun.
    int search(const QString& query, int limit = 200);
    // True from a check that found the index stale until it is in step again.
    bool updating() const { return m_updating.load(); }

signals:
    // updating: the index was being brought in step, so the results may lack the latest.
    void found(int request, const SearchResults& results, bool updating);
    // Bringing the index in step: the category's title and the share done; an empty title
    // (and -1) once it is in step.
    void progress(const QString& title, int percent);

private:
    QString m_catalogue;
    QThread* m_thread = nullptr;
    IndexWorker* m_worker = nullptr;
    std::atomic<int> m_lastRequest{0};
    std::atomic<bool> m_updating{false};
    std::atomic<bool> m_stopping{false};
};
