#include "gui/main/frmMain.h"

#include "base/catalogue/Categories.h"
#include "base/catalogue/CategoryListModel.h"
#include "base/catalogue/CurrentCategory.h"
#include "base/platform/APIandFunc.h"
#include "base/platform/AppExit.h"
#include "base/platform/AppPath.h"
#include "base/platform/GlobalMain.h"
#include "base/platform/KeyCodes.h"
#include "base/platform/Links.h"
#include "base/platform/Shell.h"
#include "base/screenshots/ScreenshotStore.h"
#include "base/search/SearchIndexer.h"
#include "base/settings/INI.h"
#include "gui/main/CategoryListView.h"
#include "gui/search/frmFind.h"
#include "gui/toolkit/Accessibility.h"
#include "gui/toolkit/Dialogs.h"
#include "gui/toolkit/ElidingRows.h"
#include "gui/toolkit/InterfaceFont.h"
#include "gui/toolkit/LanguageWindows.h"
#include "gui/toolkit/Resources.h"
#include "gui/toolkit/VistaButton.h"
#include "gui/toolkit/WindowEffects.h"
#include "gui/update/frmUpdate.h"
#include "gui/windows/frmAbout.h"
#include "gui/windows/frmOptions.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScreen>
#include <QShortcut>
#include <QTimer>

#include <cmath>

namespace {

const QColor kBackColor(240, 238, 224);
const QString kWelcome = QStringLiteral("Приветствуем в программе Vantrelic");
const QString kCountCaption = QStringLiteral("Количество записей: ");

// Paints a control's face (and the window's) in the program's colour.
void paintBack(QWidget* w) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, kBackColor);
    p.setColor(QPalette::Base, kBackColor);
    p.setColor(QPalette::Button, kBackColor);
    w->setPalette(p);
}

void setTextColor(QWidget* w, const QColor& color) {
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, color);
    w->setPalette(p);
}

} // namespace

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

