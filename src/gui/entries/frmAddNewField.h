#pragma once

#include "base/catalogue/CurrentCategory.h"

#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class VistaButton;

// "Добавление новой записи": appends entries to the category the main window shows and
// stays open for the next one.
class frmAddNewField : public QWidget {
    Q_OBJECT

public:
    // The window adds to the category; owner is the window it opens over.
    frmAddNewField(CurrentCategory& category, QWidget* owner);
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

    CurrentCategory& m_category;
};
