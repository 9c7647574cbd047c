/*
 * Runs a single search window over the catalogue's text. Each edit to the query starts a 150 ms
 * pause, after which the query goes to the SearchIndexer. Answers arrive through its found signal,
 * and only the one matching the last request number is shown, as rich labels with the matches in
 * bold. Progress signals from the indexer take over the count line, and when they end the query is
 * run again. Opening a result drives the main window as a user would, switching the category and
 * then selecting the row.
 */
#include "gui/search/frmFind.h"

#include "base/catalogue/Categories.h"
#include "base/catalogue/CategoryListModel.h"
#include "base/catalogue/CurrentCategory.h"
#include "base/search/SearchIndexer.h"
#include "base/settings/INI.h"
#include "base/settings/Language.h"
#include "gui/main/frmMain.h"
#include "gui/toolkit/ClassicControls.h"
#include "gui/toolkit/InterfaceFont.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Results shown at most; the count line tells them all.
constexpr int kShown = 200;

// Marked words in bold, everything else as plain text, on one line.
QString marked(QString text) {
    // Escaping comes first, so the text's own < and & show literally while the bold tags added
    // afterwards stay markup. simplified folds line breaks so each part fits on one line.
    text = text.simplified().toHtmlEscaped();
    text.replace(FullTextIndex::kMarkOpen, QStringLiteral("<b>"));
    text.replace(FullTextIndex::kMarkClose, QStringLiteral("</b>"));
    return text;
}

} // namespace

// These are the language keys this window reads through text().
QStringList frmFind::languageKeys() {
    return {QStringLiteral("Caption_frmFind"), QStringLiteral("frmFind_Query"),
            QStringLiteral("frmFind_Found"), QStringLiteral("frmFind_Indexing")};
}

frmFind* frmFind::showFor(frmMain* main, SearchIndexer* indexer) {
    // Only a direct child of the main window counts, so each main window has one search window. It
    // is centred only when created and keeps its place afterwards.
    auto* w = main->findChild<frmFind*>(QString(), Qt::FindDirectChildrenOnly);
    if (!w) {
        w = new frmFind(main, indexer);
        ClassicControls::centreOnScreen(w);
    }
    w->show();
    w->raise();
    w->activateWindow();
    w->txtQuery->setFocus();
    // The catalogue may have been changed from outside since the last look.
    indexer->checkCatalogue();
    return w;
}

frmFind::frmFind(frmMain* main, SearchIndexer* indexer)
    : QWidget(main, Qt::Tool), m_main(main), m_indexer(indexer) {
    setObjectName(QStringLiteral("frmFind"));
    setWindowTitle(text("Caption_frmFind", QStringLiteral("Поиск по тексту")));
    // The compact face of the program's other small windows.
    setFont(InterfaceFont());
    resize(420, 360);

    lblQuery = new QLabel(text("frmFind_Query", QStringLiteral("Слова для поиска:")), this);
    lblQuery->setObjectName(QStringLiteral("lblQuery"));
    txtQuery = new QLineEdit(this);
    txtQuery->setObjectName(QStringLiteral("txtQuery"));
    lstResults = new QListWidget(this);
    lstResults->setObjectName(QStringLiteral("lstResults"));
    lstResults->setUniformItemSizes(true);
    lblCount = new QLabel(this);
    lblCount->setObjectName(QStringLiteral("lblCount"));
    // Empty at first: the line keeps the height of the text it will show.
    lblCount->setMinimumHeight(
        lblCount->fontMetrics().size(Qt::TextShowMnemonic, QStringLiteral("Ий")).height());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(lblQuery);
    layout->addWidget(txtQuery);
    layout->addWidget(lstResults, 1);
    layout->addWidget(lblCount);

    m_pause = new QTimer(this);
    m_pause->setSingleShot(true);
    m_pause->setInterval(150);
    connect(m_pause, &QTimer::timeout, this, &frmFind::startSearch);
    // textEdited fires only on the user's own edits, and each one restarts the single-shot timer,
    // so the search runs 150 ms after the last keystroke.
    connect(txtQuery, &QLineEdit::textEdited, m_pause, qOverload<>(&QTimer::start));
    // Enter in the query opens the current result, or the first one when none is current; with no
    // hits, openResult just returns false.
    connect(txtQuery, &QLineEdit::returnPressed, this,
            [this] { openResult(lstResults->currentRow() < 0 ? 0 : lstResults->currentRow()); });
    connect(lstResults, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { openResult(lstResults->row(item)); });
    connect(m_indexer, &SearchIndexer::found, this, &frmFind::showResults);
    connect(m_indexer, &SearchIndexer::progress, this, &frmFind::showProgress);
    showCount();
}