frmMain::frmMain(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      m_category(new CurrentCategory(this)), listModel(m_category->list()),
      MainDb(m_category->MainDb), MainRs(m_category->MainRs) {
    setObjectName(QStringLiteral("frmMain"));
    initVantrelicImages();
    setFixedSize(720, 549);
    setAutoFillBackground(true);
    paintBack(this);
    setFont(InterfaceFont());

    QIcon icon;
    icon.addFile(QStringLiteral(":/images/icon16.png"), QSize(16, 16));
    icon.addFile(QStringLiteral(":/images/icon48.png"), QSize(48, 48));
    setWindowIcon(icon);
    // The caption loading sets, already there when start-up shows the window first.
    setWindowTitle(QStringLiteral("Vantrelic ") + GlobalMain::state().AppVersion);

    buildControls();
    buildMenu();
    connectHandlers();
    // Every key reaches the window before the focused control does.
    qApp->installEventFilter(this);

    Form_Initialize();
}

frmMain::~frmMain() = default;

void frmMain::buildControls() {
    // Created in tab order: the search box first.
    txtSearch = new QLineEdit(this);
    txtSearch->setObjectName(QStringLiteral("txtSearch"));
    txtSearch->setGeometry(8, 8, 257, 19);
    paintBack(txtSearch);

    // A category may hold a million names: the list's view lays out no row.
    List1 = new CategoryListView(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setGeometry(8, 32, 257, 485);
    // An entry that goes is unselected first: the list view would otherwise select the next
    // name by itself and show it, and a second Delete would aim at an entry the user never
    // chose. Connected before the view is, so that it runs before the view reacts.
    connect(listModel, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex&, int first, int last) {
                const int row = selectedRow();
                if (row >= first && row <= last)
                    selectRow(-1);
            });
    List1->setModel(listModel);
    List1->setSelectionMode(QAbstractItemView::SingleSelection);
    List1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ElideLongRows(List1);
    paintBack(List1);
    List1->viewport()->installEventFilter(this);

    Combo1 = new QComboBox(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setGeometry(272, 8, 177, 21);
    Combo1->setEditable(false);
    for (const Category& c : kCategories)
        Combo1->addItem(QString::fromUtf8(c.title));
    Combo1->setCurrentIndex(-1);
    paintBack(Combo1);

    txtText = new QPlainTextEdit(this);
    txtText->setObjectName(QStringLiteral("txtText"));
    txtText->setGeometry(272, 32, 441, 485);
    txtText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    paintBack(txtText);

    auto* picture = new ClickableLabel(this);
    Picture1 = picture;
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setGeometry(328, 80, 322, 94);
    Picture1->setAlignment(Qt::AlignCenter);
    Picture1->setFrameShape(QFrame::Box);
    Picture1->setPixmap(QPixmap(QStringLiteral(":/images/banner.png")));
    Picture1->setCursor(Qt::PointingHandCursor);
    // Loading decides whether the banner shows; it never flashes up before that.
    Picture1->setVisible(false);
    connect(picture, &ClickableLabel::clicked, this, &frmMain::Picture1_Click);

    auto* label2 = new ClickableLabel(this);
    Label2 = label2;
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(456, 11, 89, 17);
    Label2->setText(QStringLiteral("Windows 7 здесь!"));
    setTextColor(Label2, QColor(255, 0, 0));
    Label2->setCursor(Qt::PointingHandCursor);
    connect(label2, &ClickableLabel::clicked, this, &frmMain::Label2_Click);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(552, 8, 161, 17);

    auto* count = new ClickableLabel(this);
    lblCount = count;
    lblCount->setObjectName(QStringLiteral("lblCount"));
    lblCount->setGeometry(576, 527, 137, 17);
    lblCount->setText(QStringLiteral("Количество записей:"));
    connect(count, &ClickableLabel::clicked, this, &frmMain::lblCount_Click);

    auto makeButton = [this](const char* name, const QString& caption, QRect geometry) {
        auto* b = new VistaButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setCaption(caption);
        b->setGeometry(geometry);
        return b;
    };
    cmdAddItem = makeButton("cmdAddItem", QStringLiteral("Добавить запись"), {8, 520, 113, 25});
    cmdViewScreen =
        makeButton("cmdViewScreen", QStringLiteral("Просмотр скриншота"), {128, 520, 129, 25});
    cmdConfig = makeButton("cmdConfig", QStringLiteral("Конфигурация"), {264, 520, 97, 25});
    cmdUpdate = makeButton("cmdUpdate", QStringLiteral("Обновить базу"), {368, 520, 97, 25});
    cmdAbout = makeButton("cmdAbout", QStringLiteral("О программе..."), {472, 520, 97, 25});
    cmdViewScreen->setEnabled(false);

    File1 = new QListWidget(this);
    File1->setObjectName(QStringLiteral("File1"));
    File1->setGeometry(8, 600, 100, 50);
    File1->setVisible(false);

    // For screen readers: these boxes have no caption of their own, the banner is a picture.
    // (The category box reads as the category it shows.)
    txtSearch->setAccessibleName(QStringLiteral("Поиск"));
    List1->setAccessibleName(QStringLiteral("Записи"));
    txtText->setAccessibleName(QStringLiteral("Текст записи"));
    Accessibility::makePressable(Picture1, QStringLiteral("Сайт партнёра"));
    Accessibility::makePressable(Label2);
    Accessibility::makePressable(lblCount);
    Accessibility::setTabOrder({txtSearch, List1, Combo1, Label2, txtText, Picture1, cmdAddItem,
                                cmdViewScreen, cmdConfig, cmdUpdate, cmdAbout, lblCount});
}

void frmMain::buildMenu() {
    lstMenu = new QMenu(QStringLiteral("ListMenu"), this);
    lstMenu->setObjectName(QStringLiteral("lstMenu"));
    auto add = [](QMenu* menu, const char* name, const QString& caption) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    mnuScrShot = add(lstMenu, "mnuScrShot", QStringLiteral("Просмотр скриншота"));
    mnuEditItem = add(lstMenu, "mnuEditItem", QStringLiteral("Редактировать запись..."));
    mnuDeleteItem = add(lstMenu, "mnuDeleteItem", QStringLiteral("Удалить запись"));
    lstMenu->addSeparator()->setObjectName(QStringLiteral("separator1"));
    mnuSaveItem = add(lstMenu, "mnuSaveItem", QStringLiteral("Сохранить запись..."));
    mnuSaveList = add(lstMenu, "mnuSaveList", QStringLiteral("Сохранить список..."));
    mnuAddScreenShot = add(lstMenu, "mnuAddScreenShot", QStringLiteral("Добавить скриншот..."));
    mnu_move = lstMenu->addMenu(QStringLiteral("Перенести в раздел:"));
    mnu_move->setObjectName(QStringLiteral("mnu_move"));
    mnu_move->menuAction()->setObjectName(QStringLiteral("mnu_move"));

    QAction** items[] = {&mnuTech, &mnuWebSites, &mnuGames, &mnuMobileGames, &mnuMobilePhones,
                         &mnuOS,   &mnuSoft,     &mnuOther, &mnuMovie};
    for (std::size_t i = 0; i < kCategories.size(); ++i)
        *items[i] = add(mnu_move, kCategories[i].menuItem, QString::fromUtf8(kCategories[i].title));
    mnuScrShot->setEnabled(false);
}

void frmMain::connectHandlers() {
    connect(Combo1, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index < 0)
            return;
        m_comboJustChanged = true;
        // A user's pick raises "activated" right after this, in the same call; a change
        // from code raises nothing more, so the mark is dropped on the next turn.
        QTimer::singleShot(0, this, [this] { m_comboJustChanged = false; });
        Combo1_Click();
    });
    connect(Combo1, &QComboBox::activated, this, [this](int) {
        // Choosing the current category again reloads it.
        if (m_comboJustChanged)
            m_comboJustChanged = false;
        else
            Combo1_Click();
    });

    connect(List1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &frmMain::onListSelectionChanged);
    connect(m_category, &CurrentCategory::reloaded, this, &frmMain::onCategoryReloaded);
    connect(m_category, &CurrentCategory::loadFailed, this, &frmMain::onCategoryLoadFailed);
    connect(m_category, &CurrentCategory::fileDamaged, this, [this](const QString& description) {
        MsgBox(description, Dialogs::Icon::Critical, Dialogs::Buttons::Ok, GlobalMain::kAppTitle,
               this);
    });
    connect(m_category, &CurrentCategory::entryAdded, this, &frmMain::onEntryAdded);
    connect(m_category, &CurrentCategory::entriesAdded, this, &frmMain::onEntriesAdded);
    connect(m_category, &CurrentCategory::entryRemoved, this, &frmMain::onEntryRemoved);
    auto* find = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this);
    connect(find, &QShortcut::activated, this, &frmMain::openFind);
    connect(List1, &QListView::doubleClicked, this, [this] { List1_DblClick(); });
    connect(txtSearch, &QLineEdit::textChanged, this, [this] { txtSearch_Change(); });

    connect(cmdAddItem, &VistaButton::Click, this, &frmMain::cmdAddItem_Click);
    connect(cmdViewScreen, &VistaButton::Click, this, &frmMain::cmdViewScreen_Click);
    connect(cmdConfig, &VistaButton::Click, this, &frmMain::cmdConfig_Click);
    connect(cmdUpdate, &VistaButton::Click, this, &frmMain::cmdUpdate_Click);
    connect(cmdAbout, &VistaButton::Click, this, &frmMain::cmdAbout_Click);

    connect(mnuScrShot, &QAction::triggered, this, [this] { mnuScrShot_Click(); });
    connect(mnuEditItem, &QAction::triggered, this, [this] { mnuEditItem_Click(); });
    connect(mnuDeleteItem, &QAction::triggered, this, [this] { mnuDeleteItem_Click(); });
    connect(mnuSaveItem, &QAction::triggered, this, [this] { mnuSaveItem_Click(); });
    connect(mnuSaveList, &QAction::triggered, this, [this] { mnuSaveList_Click(); });
    connect(mnuAddScreenShot, &QAction::triggered, this, [this] { mnuAddScreenShot_Click(); });

    connect(mnuTech, &QAction::triggered, this, [this] { mnuTech_Click(); });
    connect(mnuWebSites, &QAction::triggered, this, [this] { mnuWebSites_Click(); });
    connect(mnuGames, &QAction::triggered, this, [this] { mnuGames_Click(); });
    connect(mnuMobileGames, &QAction::triggered, this, [this] { mnuMobileGames_Click(); });
    connect(mnuMobilePhones, &QAction::triggered, this, [this] { mnuMobilePhones_Click(); });
    connect(mnuOS, &QAction::triggered, this, [this] { mnuOS_Click(); });
    connect(mnuSoft, &QAction::triggered, this, [this] { mnuSoft_Click(); });
    connect(mnuOther, &QAction::triggered, this, [this] { mnuOther_Click(); });
    connect(mnuMovie, &QAction::triggered, this, [this] { mnuMovie_Click(); });
}

