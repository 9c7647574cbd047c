#pragma once

#include "base/catalogue/CatalogueStore.h"
#include "gui/screenshots/ScreenshotState.h"

#include <QLabel>
#include <QString>
#include <QWidget>

class QAction;
class QComboBox;
class QLineEdit;
class QListView;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPoint;
class CategoryListModel;
class CurrentCategory;
class SearchIndexer;
class VistaButton;

// A label that reports a left click, as the old labels and picture boxes did.
class ClickableLabel : public QLabel {
    Q_OBJECT

public:
    explicit ClickableLabel(QWidget* parent = nullptr) : QLabel(parent) {}

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// The main window: one category of the catalogue at a time, its list, the entry text, the
// search box and the buttons that open the other windows. It owns the current category (with
// its catalogue handle and current cursor) for the whole run, hands it to the windows that
// change it, and shows what the category reports.
class frmMain : public QWidget {
    Q_OBJECT

    // Declared first: the names below refer into it.
    CurrentCategory* const m_category;

public:
    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    // Controls, named as the program has always named them (objectName alike).
    QLineEdit* txtSearch = nullptr;
    QListView* List1 = nullptr;
    // The current category's names with their rows, which List1 shows.
    CategoryListModel* const listModel;
    QComboBox* Combo1 = nullptr;
    QPlainTextEdit* txtText = nullptr;
    QLabel* Picture1 = nullptr; // the banner; a ClickableLabel
    QLabel* Label1 = nullptr;   // the run counter
    QLabel* Label2 = nullptr;   // "Windows 7 здесь!"; a ClickableLabel
    QLabel* lblCount = nullptr; // the entry count; a ClickableLabel
    VistaButton* cmdAddItem = nullptr;
    VistaButton* cmdViewScreen = nullptr;
    VistaButton* cmdConfig = nullptr;
    VistaButton* cmdUpdate = nullptr;
    VistaButton* cmdAbout = nullptr;
    QListWidget* File1 = nullptr; // hidden file list of the screenshot viewer

    // The list's context menu and its move submenu.
    QMenu* lstMenu = nullptr;
    QAction* mnuScrShot = nullptr;
    QAction* mnuEditItem = nullptr;
    QAction* mnuDeleteItem = nullptr;
    QAction* mnuSaveItem = nullptr;
    QAction* mnuSaveList = nullptr;
    QAction* mnuAddScreenShot = nullptr;
    QMenu* mnu_move = nullptr;
    QAction* mnuTech = nullptr;
    QAction* mnuWebSites = nullptr;
    QAction* mnuGames = nullptr;
    QAction* mnuMobileGames = nullptr;
    QAction* mnuMobilePhones = nullptr;
    QAction* mnuOS = nullptr;
    QAction* mnuSoft = nullptr;
    QAction* mnuOther = nullptr;
    QAction* mnuMovie = nullptr;

    // The current category's handle and the window's current cursor.
    CatalogueHandle& MainDb;
    EntryCursor& MainRs;

    // The category this window shows; the windows that change it are handed this.
    CurrentCategory& category() const { return *m_category; }
    // The entry shown last and the picture to show, handed to the screenshot windows.
    ScreenshotState& screenshotState() { return m_screenshots; }

    // The selected name of List1, "" when nothing is selected.
    QString selectedName() const;
    // The selected row of List1, -1 when none.
    int selectedRow() const;
    // The stored row of the selected entry, -1 when none is selected.
    qint64 selectedRowId() const;
    // Selects a row from code; List1_Click runs when the selection changes. -1 clears.
    void selectRow(int row);
    // The view button and its menu item are always enabled together.
    void setScreenshotCommandsEnabled(bool enabled);
    // Shows or hides the run counter (the options dialog does so at once).
    void setRunCounterVisible(bool visible);
    // Chooses a category by its selector title; the category is loaded even when it was the
    // current one already. False when there is no such title.
    bool selectCategory(const QString& title);

    // Life cycle and category browsing.
    void Form_Initialize();
    void Form_Load();
    void Form_Unload(int& Cancel);
    void Form_KeyPress(int KeyAscii);
    void Form_KeyDown(int KeyCode, int Shift);
    void GetSettingsMain();
    void Combo1_Click();
    void LoadDB();
    void AllMenu();
    void Label2_Click();
    void Picture1_Click();
    void List1_DblClick();
    // Button 1 left, 2 right; Shift as in the key handlers; the press point on screen.
    void List1_MouseDown(int Button, int Shift, const QPoint& globalPos);
    void List1_KeyDown(int KeyCode, int Shift);
    void cmdConfig_Click();
    void cmdUpdate_Click();
    void cmdAbout_Click();

    // The move submenu.
    void mnuTech_Click();
    void mnuWebSites_Click();
    void mnuGames_Click();
    void mnuMobileGames_Click();
    void mnuMobilePhones_Click();
    void mnuOS_Click();
    void mnuSoft_Click();
    void mnuOther_Click();
    void mnuMovie_Click();

    // Entry view, search, add, edit, delete and move (frmMain_entries.cpp).
    void List1_Click();
    void lblCount_Click();
    void txtSearch_Change();
    void SearchInList();
    void cmdAddItem_Click();
    void mnuEditItem_Click();
    void mnuDeleteItem_Click();
    void MoveItem(const QString& text, const QString& name, const QString& targetTable);

    // Export (frmMain_export.cpp).
    void mnuSaveItem_Click();
    void mnuSaveList_Click();

    // Screenshots (frmMain_screenshots.cpp).
    void cmdViewScreen_Click();
    void mnuScrShot_Click();
    void mnuAddScreenShot_Click();

    void setVisible(bool visible) override;
    // Start-up's way to open the window: it appears at once and loads its category right
    // after it is first painted, so a large category never delays the window itself. Until
    // then it takes no input. (A plain show() loads before the window appears.)
    void showThenLoad();
    bool isLoaded() const { return m_loaded; }
    // The full-text index of the catalogue, kept in step with this window's writes; made on
    // first use. Ctrl+F opens its search window.
    SearchIndexer* searchIndex();
    void openFind();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void buildMenu();
    void connectHandlers();
    void onListSelectionChanged();
    // What the category reports, shown as the program always has.
    void onCategoryReloaded();
    void onCategoryLoadFailed(const QString& description);
    void onEntryAdded();
    void onEntriesAdded();
    void onEntryRemoved();
    // The widget a key press goes to first: the one holding the keyboard.
    QWidget* keyReceiver() const;
    // The interface language, applied by the load before the caption is set.
    void applyLanguage();

    ScreenshotState m_screenshots;
    bool m_loaded = false;
    bool m_loadAfterPaint = false;
    // Set when loading the catalogue failed and the program was told to end.
    bool m_loadFailed = false;
    // Set while a selector change runs, so the activation that follows it does not load the
    // same category twice.
    bool m_comboJustChanged = false;
    SearchIndexer* m_search = nullptr;
};

// handlers-declared
