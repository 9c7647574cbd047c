/*
 * Adds entries to the category the main window shows and keeps the window open for the next one.
 * cmdAdd_Click refuses an empty name or text. It then refuses a name that ExistsInList finds among
 * the main window's listed names. Only then does it append the entry to the catalogue file, add
 * the name as an unsorted last row of the list and update the main window's count label. The
 * ExistsInList overloads here compare by NameRule::equal with a linear scan.
 */
#include "catalogue/frmAddNewField.h"

#include "app/APIandFunc.h"
#include "app/AppPath.h"
#include "app/GlobalMain.h"
#include "catalogue/CategoryListModel.h"
#include "catalogue/NameRule.h"
#include "catalogue/frmMain.h"
#include "ui/Dialogs.h"
#include "ui/InterfaceFont.h"
#include "ui/VistaButton.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>

#include <algorithm>

namespace {
// The name rule's sameness, without building folded copies: it runs over every name of the
// category on each addition.
bool equalUpperCased(const QString& a, const QString& b) {
    return NameRule::equal(a, b);
}
} // namespace

bool ExistsInList(const QString& name, const QStringList& list) {
    return std::any_of(list.cbegin(), list.cend(),
                       [&name](const QString& item) { return equalUpperCased(item, name); });
}

// Every displayed row is compared, sorted and appended ones alike, so the cost grows with the size
// of the category.
bool ExistsInList(const QString& name, const CategoryListModel& list) {
    for (int row = 0; row < list.count(); ++row)
        if (equalUpperCased(list.name(row), name))
            return true;
    return false;
}

// With Qt::Dialog the form is a separate window tied to the main window. WA_DeleteOnClose destroys
// it, and the kept handle with it, when it is closed.
frmAddNewField::frmAddNewField(frmMain* owner)
    : QWidget(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), m_owner(owner) {
    setObjectName(QStringLiteral("frmAddNewField"));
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

    setTabOrder(Text1, txtText);
    // Runs in the constructor, so the stored window settings are applied before the window is
    // first shown.
    Form_Load();
}

frmAddNewField::~frmAddNewField() = default;

void frmAddNewField::Form_Load() {
    GetSettingAddNew();
    // The interface language is applied here once the language routine can address this
    // window.
}

void frmAddNewField::GetSettingAddNew() {
    ApplyWindowSettings(this);
}

void frmAddNewField::cmdAdd_Click() {
    const QString name = Text1->text();
    const QString text = txtText->toPlainText();
    // Nothing is trimmed here, so a name made only of blanks passes this test.
    if (name.isEmpty() || text.isEmpty()) {
        MsgBox(QStringLiteral("Поля не могут оставатся пустыми!"), Dialogs::Icon::Exclamation,
               Dialogs::Buttons::Ok, QStringLiteral("Ошибка"), this);
        return;
    }
    // The duplicate test reads the names the list holds, not the file, including rows appended
    // since the last load.
    CategoryListModel& list = *m_owner->listModel;
    if (ExistsInList(name, list)) {
        MsgBox(QStringLiteral("Такая запись уже существует!"), Dialogs::Icon::Exclamation,
               Dialogs::Buttons::Ok, QString(), this);
        return;
    }

    // The store refuses what the file cannot hold (an over-long name, a locked file); the
    // typed values stay in the boxes so nothing is lost.
    try {
        // Each click replaces m_db, so only the handle of the latest addition is kept.
        m_db = OpenCatalogue(AppPath::file(QStringLiteral("Vantrelic.dat")));
        // The object AppendEntry returns is not kept. The new list row gets the default stored row
        // of -1, so lookups by stored row cannot find it until the category is loaded again.
        AppendEntry(m_db, GlobalMain::state().CurrentTable, name, text);
    } catch (const CatalogueError& e) {
        MsgBox(QStringLiteral("Не удалось добавить запись!\n") + e.description(),
               Dialogs::Icon::Exclamation, Dialogs::Buttons::Ok, QStringLiteral("Ошибка"), this);
        return;
    }

    // Shown last, as typed; the list is sorted again only when the category is next loaded.
    list.appendUnsorted(name);
    // The count includes the unsorted rows appended by this window.
    m_owner->lblCount->setText(QStringLiteral("Количество: ") + QString::number(list.count()));

    // Both boxes are emptied and the name box takes the focus, ready for the next entry.
    Text1->clear();
    txtText->clear();
    Text1->setFocus();
}

void frmAddNewField::cmdCancel_Click() {
    // Closing deletes the window because of WA_DeleteOnClose.
    close();
}