// ---- helpers for the other parts of the window ----

QString frmMain::selectedName() const {
    const int row = selectedRow();
    return row < 0 ? QString() : listModel->name(row);
}

int frmMain::selectedRow() const {
    const QModelIndexList rows = List1->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return -1;
    const int row = rows.first().row();
    return row < listModel->count() ? row : -1;
}

qint64 frmMain::selectedRowId() const {
    const int row = selectedRow();
    return row < 0 ? -1 : listModel->rowId(row);
}

void frmMain::selectRow(int row) {
    QItemSelectionModel* sel = List1->selectionModel();
    if (row < 0 || row >= listModel->count()) {
        sel->clearSelection();
        sel->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        return;
    }
    const QModelIndex index = listModel->index(row);
    sel->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    List1->scrollTo(index);
}

void frmMain::setScreenshotCommandsEnabled(bool enabled) {
    // Asked on every change of the selection: the button repaints itself even when its state
    // stays, and that repaint is a good part of a keystroke's.
    if (cmdViewScreen->Enabled() != enabled)
        cmdViewScreen->setEnabled(enabled);
    mnuScrShot->setEnabled(enabled);
}

void frmMain::setRunCounterVisible(bool visible) {
    Label1->setVisible(visible);
}

bool frmMain::selectCategory(const QString& title) {
    const int index = Combo1->findText(title, Qt::MatchExactly);
    if (index < 0)
        return false;
    if (Combo1->currentIndex() == index) {
        Combo1_Click();
    } else {
        Combo1->setCurrentIndex(index);
        m_comboJustChanged = false;
    }
    return true;
}

