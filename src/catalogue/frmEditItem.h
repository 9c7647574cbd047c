#pragma once

#include "catalogue/CatalogueStore.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class VistaButton;
class frmMain;

// "Редактирование записи": changes the name and text of the entry selected in the main
// window, then makes the main window reload the category.
class frmEditItem : public QWidget {
    Q_OBJECT

public:
    explicit frmEditItem(frmMain* owner);
    ~frmEditItem() override;

    QLabel* Label1 = nullptr;
    QLabel* Image1 = nullptr;
    QLineEdit* txtName = nullptr;
    QPlainTextEdit* txtText = nullptr;
    VistaButton* VistaButton1 = nullptr;
    VistaButton* VistaButton2 = nullptr;

    void Form_Load();
    void VistaButton1_Click();
    void VistaButton2_Click();

private:
    void GetSettingEdit();

    frmMain* m_owner;
    // The handle and cursor of the last save, kept until the window goes.
    CatalogueHandle m_db;
    EntryCursor m_rs;
};
