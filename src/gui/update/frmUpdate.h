#pragma once

#include "net/BackgroundFetch.h"

#include <QString>
#include <QStringList>
#include <QWidget>

class CurrentCategory;
class QComboBox;
class QLabel;
class QListView;
class QStringListModel;
class UrlDownloader;
class VistaButton;

// "Обновление базы": fetches the server's list of the current category, asks about the names
// the category lacks, fetches their records and appends them. Transfers run in the
// background, so the window keeps repainting; closing it cancels them.
class frmUpdate : public QWidget {
    Q_OBJECT

public:
    // The downloader defaults to the program's own.
    frmUpdate(QWidget* owner, CurrentCategory& category, UrlDownloader* downloader = nullptr);
    ~frmUpdate() override;

    QLabel* Label1 = nullptr;
    QComboBox* cmbServer = nullptr;
    VistaButton* Command1 = nullptr;
    QLabel* stat = nullptr;
    // Kept outside the visible area: the names read from the server, the new ones, and the
    // fetched record files.
    QListView* List1 = nullptr;
    QListView* List2 = nullptr;
    QListView* File1 = nullptr;

    // The server address, taken from cmbServer when a check starts.
    QString serverUrl;

    void Form_Load();
    void Command1_Click();
    // False when the server's list is no list (a page, random bytes, only unsafe names).
    bool ToSpiskok();
    void CheckNewItems();
    void updbase();
    void adding();
    void Whatsnew();
    void RemoveTEMP();

    // True from a click on Command1 until the check has ended.
    bool checking() const { return m_checking; }
    // The items of one of the hidden lists.
    static QStringList items(const QListView* list);

protected:
    // Form_QueryUnload: however the window is closed, transfers stop and the scratch folders
    // go.
    void closeEvent(QCloseEvent* event) override;

private:
    void GetSettingUpdate();
    // Marks the check under way or ended; "Обновить!" looks pressable only between checks.
    void setChecking(bool checking);
    // Ends the check with "Произошла ошибка!" and the reason on a second line.
    void failCheck(const QString& reason);
    // The status line: the prefix, then the name shortened with "…" to what fits.
    void showStatus(const QString& prefix, const QString& name);
    void listFetched(const UrlDownloader::Result& result);
    void recordsFetched(const BackgroundFetch::Results& results);
    QString scratchBase() const;

    CurrentCategory& m_category;
    UrlDownloader& m_downloader;
    BackgroundFetch* m_fetch = nullptr;
    QStringListModel* m_list1 = nullptr;
    QStringListModel* m_list2 = nullptr;
    QStringListModel* m_files = nullptr;
    // The table of the check under way, and how many listed names could not be taken.
    QString m_table;
    int m_unsafe = 0;
    // New names past the names one check may fetch; they wait for the next check.
    int m_deferred = 0;
    // Records not fetched because the check's byte budget was spent.
    int m_overBudget = 0;
    // Records that arrived but could not be saved in the scratch folder, and why.
    int m_notSaved = 0;
    QString m_saveError;
    bool m_checking = false;
};