void frmMain::onListSelectionChanged() {
    // The entry view runs when a name becomes selected; clearing the list selects nothing.
    if (selectedRow() >= 0)
        List1_Click();
}

// ---- life cycle ----

void frmMain::Form_Initialize() {
    // The controls' common look is the application style, chosen once at start-up.
}

void frmMain::setVisible(bool visible) {
    // The window loads before it first appears, as it always has, unless start-up asked
    // for it to appear first.
    if (visible && !m_loaded && !isVisible()) {
        if (QScreen* s = screen()) {
            const QRect r = s->availableGeometry();
            move(r.center() - QPoint(width() / 2, height() / 2));
        }
        if (!m_loadAfterPaint)
            Form_Load();
    }
    QWidget::setVisible(visible);
}

void frmMain::showThenLoad() {
    m_loadAfterPaint = true;
    show();
    // The index is compared with the catalogue once the list is usable.
    QTimer::singleShot(1000, this, [this] { searchIndex()->checkCatalogue(); });
    // A window that is never painted (started minimized) still loads.
    QTimer::singleShot(500, this, [this] {
        if (!m_loaded)
            Form_Load();
    });
}

SearchIndexer* frmMain::searchIndex() {
    if (!m_search) {
        m_search = new SearchIndexer(AppPath::file(QStringLiteral("Vantrelic.dat")), this);
        m_search->watch(m_category);
    }
    return m_search;
}

void frmMain::openFind() {
    frmFind::showFor(this, searchIndex());
}

void frmMain::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    if (m_loadAfterPaint && !m_loaded) {
        m_loadAfterPaint = false;
        // After this paint has reached the screen, not inside it.
        QTimer::singleShot(0, this, [this] {
            if (!m_loaded)
                Form_Load();
        });
    }
}

