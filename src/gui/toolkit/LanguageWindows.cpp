#include "gui/toolkit/LanguageWindows.h"

// The language routine itself: the part of the interface language that touches windows.

#include "base/platform/GlobalMain.h"
#include "base/settings/INI.h"
#include "base/settings/Language.h"
#include "gui/toolkit/Dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace {

// A control of the window: searched among its own controls only, never inside the windows it
// owns (they are its children too, and have controls of the same names).
QObject* findControl(QWidget* window, const QString& name) {
    QList<QObject*> level{window};
    while (!level.isEmpty()) {
        QList<QObject*> next;
        for (QObject* parent : level) {
            for (QObject* child : parent->children()) {
                auto* widget = qobject_cast<QWidget*>(child);
                if (widget && widget->isWindow())
                    continue;
                if (child->objectName() == name)
                    return child;
                next << child;
            }
        }
        level = next;
    }
    return nullptr;
}

bool isEmptyBox(QObject* control) {
    if (auto* box = qobject_cast<QPlainTextEdit*>(control))
        return box->document()->isEmpty();
    if (auto* box = qobject_cast<QTextEdit*>(control))
        return box->document()->isEmpty();
    if (auto* box = qobject_cast<QLineEdit*>(control))
        return box->text().isEmpty();
    return false;
}

// Labels, check boxes, buttons, frames and the skinned buttons (through their Caption) take
// the text alike. The texts come from a file the user edits: they are shown as written,
// never read as markup.
void setControlText(QObject* control, const QString& text) {
    if (control->metaObject()->indexOfProperty("Caption") >= 0) {
        control->setProperty("Caption", text);
    } else if (auto* frame = qobject_cast<QGroupBox*>(control)) {
        frame->setTitle(text);
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        button->setText(text);
    } else if (auto* box = qobject_cast<QPlainTextEdit*>(control)) {
        box->setPlainText(text);
    } else if (auto* box = qobject_cast<QTextEdit*>(control)) {
        box->setPlainText(text);
    } else if (auto* box = qobject_cast<QLineEdit*>(control)) {
        box->setText(text);
    }
}

void applyTexts(const QList<QWidget*>& windows) {
    for (const Language::Row& row : Language::rows()) {
        QList<QWidget*> targets;
        for (QWidget* w : windows)
            if (qstrcmp(w->metaObject()->className(), row.window) == 0)
                targets << w;
        if (targets.isEmpty())
            continue;
        // An absent key gives the empty text.
        const QString text = ReadLangIni(QString::fromLatin1(row.key), QString());
        for (QWidget* w : targets) {
            if (row.target == Language::Target::WindowCaption) {
                w->setWindowTitle(text);
                continue;
            }
            QObject* control = findControl(w, QString::fromLatin1(row.control));
            if (!control)
                continue;
            if (row.target == Language::Target::TextIfEmpty && !isEmptyBox(control))
                continue;
            setControlText(control, text);
        }
    }
}

void apply(QWidget* loading) {
    QWidget* owner = loading ? loading : QApplication::activeWindow();
    const bool alternative = Language::UseAlternative([owner](const QString& message) {
        MsgBox(message, Dialogs::Icon::None, Dialogs::Buttons::Ok, QString(), owner);
    });
    if (!alternative)
        return;

    QList<QWidget*> windows = QApplication::topLevelWidgets();
    if (loading && !windows.contains(loading))
        windows << loading;
    applyTexts(windows);
}

} // namespace

namespace GlobalMain {

void ApplyLanguage() {
    apply(nullptr);
}

void ApplyLanguage(QWidget* loading) {
    apply(loading);
}

} // namespace GlobalMain
