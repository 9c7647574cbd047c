/*
 * Runs one update check for the current category in a small fixed-size window: fetch the server's
 * name list, find names the catalogue lacks, download those records into a scratch folder, then
 * merge them. Control goes from Command1_Click through listFetched, updbase and recordsFetched to
 * adding, with each network step handed to BackgroundFetch and resumed in its completion callback.
 * m_checking and the disabled button allow only one check at a time. The counters reset at each
 * click are added to the merge outcome for the final report. The three hidden list views only
 * carry the string models that hold the names between steps.
 */
#include "gui/update/frmUpdate.h"

#include "base/catalogue/Categories.h"
#include "base/catalogue/CurrentCategory.h"
#include "base/platform/APIandFunc.h"
#include "base/platform/AppPath.h"
#include "base/platform/GlobalMain.h"
#include "base/platform/Links.h"
#include "base/update/UpdateMerge.h"
#include "base/update/UpdateServer.h"
#include "gui/toolkit/Dialogs.h"
#include "gui/toolkit/InterfaceFont.h"
#include "gui/toolkit/LanguageWindows.h"
#include "gui/toolkit/VistaButton.h"
#include "gui/toolkit/WindowEffects.h"
#include "net/UrlDownloader.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QListView>
#include <QStringListModel>

#include <algorithm>

namespace {

// Each list is a hidden child bound to its model; the x offsets only keep the three geometries
// apart.
QListView* hiddenList(QWidget* parent, const char* name, QStringListModel* model, int x) {
    auto* list = new QListView(parent);
    list->setObjectName(QLatin1String(name));
    list->setModel(model);
    list->setGeometry(x, 100, 100, 50);
    list->setVisible(false);
    return list;
}

} // namespace