void frmMain::Form_Load() {
    m_loaded = true;
    Picture1->setVisible(ReadIni(QStringLiteral("adds"), QString()) != QLatin1String("1"));
    setTextColor(Label1, QColor(255, 0, 0));

    selectCategory(QStringLiteral("Программы"));
    if (m_loadFailed)
        return;
    // The whole file is checked behind the list; the list does not wait for it.
    m_category->checkFileInBackground();

    GetSettingsMain();

    if (ReadIni(QStringLiteral("Sex"), QString()) == QLatin1String("stcn lpfe"))
        MsgBox(QStringLiteral("stcn lpfe!"), Dialogs::Icon::None, Dialogs::Buttons::Ok,
               GlobalMain::kAppTitle, this);

    applyLanguage();

    setWindowTitle(QStringLiteral("Vantrelic ") + GlobalMain::state().AppVersion);
}

void frmMain::applyLanguage() {
    GlobalMain::ApplyLanguage(this);
}

void frmMain::GetSettingsMain() {
    Label1->setText(QStringLiteral("Программа запущена ") +
                    ReadIni(QStringLiteral("RunCount"), QStringLiteral("1")) +
                    QStringLiteral("й раз"));

    double runs = INI::ToNumber(ReadIni(QStringLiteral("RunCount"), QStringLiteral("1")));
    // A counter edited into something absurd starts again rather than being written back
    // as hundreds of digits.
    if (!std::isfinite(runs) || std::fabs(runs) >= 1e15)
        runs = 0;
    runs += 1;
    const QString stored =
        runs == std::floor(runs) ? QString::number(qint64(runs)) : QString::number(runs, 'g', 15);
    WriteIni(QStringLiteral("RunCount"), stored);

    SetTransparency(this, TransparencyLevel());

    if (!INI::ToFlag(ReadIni(QStringLiteral("ShowRun"), QStringLiteral("True")), true))
        Label1->setVisible(false);
    if (INI::ToFlag(ReadIni(QStringLiteral("OnTop"), QStringLiteral("False")), false))
        SetTopmost(this);
}

void frmMain::Combo1_Click() {
    if (const Category* c = categoryByTitle(Combo1->currentText())) {
        AllMenu();
        if (auto* item = mnu_move->findChild<QAction*>(QString::fromLatin1(c->menuItem)))
            item->setVisible(false);
    }
    LoadDB();
}

void frmMain::LoadDB() {
    // The category chosen in Combo1 (the one loaded last, should its title match none); the
    // category reports the outcome: reloaded or loadFailed.
    const Category* c = categoryByTitle(Combo1->currentText());
    m_category->load(c ? QString::fromLatin1(c->table) : m_category->table());
}

void frmMain::onCategoryReloaded() {
    // The first entry shown asks for its pictures: the folder is read meanwhile.
    ScreenshotStore::prefetchListing();
    txtText->setPlainText(kWelcome);
    // Emptying a box that held text runs the search, which shows the first entry.
    if (!txtSearch->text().isEmpty())
        txtSearch->setText(QString());
    lblCount->setText(kCountCaption + QString::number(listModel->count()));
}

void frmMain::onCategoryLoadFailed(const QString& description) {
    // Without its catalogue the program cannot go on; the file stays as it was.
    m_loadFailed = true;
    MsgBox(description, Dialogs::Icon::Critical, Dialogs::Buttons::Ok, GlobalMain::kAppTitle, this);
    AppExit::EndProgram(1);
}

void frmMain::onEntryAdded() {
    // The add window has always written the shorter wording.
    lblCount->setText(QStringLiteral("Количество: ") + QString::number(listModel->count()));
}

void frmMain::onEntriesAdded() {
    lblCount->setText(kCountCaption + QString::number(listModel->count()));
}

void frmMain::onEntryRemoved() {
    txtSearch->setText(QString());
    lblCount->setText(kCountCaption + QString::number(listModel->count()));
    txtText->setPlainText(QString());
}

