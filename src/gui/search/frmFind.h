#pragma once

#include "base/search/FullTextIndex.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;
class QTimer;
class SearchIndexer;
class frmMain;

// "Поиск по тексту": the words typed are looked for in the names and texts of all nine
// categories; a result taken (Enter, double click) is shown in the main window as if the user
// had chosen its category and clicked its entry. Modeless; Escape closes it.
class frmFind : public QWidget {
    Q_OBJECT

public:
    // The window of the main window, made on first use and brought to the front.
    static frmFind* showFor(frmMain* main, SearchIndexer* indexer);
    // The keys of Language.ini this window reads; an absent one keeps the Russian text.
    static QStringList languageKeys();

    QLabel* lblQuery = nullptr;
    QLineEdit* txtQuery = nullptr;
    QListWidget* lstResults = nullptr;
    QLabel* lblCount = nullptr;

    // Shows the result at that row of the list in the main window; false when there is none
    // or its entry is gone.
    bool openResult(int index);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    frmFind(frmMain* main, SearchIndexer* indexer);
    void startSearch();
    void showResults(int request, const SearchResults& results, bool updating);
    void showProgress(const QString& title, int percent);
    void showCount();
    QString text(const char* key, const QString& russian) const;

    QPointer<frmMain> m_main;
    SearchIndexer* m_indexer;
    QTimer* m_pause = nullptr;
    QList<SearchHit> m_hits;
    int m_request = 0;
    int m_total = -1;
    QString m_progress;
};