// A null downloader means the shared one is used.
frmUpdate::frmUpdate(QWidget* owner, CurrentCategory& category, UrlDownloader* downloader)
    : QWidget(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), m_category(category),
      m_downloader(downloader ? *downloader : UrlDownloader::shared()) {
    setObjectName(QStringLiteral("frmUpdate"));
    // The window deletes itself after closing, but later, which is why Whatsnew can still ask
    // parentWidget() after close().
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(328, 81);
    setFont(InterfaceFont());

    Label1 = new QLabel(QStringLiteral("Сервер:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(8, 12, 49, 17);

    cmbServer = new QComboBox(this);
    cmbServer->setObjectName(QStringLiteral("cmbServer"));
    cmbServer->setEditable(true);
    cmbServer->setInsertPolicy(QComboBox::NoInsert);
    cmbServer->addItems({Links::UpdateServer, Links::UpdateServerSecond, Links::UpdateMirror});
    cmbServer->setGeometry(56, 8, 161, 21);

    Command1 = new VistaButton(this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setCaption(QStringLiteral("Обновить!"));
    Command1->setGeometry(224, 6, 97, 25);
    connect(Command1, &VistaButton::Click, this, &frmUpdate::Command1_Click);
    Label1->setBuddy(cmbServer); // names the box for screen readers

    stat = new QLabel(QStringLiteral("Вас приветстует менеджер обновлений Vantrelic..."), this);
    stat->setObjectName(QStringLiteral("stat"));
    stat->setGeometry(8, 48, 313, 17);

    m_list1 = new QStringListModel(this);
    m_list2 = new QStringListModel(this);
    m_files = new QStringListModel(this);
    List1 = hiddenList(this, "List1", m_list1, 8);
    List2 = hiddenList(this, "List2", m_list2, 112);
    File1 = hiddenList(this, "File1", m_files, 216);

    // The fetch object must exist before Form_Load and before any path that calls cancel(), which
    // the destructor and closeEvent both do.
    m_fetch = new BackgroundFetch(m_downloader, this);
    Form_Load();
}

frmUpdate::~frmUpdate() {
    // Never leave a transfer writing into a folder we are about to remove.
    m_fetch->cancel();
    // Only a check still running leaves scratch files behind; closeEvent has already cleared
    // m_checking and discarded them otherwise.
    if (m_checking)
        RemoveTEMP();
}

// Paired with the early return in Command1_Click: the button is disabled while a check runs, and
// the flag catches clicks from other sources.
void frmUpdate::setChecking(bool checking) {
    m_checking = checking;
    Command1->setEnabled(!checking);
}

// The reason goes on its own line when given. Every failure path clears m_checking here, so the
// next click can start over.
void frmUpdate::failCheck(const QString& reason) {
    QString text = QStringLiteral("Произошла ошибка!");
    if (!reason.isEmpty())
        text += QLatin1Char('\n') + reason;
    MsgBox(text, Dialogs::Icon::None, Dialogs::Buttons::Ok, QString(), this);
    stat->setText(QStringLiteral("Ошибка обновления!"));
    setChecking(false);
}

// The name is elided to the label width left after the prefix, clamped at 0. For example, with a
// 313 px contents rect and a 70 px prefix, the name gets 243 px and ends in an ellipsis if it is
// wider.
void frmUpdate::showStatus(const QString& prefix, const QString& name) {
    const QFontMetrics metrics(stat->font());
    const int room = stat->contentsRect().width() - metrics.horizontalAdvance(prefix);
    stat->setText(prefix + metrics.elidedText(name, Qt::ElideRight, std::max(room, 0)));
}

// A view whose model is not a QStringListModel yields an empty list.
QStringList frmUpdate::items(const QListView* list) {
    const auto* model = qobject_cast<const QStringListModel*>(list->model());
    return model ? model->stringList() : QStringList();
}

QString frmUpdate::scratchBase() const {
    return AppPath::file(QStringLiteral("tmp/base"));
}

// A table with no known category leaves the title as the bare prefix.
void frmUpdate::Form_Load() {
    GetSettingUpdate();
    const Category* category = categoryByTable(m_category.table());
    setWindowTitle(QStringLiteral("Обновление базы - ") +
                   (category ? QString::fromUtf8(category->title) : QString()));
    // In the alternative language this replaces the caption.
    GlobalMain::ApplyLanguage(this);
}

void frmUpdate::GetSettingUpdate() {
    ApplyWindowSettings(this);
}

void frmUpdate::Command1_Click() {
    // One check at a time: a click while one runs does nothing.
    if (m_checking)
        return;
    setChecking(true);
    serverUrl = cmbServer->currentText();
    // The table is taken at the click, so a later category change does not split one check across
    // two tables.
    m_table = m_category.table();
    // Each check starts from nothing: names of an earlier check are not counted again.
    m_list1->setStringList({});
    m_list2->setStringList({});
    m_files->setStringList({});
    m_unsafe = 0;
    m_deferred = 0;
    m_overBudget = 0;
    m_notSaved = 0;
    m_saveError.clear();
    // The files of an earlier check go aside at once; a scratch folder that is not ours
    // stops the check before anything is written.
    QString problem = UpdateMerge::discardScratch(AppPath::get());
    if (problem.isEmpty())
        problem = UpdateMerge::prepareScratch(AppPath::get());
    if (!problem.isEmpty()) {
        failCheck(problem);
        return;
    }
    stat->setText(QStringLiteral("Загружаем список..."));

    const UrlDownloader::Job list{UpdateServer::listUrl(serverUrl, m_table),
                                  AppPath::file(QStringLiteral("tmp/list.txt"))};
    // One job, no progress callback; the completion gets one result per job, so constFirst is this
    // list's.
    m_fetch->start({list}, {}, [this](const BackgroundFetch::Results& results) {
        listFetched(results.constFirst());
    });
}

void frmUpdate::listFetched(const UrlDownloader::Result& result) {
    if (!result.ok()) {
        // A full disk is the user's to mend, not the server's: say so.
        if (result.failure == UrlDownloader::Failure::LocalFile)
            failCheck(QStringLiteral("Не удалось сохранить список на диск: ") + result.detail);
        else
            failCheck(UrlDownloader::reason(result));
        return;
    }
    // ToSpiskok also fills m_list1 and m_unsafe, which CheckNewItems and the final report read.
    if (!ToSpiskok()) {
        // A page or random bytes in place of the list is the server's fault, not news.
        failCheck(QStringLiteral("Сервер прислал негодный список."));
        return;
    }
    stat->setText(QStringLiteral("Проверяем наличие обновлений"));
    CheckNewItems();

    // This count is after the cap in CheckNewItems, so the question offers only what this check
    // will fetch.
    const int fresh = m_list2->rowCount();
    if (fresh == 0) {
        MsgBox(QStringLiteral("У вас самая свежая база данных!"), Dialogs::Icon::Information,
               Dialogs::Buttons::Ok, QString(), this);
        stat->setText(QStringLiteral("Обновлений нет."));
        setChecking(false);
        return;
    }
    QString question =
        QStringLiteral("Новых записей ") + QString::number(fresh) + QStringLiteral(", обновить?");
    if (m_deferred)
        question +=
            QStringLiteral("\n(Ещё %1 будут предложены при следующей проверке.)").arg(m_deferred);
    const auto answer =
        MsgBox(question, Dialogs::Icon::Question, Dialogs::Buttons::YesNo, QString(), this);
    if (answer != Dialogs::Answer::Yes) {
        setChecking(false);
        return;
    }
    updbase();
}

bool frmUpdate::ToSpiskok() {
    QFile file(AppPath::file(QStringLiteral("tmp/list.txt")));
    // An unreadable file parses as empty bytes; parseList alone decides whether that is usable.
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    const UpdateServer::NameList list = UpdateServer::parseList(bytes);
    m_unsafe = list.unsafe;
    m_list1->setStringList(list.names);
    return !list.unusable();
}

// With three names over kMaxNamesPerCheck, m_deferred becomes 3 and the list is cut back to the
// cap.
void frmUpdate::CheckNewItems() {
    QStringList fresh = UpdateMerge::newNames(m_list1->stringList(), m_category);
    // One check fetches so many at most; the rest are still new at the next one.
    m_deferred = std::max(0, int(fresh.size()) - UpdateMerge::kMaxNamesPerCheck);
    if (m_deferred)
        fresh.resize(UpdateMerge::kMaxNamesPerCheck);
    m_list2->setStringList(fresh);
}

void frmUpdate::updbase() {
    const QStringList names = m_list2->stringList();
    // The records must fit on the disk, with the catalogue that takes them in.
    const qint64 budget = UpdateMerge::byteBudget(UpdateMerge::freeSpace(AppPath::get()));
    const qint64 needed = UpdateMerge::neededToStart(int(names.size()));
    // The budget is checked once up front and also passed to the fetch; results over it come back
    // as OverBudget and are counted in recordsFetched.
    if (budget < needed) {
        failCheck(UpdateMerge::noRoomMessage(budget, needed));
        return;
    }
    QList<UrlDownloader::Job> jobs;
    jobs.reserve(names.size());
    for (const QString& name : names)
        jobs.append({UpdateServer::recordUrl(serverUrl, m_table, name),
                     scratchBase() + QLatin1Char('/') + name, UpdateServer::kMaxRecordSize});
    m_fetch->start(
        std::move(jobs),
        [this, names](int job) {
            // names is captured by value, and the index is range-checked before it labels the
            // status line.
            if (job >= 0 && job < names.size())
                showStatus(QStringLiteral("Загружаю "), names.at(job));
        },
        [this](const BackgroundFetch::Results& results) { recordsFetched(results); }, budget);
}

void frmUpdate::recordsFetched(const BackgroundFetch::Results& results) {
    m_notSaved = 0;
    m_saveError.clear();
    // OverBudget adds to the count reset at the click. LocalFile failures are counted, and the
    // first one's detail is kept: three disk errors give m_notSaved 3 and the first detail.
    for (const UrlDownloader::Result& r : results) {
        if (r.failure == UrlDownloader::Failure::OverBudget)
            ++m_overBudget;
        if (r.failure != UrlDownloader::Failure::LocalFile)
            continue;
        if (m_notSaved++ == 0)
            m_saveError = r.detail;
    }
    stat->setText(QStringLiteral("Загрузка завершена."));
    adding();
}

void frmUpdate::adding() {
    const QString base = scratchBase();
    // The merge gets both the files actually present and the names asked for, so records that
    // never arrived show as fewer added.
    m_files->setStringList(UpdateMerge::scratchFiles(base));
    UpdateMerge::Outcome outcome = UpdateMerge::merge(
        m_category, base, m_files->stringList(), m_list2->stringList(),
        [this](const QString& name) { showStatus(QStringLiteral("Добавляем "), name); });
    outcome.unsafe = m_unsafe;
    outcome.overBudget = m_overBudget;
    outcome.notSaved = m_notSaved;
    outcome.saveError = m_saveError;

    if (!outcome.store.ok()) {
        // Nothing was appended; the window stays for another try.
        MsgBox(QStringLiteral("Не удалось добавить записи!\n") + outcome.store.description,
               Dialogs::Icon::Exclamation, Dialogs::Buttons::Ok, QStringLiteral("Ошибка"), this);
        stat->setText(QStringLiteral("Ошибка обновления!"));
        setChecking(false);
        return;
    }
    // Full success needs every asked record added and no unsafe names in the list. Otherwise the
    // partial message is shown, with an exclamation icon only when records are missing.
    if (outcome.added == outcome.asked && outcome.unsafe == 0)
        MsgBox(QStringLiteral("База обновлена!"), Dialogs::Icon::None, Dialogs::Buttons::Ok,
               QString(), this);
    else
        MsgBox(UpdateMerge::partialMessage(outcome),
               outcome.added < outcome.asked ? Dialogs::Icon::Exclamation
                                             : Dialogs::Icon::Information,
               Dialogs::Buttons::Ok, QString(), this);

    // m_checking is cleared before close(), so closeEvent and the destructor treat the check as
    // finished. closeEvent still discards the scratch folder.
    setChecking(false);
    close();
    Whatsnew();
}

void frmUpdate::Whatsnew() {
    // The window has closed by now (it is deleted later): the question belongs to its owner.
    QWidget* owner = parentWidget();
    const auto answer =
        MsgBox(QStringLiteral("Читать что нового? (будет выполнен переход на сайт)"),
               Dialogs::Icon::Question, Dialogs::Buttons::YesNo, QString(), owner);
    if (answer == Dialogs::Answer::Yes)
        OpenLink(Links::WhatsNew, 2, owner);
}

// The problem text is ignored here: leaving a foreign tmp alone is acceptable on cleanup.
void frmUpdate::RemoveTEMP() {
    // Renamed aside at once and deleted in the background; a tmp that is not ours stays.
    UpdateMerge::discardScratch(AppPath::get());
}

void frmUpdate::closeEvent(QCloseEvent* event) {
    // Cancel comes first so no transfer is still writing into the folder that RemoveTEMP moves
    // aside. Clearing m_checking then keeps the destructor from discarding it a second time.
    m_fetch->cancel();
    setChecking(false);
    RemoveTEMP();
    event->accept();
}