void frmMain::AllMenu() {
    for (QAction* a : {mnuTech, mnuWebSites, mnuGames, mnuMobileGames, mnuMobilePhones, mnuOS,
                       mnuSoft, mnuOther, mnuMovie})
        a->setVisible(true);
}

// ---- links ----

void frmMain::Label2_Click() {
    selectCategory(QStringLiteral("Операционные системы"));
    txtSearch->setText(QStringLiteral("Windows 7"));
    List1->setFocus();
    OpenLink(Links::PartnerSite, 2, this);
}

void frmMain::Picture1_Click() {
    Picture1->setVisible(false);
    OpenLink(Links::PartnerSite, 2, this);
    OpenLink(Links::ProjectSite, 2, this);
    OpenLink(Links::ProjectForum, 2, this);
}

// ---- the list ----

void frmMain::List1_DblClick() {
    if (selectedRow() < 0)
        return;
    txtSearch->setText(selectedName() + QLatin1Char(' '));
}

void frmMain::List1_MouseDown(int Button, int Shift, const QPoint& globalPos) {
    Q_UNUSED(Shift);
    if (Button == 2 && selectedRow() >= 0)
        lstMenu->popup(globalPos);
}

void frmMain::List1_KeyDown(int KeyCode, int Shift) {
    Q_UNUSED(Shift);
    if (KeyCode == 32) {
        if (cmdViewScreen->Enabled())
            cmdViewScreen_Click();
    } else if (KeyCode == 46) {
        mnuDeleteItem_Click();
    }
}

// ---- the other windows ----

void frmMain::cmdConfig_Click() {
    frmOptions::OwnerEffects effects;
    effects.setTransparency = [this](int level) { SetTransparency(this, level); };
    effects.setTopmost = [this](bool on) { on ? SetTopmost(this) : SetNotTopmost(this); };
    effects.setRunCounterVisible = [this](bool visible) { setRunCounterVisible(visible); };
    ShowModal(new frmOptions(this, std::move(effects)));
}

void frmMain::cmdUpdate_Click() {
    ShowModal(new frmUpdate(this, category()));
}

void frmMain::cmdAbout_Click() {
    ShowModal(new frmAbout(this));
}

// ---- the move submenu ----

void frmMain::mnuTech_Click() {
    MoveItem(txtText->toPlainText(), selectedName(), QStringLiteral("Tech"));
}
void frmMain::mnuWebSites_Click() {
    MoveItem(txtText->toPlainText(), selectedName(), QStringLiteral("WebSites"));
}
void frmMain::mnuGames_Click() {
    MoveItem(txtText->toPlainText(), selectedName(), QStringLiteral("Games"));
}
void frmMain::mnuMobileGames_Click() {
    MoveItem(txtText->toPlainText(), selectedName(), QStringLiteral("MobileGames"));
}
void frmMain::mnuMobilePhones_Click() {
    MoveItem(txtText->toPlainText(), selectedName(), QStringLiteral("MobilePhones"));
}
void frmMain::mnuOS_Click() {
    MoveItem(txtText->toPlainText(), selectedName(), QStringLiteral("OS"));
}
void frmMain::mnuSoft_Click() {
    MoveItem(txtText->toPlainText(), selectedName(), QStringLiteral("Programs"));
}
void frmMain::mnuOther_Click() {
    MoveItem(txtText->toPlainText(), selectedName(), QStringLiteral("Other"));
}
void frmMain::mnuMovie_Click() {
    MoveItem(txtText->toPlainText(), selectedName(), QStringLiteral("Movie"));
}

// ---- keyboard and closing ----