QString frmFind::text(const char* key, const QString& russian) const {
    // The alternative language's text when it has one; an absent key keeps the Russian.
    if (ReadIni(QStringLiteral("Lang"), QString()) != Language::kSlang)
        return russian;
    const QString alternative = ReadLangIni(QString::fromLatin1(key), QString());
    return alternative.isEmpty() ? russian : alternative;
}

void frmFind::startSearch() {
    // The returned number marks the newest request; answers to older requests are dropped in
    // showResults.
    m_request = m_indexer->search(txtQuery->text(), kShown);
}

void frmFind::showResults(int request, const SearchResults& results, bool updating) {
    Q_UNUSED(updating);
    if (request != m_request)
        return;
    // The hits are kept so that list row i opens hit i.
    m_hits = results.hits;
    m_total = results.total;
    lstResults->clear();
    for (const SearchHit& hit : m_hits) {
        const Category* c = categoryByTable(hit.table);
        // A table with no known category shows its raw name.
        const QString title = c ? QString::fromUtf8(c->title) : hit.table;
        auto* item = new QListWidgetItem(lstResults);
        // The category in italics: a colour of its own would vanish on the selection's.
        auto* label =
            new QLabel(QStringLiteral("<i>") + title.toHtmlEscaped() + QStringLiteral("</i> · ") +
                       marked(hit.name) + QStringLiteral("<br>") + marked(hit.snippet));
        label->setTextFormat(Qt::RichText);
        label->setContentsMargins(2, 1, 2, 1);
        // Only the label's height is used; the width is left to the list.
        item->setSizeHint(QSize(0, label->sizeHint().height()));
        lstResults->setItemWidget(item, label);
    }
    // The first result is made current, so Enter opens it at once.
    if (!m_hits.isEmpty())
        lstResults->setCurrentRow(0);
    showCount();
}

void frmFind::showProgress(const QString& title, int percent) {
    // A negative percent empties the progress line, which hands the count line back to the result
    // total.
    m_progress = percent < 0 ? QString()
                             : text("frmFind_Indexing", QStringLiteral("Индексирую")) +
                                   QStringLiteral(": ") + title + QStringLiteral(", ") +
                                   QString::number(percent) + QStringLiteral(" %");
    showCount();
    // What the new part of the index finds.
    if (percent < 0 && !txtQuery->text().isEmpty())
        startSearch();
}

void frmFind::showCount() {
    // Progress takes priority over the count; a negative total leaves the line empty.
    if (!m_progress.isEmpty())
        lblCount->setText(m_progress);
    else if (m_total >= 0)
        lblCount->setText(text("frmFind_Found", QStringLiteral("Найдено")) + QStringLiteral(": ") +
                          QString::number(m_total));
    else
        lblCount->clear();
}

bool frmFind::openResult(int index) {
    // Out-of-range indexes, such as -1 when nothing is current, open nothing.
    if (!m_main || index < 0 || index >= m_hits.size())
        return false;
    const SearchHit& hit = m_hits.at(index);
    const Category* c = categoryByTable(hit.table);
    if (!c)
        return false;
    // As a user would: the category from the selector, then a click on the entry.
    const QString title = QString::fromUtf8(c->title);
    // The selector is touched only when the hit lies in another category; a failed switch stops
    // here.
    if (m_main->category().table() != hit.table && !m_main->selectCategory(title))
        return false;
    // rowOf maps the hit's catalogue row to its row in the shown list; -1 means the entry is not
    // shown there.
    const int listRow = m_main->listModel->rowOf(hit.row);
    if (listRow < 0)
        return false;
    m_main->selectRow(listRow);
    return true;
}

void frmFind::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    // Enter opens the current result only while the list has focus; in the query box,
    // returnPressed handles it.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        lstResults->hasFocus()) {
        openResult(lstResults->currentRow());
        return;
    }
    QWidget::keyPressEvent(event);
}
