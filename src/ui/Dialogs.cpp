/*
 * Sends the program's modal dialogs through a replaceable Service: service() returns the one
 * setService() last installed, or a built-in QtService when none is set, so MsgBox, InputBox and
 * ShowModal never create Qt dialogs themselves. QtService maps the program's Icon, Buttons and
 * Answer values onto QMessageBox ones and shows Qt's message, input, file, colour, font and print
 * dialogs. Its methods that return an optional give an empty one when the user cancels. showModal
 * runs a local event loop that ends when the window hides, closes or is destroyed.
 */
#include "ui/Dialogs.h"

#include "app/GlobalMain.h"

#include <QAbstractButton>
#include <QColorDialog>
#include <QEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QFontDialog>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QScreen>

namespace Dialogs {

namespace {

// A function-local static starts null and holds the override until setService changes it;
// returning a reference lets service() and setService share this one slot.
Service*& current() {
    static Service* s = nullptr;
    return s;
}

// Exclamation becomes Qt's Warning; None, or a value outside the enum, gives NoIcon.
QMessageBox::Icon toQt(Icon icon) {
    switch (icon) {
    case Icon::Critical:
        return QMessageBox::Critical;
    case Icon::Question:
        return QMessageBox::Question;
    case Icon::Exclamation:
        return QMessageBox::Warning;
    case Icon::Information:
        return QMessageBox::Information;
    case Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// The answers come in the order their buttons are added, and message() relies on that order:
// OkCancel gives {Ok, Cancel}, whose last entry, Cancel, is the Escape choice. An unknown value
// falls back to a lone Ok.
QList<Answer> buttonsOf(Buttons buttons) {
    switch (buttons) {
    case Buttons::Ok:
        return {Answer::Ok};
    case Buttons::OkCancel:
        return {Answer::Ok, Answer::Cancel};
    case Buttons::AbortRetryIgnore:
        return {Answer::Abort, Answer::Retry, Answer::Ignore};
    case Buttons::YesNoCancel:
        return {Answer::Yes, Answer::No, Answer::Cancel};
    case Buttons::YesNo:
        return {Answer::Yes, Answer::No};
    case Buttons::RetryCancel:
        return {Answer::Retry, Answer::Cancel};
    }
    return {Answer::Ok};
}

QMessageBox::StandardButton toQt(Answer a) {
    switch (a) {
    case Answer::Ok:
        return QMessageBox::Ok;
    case Answer::Cancel:
        return QMessageBox::Cancel;
    case Answer::Abort:
        return QMessageBox::Abort;
    case Answer::Retry:
        return QMessageBox::Retry;
    case Answer::Ignore:
        return QMessageBox::Ignore;
    case Answer::Yes:
        return QMessageBox::Yes;
    case Answer::No:
        return QMessageBox::No;
    }
    return QMessageBox::Ok;
}

} // namespace

// The QtService is built on the first call; any installed service takes precedence while set, and
// setService(nullptr) brings back the real one.
Service& service() {
    static QtService real;
    return current() ? *current() : real;
}

// Only the pointer is stored, not ownership, so the caller keeps s alive for as long as it is
// installed.
void setService(Service* s) {
    current() = s;
}

// ---- Qt's dialogs ----

std::unique_ptr<QMessageBox> makeMessageBox(QWidget* owner, const MessageBox& box) {
    // The text is left empty here and set only after setTextFormat, so it is always shown as plain
    // text.
    auto mb = std::make_unique<QMessageBox>(toQt(box.icon), box.title, QString(),
                                            QMessageBox::NoButton, owner);
    mb->setTextFormat(Qt::PlainText);
    mb->setText(box.text);
    const QList<Answer> answers = buttonsOf(box.buttons);
    for (Answer a : answers)
        mb->addButton(toQt(a));
    // Only the Ok-based sets get an explicit Escape button (Ok for Ok, Cancel for OkCancel); the
    // other sets keep QMessageBox's default.
    if (box.buttons == Buttons::Ok || box.buttons == Buttons::OkCancel)
        mb->setEscapeButton(toQt(answers.last()));

    // The text's own line breaks (CR, LF or both) decide its lines: the label is made as wide
    // as its widest line, up to five eighths of the screen, beyond which Qt wraps as before.
    if (auto* label = mb->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        // Static, so the pattern is compiled once; \r\n is tried first, so a CRLF pair counts as
        // one break rather than adding an empty line.
        static const QRegularExpression lineBreak(QStringLiteral("\\r\\n|\\r|\\n"));
        const QFontMetrics fm(label->font());
        int widest = 0;
        for (const QString& line : box.text.split(lineBreak))
            widest = qMax(widest, fm.horizontalAdvance(line));
        const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
        // With an available width of 1920 pixels the limit is 1200; with no screen the limit is
        // widest itself, so the label just fits its widest line.
        const int limit = screen ? screen->availableGeometry().width() * 5 / 8 : widest;
        label->setMinimumWidth(qMin(widest + 2, limit));
    }
    return mb;
}

Answer QtService::message(QWidget* owner, const MessageBox& box) {
    const std::unique_ptr<QMessageBox> mb = makeMessageBox(owner, box);
    const QList<Answer> answers = buttonsOf(box.buttons);
    mb->exec();
    // clickedButton is null when the box closed without a button, so no answer matches and the
    // fallback below is used: YesNo gives No, AbortRetryIgnore gives Ignore.
    QAbstractButton* clicked = mb->clickedButton();
    for (Answer a : answers)
        if (clicked && clicked == mb->button(toQt(a)))
            return a;
    // Closed without a button: what Escape would have chosen.
    return answers.contains(Answer::Cancel) ? Answer::Cancel
           : answers.contains(Answer::No)   ? Answer::No
                                            : answers.last();
}

std::optional<QString> QtService::input(QWidget* owner, const InputRequest& request) {
    bool ok = false;
    const QString text = QInputDialog::getText(owner, request.title, request.prompt,
                                               QLineEdit::Normal, request.defaultText, &ok);
    // An accepted empty text still returns an empty string; only a cancel gives nullopt.
    if (!ok)
        return std::nullopt;
    return text;
}

// Save mode accepts any name, open mode only an existing file. The filter index is clamped: 5 with
// three filters selects the third, and -1 selects the first.
void prepareFileDialog(QFileDialog& dialog, const FileRequest& request) {
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!request.nameFilters.isEmpty()) {
        dialog.setNameFilters(request.nameFilters);
        const int index = qBound(0, request.filterIndex, int(request.nameFilters.size()) - 1);
        dialog.selectNameFilter(request.nameFilters.at(index));
    }
    if (!request.defaultExt.isEmpty())
        dialog.setDefaultSuffix(request.defaultExt);
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
}

std::optional<FileResult> QtService::file(QWidget* owner, const FileRequest& request) {
    QFileDialog dialog(owner, request.title, request.initialDir);
    prepareFileDialog(dialog, request);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    FileResult result;
    result.path = dialog.selectedFiles().constFirst();
    // indexOf gives -1 when the chosen filter is not in the request's list, including when there
    // are no filters, and qMax turns that into 0.
    result.filterIndex = qMax(0, int(request.nameFilters.indexOf(dialog.selectedNameFilter())));
    return result;
}

std::optional<QColor> QtService::color(QWidget* owner, const QColor& initial) {
    // A cancelled colour dialog returns an invalid colour, which is how a cancel is told apart
    // here.
    const QColor c = QColorDialog::getColor(initial, owner);
    if (!c.isValid())
        return std::nullopt;
    return c;
}

std::optional<QFont> QtService::font(QWidget* owner, const QFont& initial) {
    bool ok = false;
    const QFont f = QFontDialog::getFont(&ok, initial, owner);
    if (!ok)
        return std::nullopt;
    return f;
}

std::optional<int> QtService::print(QWidget* owner, int copies) {
    QPrinter printer;
    // Copy counts below 1 become 1; the value returned is the count the user left in the dialog.
    printer.setCopyCount(qMax(1, copies));
    QPrintDialog dialog(&printer, owner);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return printer.copyCount();
}

namespace {
// Ends a local event loop when the watched window is hidden or closed.
class CloseWatcher : public QObject {
public:
    explicit CloseWatcher(QEventLoop* loop) : m_loop(loop) {}

protected:
    // Returning false lets the Hide or Close event still reach the window.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Hide || event->type() == QEvent::Close)
            m_loop->quit();
        return false;
    }

private:
    QEventLoop* m_loop;
};
} // namespace

void QtService::showModal(QWidget* window) {
    // The guard shows whether the window still exists after show() and after the loop, since it
    // may be deleted while either runs.
    QPointer<QWidget> guard(window);
    window->setWindowModality(Qt::ApplicationModal);
    // A window opens over the one that owns it, unless it has placed itself.
    if (QWidget* owner = window->parentWidget(); owner && !window->testAttribute(Qt::WA_Moved)) {
        QRect frame(QPoint(), window->size());
        // The window keeps its own size and is centred on the frame of its owner's top-level
        // window.
        frame.moveCenter(owner->window()->frameGeometry().center());
        window->move(frame.topLeft());
    }
    QEventLoop loop;
    CloseWatcher watcher(&loop);
    window->installEventFilter(&watcher);
    // A window deleted without a Hide or Close reaching the filter still ends the loop.
    QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    window->show();
    // A window that hid itself during show() would never send the event that quits the loop, so
    // the loop is not started.
    if (guard && guard->isVisible())
        loop.exec(QEventLoop::DialogExec);
    // The watcher is a local about to go out of scope, so it is removed from a window that still
    // exists.
    if (guard)
        guard->removeEventFilter(&watcher);
}

} // namespace Dialogs

void ShowModal(QWidget* window) {
    Dialogs::service().showModal(window);
}

Dialogs::Answer MsgBox(const QString& text, Dialogs::Icon icon, Dialogs::Buttons buttons,
                       const QString& title, QWidget* owner) {
    Dialogs::MessageBox box;
    box.text = text;
    // An empty title falls back to GlobalMain::kAppTitle.
    box.title = title.isEmpty() ? GlobalMain::kAppTitle : title;
    box.icon = icon;
    box.buttons = buttons;
    return Dialogs::service().message(owner, box);
}

QString InputBox(const QString& prompt, const QString& title, const QString& defaultText,
                 QWidget* owner) {
    Dialogs::InputRequest request{prompt, title.isEmpty() ? GlobalMain::kAppTitle : title,
                                  defaultText};
    // A cancel and an accepted empty entry both come back as an empty string.
    return Dialogs::service().input(owner, request).value_or(QString());
}