bool frmMain::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // Every command needs the current category: until it is loaded, input to the window is
    // dropped (only for the moment between the window appearing and its first load).
    if (!m_loaded) {
        switch (type) {
        case QEvent::KeyPress:
            // Escape still ends the program at once.
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
                break;
            [[fallthrough]];
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyRelease:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
            if (auto* w = qobject_cast<QWidget*>(watched); w && w->window() == this)
                return true;
            break;
        default:
            break;
        }
    }
    // The second press of a double click arrives as a double click; it is a press all the same.
    if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) &&
        watched == List1->viewport()) {
        auto* me = static_cast<QMouseEvent*>(event);
        List1_MouseDown(WindowsMouseButton(me->button()), WindowsShiftMask(me->modifiers()),
                        me->globalPosition().toPoint());
        // The right button never moves the selection: the menu acts on the chosen entry.
        if (me->button() == Qt::RightButton)
            return true;
        return false;
    }

    // The menu key (or Shift+F10) opens the list's menu over the chosen entry.
    if (type == QEvent::ContextMenu && (watched == List1 || watched == List1->viewport()) &&
        static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard) {
        const QRect row = List1->visualRect(List1->model()->index(selectedRow(), 0));
        List1_MouseDown(2, 0, List1->viewport()->mapToGlobal(row.center()));
        return true;
    }
    if (type != QEvent::KeyPress)
        return false;
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w || w->window() != this || m_loadFailed)
        return false;
    // A key a control leaves unused travels on to its parents, the same event again: the
    // preview takes it where it first arrives, at the widget holding the keyboard.
    if (w != keyReceiver())
        return false;

    auto* ke = static_cast<QKeyEvent*>(event);
    const int keyCode = WindowsKeyCode(ke->key());
    int shift = WindowsShiftMask(ke->modifiers());
    // A modifier key counts as held from its own press on; X reports the mask from before
    // the press, and names the Alt key Meta while Shift is down.
    if (ke->key() == Qt::Key_Shift)
        shift |= 1;
    else if (ke->key() == Qt::Key_Control)
        shift |= 2;
    else if (ke->key() == Qt::Key_Alt || ke->key() == Qt::Key_Meta)
        shift |= 4;
    // These handlers open boxes and windows with event loops of their own: they run once
    // this delivery is over, not inside it.
    const bool inList = w == List1 || w == List1->viewport();
    QMetaObject::invokeMethod(
        this,
        [this, keyCode, shift, inList] {
            if (m_loadFailed)
                return;
            Form_KeyDown(keyCode, shift);
            if (inList)
                List1_KeyDown(keyCode, shift);
        },
        Qt::QueuedConnection);

    int ascii = 0;
    if (ke->key() == Qt::Key_Escape)
        ascii = 27;
    else if (!ke->text().isEmpty())
        ascii = ke->text().at(0).unicode();
    if (ascii != 0)
        Form_KeyPress(ascii);
    // Space and Delete are the list's commands and act on the entry chosen when they were
    // pressed: the list's own type-ahead would first move to a name starting with a blank.
    if (inList && (ke->key() == Qt::Key_Space || ke->key() == Qt::Key_Delete))
        return true;
    return false;
}

QWidget* frmMain::keyReceiver() const {
    if (QWidget* grabber = QWidget::keyboardGrabber())
        return grabber;
    QWidget* focused = focusWidget();
    return focused ? focused : const_cast<frmMain*>(this);
}

void frmMain::Form_KeyPress(int KeyAscii) {
    if (KeyAscii == 27)
        AppExit::EndProgram();
}

void frmMain::Form_KeyDown(int KeyCode, int Shift) {
    Q_UNUSED(KeyCode);
    if (Shift != 7)
        return;
    MsgBox(QStringLiteral("Это не пасхальное яйцо!!"), Dialogs::Icon::Information,
           Dialogs::Buttons::Ok, GlobalMain::kAppTitle, this);
    Shell::launcher().run(QStringLiteral("explorer ") + AppPath::get(), Shell::NormalFocus);
}

void frmMain::closeEvent(QCloseEvent* event) {
    int cancel = 0;
    Form_Unload(cancel);
    if (cancel)
        event->ignore();
    else
        event->accept();
}

void frmMain::Form_Unload(int& Cancel) {
    Cancel = 1;
    if (ReadIni(QStringLiteral("taskkill"), QString()) != QLatin1String("1")) {
        AppExit::EndProgram();
        return;
    }
    // The command ends every running copy, this one included. Should it fail to start, the
    // window would never close: end this copy directly instead.
    if (!Shell::launcher().run(QStringLiteral("taskkill /F /IM Vantrelic*"), Shell::MinimizedFocus))
        AppExit::EndProgram();
}
