#pragma once

#include "catalogue/CatalogueStore.h"

#include <QString>
#include <QStringList>
#include <QWidget>

class CategoryListModel;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class VistaButton;
class frmMain;

// True when some item equals the name with letter case ignored (upper-cased by the locale's
// rules, Cyrillic too). Nothing is trimmed: blanks around a name count.
bool ExistsInList(const QString& name, const CategoryListModel& list);
bool ExistsInList(const QString& name, const QStringList& list);

// "Добавление новой записи": appends entries to the category the main window shows and
// stays open for the next one.
class frmAddNewField : public QWidget {
    Q_OBJECT

public:
    explicit frmAddNewField(frmMain* owner);
    ~frmAddNewField() override;

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Image1 = nullptr;
    QLineEdit* Text1 = nullptr;
    QPlainTextEdit* txtText = nullptr;
    VistaButton* cmdAdd = nullptr;
    VistaButton* cmdCancel = nullptr;

    void Form_Load();
    void cmdAdd_Click();
    void cmdCancel_Click();

private:
    void GetSettingAddNew();

    frmMain* m_owner;
    // The handle of the last addition, kept until the window goes.
    CatalogueHandle m_db;
};
