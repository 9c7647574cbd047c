#pragma once

#include <QWidget>

class CurrentCategory;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class VistaButton;

// "Редактирование записи": changes the name and text of the entry selected in the main
// window, then has the category loaded again.
class frmEditItem : public QWidget {
    Q_OBJECT

public:
    // The window changes the stored row of the category; owner is the window it opens over.
    frmEditItem(CurrentCategory& category, qint64 row, QWidget* owner);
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

    CurrentCategory& m_category;
    // The entry being edited: the row of the item selected when the window opened.
    const qint64 m_row;
};
