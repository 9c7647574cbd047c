/*
 * Builds a fixed-size dialog for changing one stored row: a name line and a text box, which are
 * public members and are not filled here. Save sends the row, the new name and the text to the
 * category's rename. On success the window confirms the change, has the category reload the main
 * list and then closes. On any refusal it shows a message and keeps what was typed. Cancel closes
 * without touching the category. Closing deletes the window.
 */
#include "gui/entries/frmEditItem.h"

#include "base/catalogue/CurrentCategory.h"
#include "base/platform/APIandFunc.h"
#include "base/platform/GlobalMain.h"
#include "gui/toolkit/Accessibility.h"
#include "gui/toolkit/Dialogs.h"
#include "gui/toolkit/InterfaceFont.h"
#include "gui/toolkit/LanguageWindows.h"
#include "gui/toolkit/VistaButton.h"
#include "gui/toolkit/WindowEffects.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>

frmEditItem::frmEditItem(CurrentCategory& category, qint64 row, QWidget* owner)
    : QWidget(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), m_category(category),
      m_row(row) {
    setObjectName(QStringLiteral("frmEditItem"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Редактирование записи"));
    setFixedSize(393, 329);
    setFont(InterfaceFont());

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(8, 8, 32, 32);
    Image1->setPixmap(style()->standardIcon(QStyle::SP_FileDialogDetailedView).pixmap(32, 32));

    Label1 = new QLabel(QStringLiteral("Название:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(48, 8, 337, 17);

    txtName = new QLineEdit(this);
    txtName->setObjectName(QStringLiteral("txtName"));
    txtName->setGeometry(48, 26, 337, 21);

    txtText = new QPlainTextEdit(this);
    txtText->setObjectName(QStringLiteral("txtText"));
    txtText->setGeometry(8, 56, 377, 233);
    txtText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    VistaButton1 = new VistaButton(this);
    VistaButton1->setObjectName(QStringLiteral("VistaButton1"));
    VistaButton1->setCaption(QStringLiteral("Сохранить"));
    VistaButton1->setGeometry(176, 297, 105, 25);
    connect(VistaButton1, &VistaButton::Click, this, &frmEditItem::VistaButton1_Click);

    VistaButton2 = new VistaButton(this);
    VistaButton2->setObjectName(QStringLiteral("VistaButton2"));
    VistaButton2->setCaption(QStringLiteral("Отмена"));
    VistaButton2->setGeometry(288, 297, 97, 25);
    connect(VistaButton2, &VistaButton::Click, this, &frmEditItem::VistaButton2_Click);

    // For screen readers: the label names the name box; the text box has no label.
    Label1->setBuddy(txtName);
    txtText->setAccessibleName(QStringLiteral("Данные"));
    Image1->setAccessibleName(windowTitle());
    Accessibility::setTabOrder({txtName, txtText, VistaButton1, VistaButton2});
    // Called once every control exists, so the saved window settings and the language apply to the
    // whole dialog.
    Form_Load();
}

frmEditItem::~frmEditItem() = default;

void frmEditItem::Form_Load() {
    GetSettingEdit();
    GlobalMain::ApplyLanguage(this);
}

void frmEditItem::GetSettingEdit() {
    ApplyWindowSettings(this);
}

void frmEditItem::VistaButton1_Click() {
    // When the entry is gone, or the store refuses the change, the window stays open with
    // what was typed.
    const CategoryResult r = m_category.rename(m_row, txtName->text(), txtText->toPlainText());
    // Only Ok goes on to the confirmation, the reload and the close; each other status returns and
    // leaves the window open.
    switch (r.status) {
    case CategoryResult::Status::Ok:
        break;
    case CategoryResult::Status::EmptyField:
    // A missing entry and an empty field share one message, the category's own text under an
    // "Ошибка" title.
    case CategoryResult::Status::NotFound:
        MsgBox(r.description, Dialogs::Icon::Exclamation, Dialogs::Buttons::Ok,
               QStringLiteral("Ошибка"), this);
        return;
    default:
        // Other failures add a general lead line before the category's description.
        MsgBox(QStringLiteral("Не удалось сохранить запись!\n") + r.description,
               Dialogs::Icon::Exclamation, Dialogs::Buttons::Ok, QStringLiteral("Ошибка"), this);
        return;
    }

    // The confirmation is modal and comes before the reload, so the main list changes only after
    // the user dismisses it.
    MsgBox(QStringLiteral("Запись обновлена!"), Dialogs::Icon::Information, Dialogs::Buttons::Ok,
           QStringLiteral("Vantrelic"), this);
    // The main list is refilled from the table, so the entry stands where the table order
    // puts it.
    m_category.reload();
    // The window deletes itself here, so nothing may follow that uses its members.
    close();
}

void frmEditItem::VistaButton2_Click() {
    close();
}
