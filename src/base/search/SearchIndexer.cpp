#include "base/search/SearchIndexer.h"

#include "base/catalogue/Categories.h"
#include "base/catalogue/CurrentCategory.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include <sqlite3.h>

#include <memory>

// Lives on the indexer's thread; everything it owns is used there only.
class IndexWorker : public QObject {
public:
    IndexWorker(const QString& catalogue, std::atomic<bool>& updating, std::atomic<bool>& stopping,
                SearchIndexer* owner)
        : m_catalogue(catalogue), m_updatingFlag(updating), m_stopping(stopping), m_owner(owner) {}
    ~IndexWorker() override { closeCatalogue(); }

    void check() {
        if (m_verifying) {
            m_again = true;
            return;
        }
        FullTextIndex& idx = index();
        const QString mark = CatalogueMark::read(m_catalogue).key();
        if (!mark.isEmpty() && idx.recordedMark() == mark && !idx.damaged()) {
            setUpdating(false);
            return;
        }
        verify();
    }

    void update(const QString& table, const QList<qint64>& rows, const CatalogueMark& after) {
        FullTextIndex& idx = index();
        // Opened afresh: another file may have taken the catalogue's place since the last look.
        closeCatalogue();
        if (!openCatalogue() || !idx.updateRows(m_db, table, rows, after) ||
            (!m_verifying && idx.recordedMark().isEmpty()))
            check();
    }

    void search(int request, const QString& query, int limit, const std::atomic<int>& last) {
        // Only the newest request is worth answering.
        if (request != last.load())
            return;
        FullTextIndex& idx = index();
        const SearchResults results = idx.search(query, limit);
        // Told on the owner's thread, where its listeners are.
        QMetaObject::invokeMethod(
            m_owner,
            [owner = m_owner, request, results, updating = m_updatingFlag.load()] {
                emit owner->found(request, results, updating);
            },
            Qt::QueuedConnection);
    }

private:
    FullTextIndex& index() {
        if (!m_index)
            m_index = std::make_unique<FullTextIndex>(FullTextIndex::pathFor(m_catalogue));
        if (m_index->damaged() || !m_index->isOpen())
            m_index->recreate();
        return *m_index;
    }

    bool openCatalogue() {
        if (m_db)
            return true;
        const QByteArray path = QFile::encodeName(m_catalogue);
        // Read-write, though it only reads: a journal that a killed writer left behind is
        // rolled back by the first read, which a read-only connection could not do.
        if (sqlite3_open_v2(path.constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            closeCatalogue();
            return false;
        }
        sqlite3_busy_timeout(m_db, 2000);
        sqlite3_exec(m_db, "PRAGMA cache_size = -512", nullptr, nullptr, nullptr);
        return sqlite3_exec(m_db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr,
                            nullptr) == SQLITE_OK;
    }

    void closeCatalogue() {
        if (m_db)
            sqlite3_close_v2(m_db);
        m_db = nullptr;
    }

    void setUpdating(bool on, const QString& title = QString(), int percent = -1) {
        m_updatingFlag.store(on);
        const QString shown = on ? title : QString();
        QMetaObject::invokeMethod(
            m_owner,
            [owner = m_owner, shown, percent = on ? percent : -1] {
                emit owner->progress(shown, percent);
            },
            Qt::QueuedConnection);
    }

    // Compares every table with the index, letting searches and own writes in between
    // batches. A pass during which the catalogue changed is repeated (a few times at most);
    // the mark is recorded only after a pass over an unchanged catalogue.
    void verify() {
        m_verifying = true;
        for (int pass = 0; pass < 3 && !m_stopping.load(); ++pass) {
            m_again = false;
            // Another file may have taken the catalogue's place.
            closeCatalogue();
            if (!openCatalogue())
                break;
            const CatalogueMark before = CatalogueMark::read(m_catalogue);
            bool ok = true;
            for (const Category& c : kCategories) {
                const QString title = QString::fromUtf8(c.title);
                setUpdating(true, title, 0);
                ok = index().syncTable(m_db, QString::fromUtf8(c.table), [&](int percent) {
                    setUpdating(true, title, percent);
                    QCoreApplication::processEvents();
                    return !m_stopping.load();
                });
                if (!ok)
                    break;
            }
            if (!ok) {
                if (m_index && m_index->damaged())
                    continue; // made anew by index() on the next pass
                break;
            }
            const CatalogueMark after = CatalogueMark::read(m_catalogue);
            if (!before.exact)
                break; // nothing to record: the next start compares again
            if (!m_again && after.key() == before.key()) {
                index().setMark(before.key());
                break;
            }
        }
        m_verifying = false;
        setUpdating(false);
    }

    QString m_catalogue;
    std::atomic<bool>& m_updatingFlag;
    std::atomic<bool>& m_stopping;
    SearchIndexer* m_owner;
    std::unique_ptr<FullTextIndex> m_index;
    sqlite3* m_db = nullptr;
    bool m_verifying = false;
    bool m_again = false;
};

SearchIndexer::SearchIndexer(const QString& cataloguePath, QObject* parent)
    : QObject(parent), m_catalogue(cataloguePath), m_thread(new QThread(this)) {
    qRegisterMetaType<SearchResults>("SearchResults");
    m_worker = new IndexWorker(cataloguePath, m_updating, m_stopping, this);
    m_worker->moveToThread(m_thread);
    // Idle scheduling (SCHED_IDLE on Linux): indexing a large catalogue takes a processor
    // only when the interface and everything else leave it one.
    m_thread->start(QThread::IdlePriority);
}

SearchIndexer::~SearchIndexer() {
    m_stopping.store(true);
    m_thread->quit();
    m_thread->wait();
    delete m_worker;
}

void SearchIndexer::watch(CurrentCategory* category) {
    connect(category, &CurrentCategory::entriesWritten, this, &SearchIndexer::rowsWritten);
}

void SearchIndexer::checkCatalogue() {
    QMetaObject::invokeMethod(
        m_worker, [w = m_worker] { w->check(); }, Qt::QueuedConnection);
}

void SearchIndexer::rowsWritten(const QString& table, const QList<qint64>& rows) {
    // The mark right after the commit, before any later write moves it on.
    const CatalogueMark after = CatalogueMark::read(m_catalogue);
    QMetaObject::invokeMethod(
        m_worker, [w = m_worker, table, rows, after] { w->update(table, rows, after); },
        Qt::QueuedConnection);
}

int SearchIndexer::search(const QString& query, int limit) {
    const int request = ++m_lastRequest;
    QMetaObject::invokeMethod(
        m_worker,
        [w = m_worker, request, query, limit, &last = m_lastRequest] {
            w->search(request, query, limit, last);
        },
        Qt::QueuedConnection);
    return request;
}
