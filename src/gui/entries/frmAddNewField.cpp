/*
 * Builds a fixed-size dialog with a name line and a text box and passes both to the category when
 * Add is pressed. After a successful add the boxes are emptied and focus returns to the name line,
 * so the next entry can be typed at once. Each refusal shows a message and leaves the window as it
 * was. Cancel, or closing the window, deletes it. The category is held by reference and must
 * outlive the window.
 */
#include "gui/entries/frmAddNewField.h"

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

frmAddNewField::frmAddNewField(CurrentCategory& category, QWidget* owner)
    : QWidget(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), m_category(category) {
    setObjectName(QStringLiteral("frmAddNewField"));
    // Closing deletes the widget, so neither the caller nor the handlers may use this window or
    // its controls after close().
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Добавление новой записи"));
    setFixedSize(393, 329);
    setFont(InterfaceFont());

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(8, 8, 32, 32);
    Image1->setPixmap(style()->standardIcon(QStyle::SP_FileDialogNewFolder).pixmap(32, 32));

    Label1 = new QLabel(QStringLiteral("Имя:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(48, 8, 337, 17);

    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setGeometry(48, 26, 337, 21);

    Label2 = new QLabel(QStringLiteral("Данные:"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(8, 54, 377, 17);

    txtText = new QPlainTextEdit(this);
    txtText->setObjectName(QStringLiteral("txtText"));
    txtText->setGeometry(8, 72, 377, 217);
    txtText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    cmdAdd = new VistaButton(this);
    cmdAdd->setObjectName(QStringLiteral("cmdAdd"));
    cmdAdd->setCaption(QStringLiteral("Добавить"));
    cmdAdd->setGeometry(176, 297, 105, 25);
    connect(cmdAdd, &VistaButton::Click, this, &frmAddNewField::cmdAdd_Click);

    cmdCancel = new VistaButton(this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setCaption(QStringLiteral("Отмена"));
    cmdCancel->setGeometry(288, 297, 97, 25);
    connect(cmdCancel, &VistaButton::Click, this, &frmAddNewField::cmdCancel_Click);

    // The labels name the boxes for screen readers.
    Label1->setBuddy(Text1);
    Label2->setBuddy(txtText);
    Image1->setAccessibleName(windowTitle());
    Accessibility::setTabOrder({Text1, txtText, cmdAdd, cmdCancel});
    // Runs last, once every control exists, so the stored window settings and the language are
    // applied to the finished dialog.
    Form_Load();
}

frmAddNewField::~frmAddNewField() = default;

void frmAddNewField::Form_Load() {
    GetSettingAddNew();
    GlobalMain::ApplyLanguage(this);
}

void frmAddNewField::GetSettingAddNew() {
    ApplyWindowSettings(this);
}

void frmAddNewField::cmdAdd_Click() {
    // The category stores the entry and shows it last in the main list, as typed. A refusal
    // keeps the typed values in the boxes so nothing is lost.
    const CategoryResult r = m_category.add(Text1->text(), txtText->toPlainText());
    // Only Ok falls through to clearing the boxes; every other status shows a message and returns.
    switch (r.status) {
    case CategoryResult::Status::Ok:
        break;
    case CategoryResult::Status::EmptyField:
        // An empty name or text is reported with an "Ошибка" title and the category's own wording.
        MsgBox(r.description, Dialogs::Icon::Exclamation, Dialogs::Buttons::Ok,
               QStringLiteral("Ошибка"), this);
        return;
    case CategoryResult::Status::Duplicate:
        // A duplicate is reported with the category's wording alone and an empty title.
        MsgBox(r.description, Dialogs::Icon::Exclamation, Dialogs::Buttons::Ok, QString(), this);
        return;
    default:
        // Any other failure gets a general lead line, followed by the category's description.
        MsgBox(QStringLiteral("Не удалось добавить запись!\n") + r.description,
               Dialogs::Icon::Exclamation, Dialogs::Buttons::Ok, QStringLiteral("Ошибка"), this);
        return;
    }

    Text1->clear();
    txtText->clear();
    // Focus goes back to the name line so the next entry starts there.
    Text1->setFocus();
}

void frmAddNewField::cmdCancel_Click() {
    close();
}
