#include "gui/toolkit/Dialogs.h"

#include "base/platform/GlobalMain.h"

#include <QAbstractButton>
#include <QColorDialog>
#include <QEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontDialog>
#include <QGuiApplication>
#include <QIdentityProxyModel>
#include <QInputDialog>
#include <QLabel>
#include <QLayout>
#include <QListView>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QScreen>
#include <QShowEvent>

namespace Dialogs {

namespace {

Service*& current() {
    static Service* s = nullptr;
    return s;
}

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

Service& service() {
    static QtService real;
    return current() ? *current() : real;
}

void setService(Service* s) {
    current() = s;
}

// ---- Qt's dialogs ----

namespace {

// The widest a message box gets, as Qt's message box limits itself on a screen of that width:
// a label wider than what is left of it would be cut at the box's edge.
int boxLimit(int screenWidth) {
    return screenWidth <= 1024 ? screenWidth : qMin(screenWidth - 480, 1000);
}

// Breaks a line of text where a word would cross `width`, as word wrap does (the blank at a
// break goes); a word wider than the whole line is broken where it reaches the edge.
QStringList wrapLine(const QString& line, const QFontMetrics& fm, int width) {
    if (fm.horizontalAdvance(line) <= width)
        return {line};
    QStringList out;
    auto breakWord = [&](QString word) {
        // The longest start that fits, never less than one character (a surrogate pair
        // stays whole).
        while (fm.horizontalAdvance(word) > width) {
            int n = 1;
            while (n < word.size()) {
                int next = n + (word.at(n).isHighSurrogate() && n + 1 < word.size() ? 2 : 1);
                if (fm.horizontalAdvance(word.left(next)) > width)
                    break;
                n = next;
            }
            if (n < word.size() && word.at(n - 1).isHighSurrogate())
                ++n;
            out << word.left(n);
            word.remove(0, n);
        }
        return word;
    };
    const QStringList words = line.split(QLatin1Char(' '));
    QString current = words.first();
    for (qsizetype i = 1; i < words.size(); ++i) {
        const QString candidate = current + QLatin1Char(' ') + words.at(i);
        if (fm.horizontalAdvance(candidate) <= width) {
            current = candidate;
            continue;
        }
        out << breakWord(current);
        current = words.at(i);
    }
    out << breakWord(current);
    return out;
}

// Every message box of the program: one with no owner on screen (an owner still loading, or
// none at all) opens in the middle of the screen rather than where the hidden owner lies.
class ProgramMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        if (event->spontaneous())
            return;
        const QWidget* owner = parentWidget();
        if (owner && owner->window()->isVisible() && !owner->window()->isMinimized())
            return;
        const QScreen* on = owner ? owner->screen() : screen();
        if (!on)
            return;
        QRect frame(QPoint(), size());
        frame.moveCenter(on->availableGeometry().center());
        move(frame.topLeft());
    }
};

} // namespace

std::unique_ptr<QMessageBox> makeMessageBox(QWidget* owner, const MessageBox& box) {
    std::unique_ptr<QMessageBox> mb = std::make_unique<ProgramMessageBox>(
        toQt(box.icon), box.title, QString(), QMessageBox::NoButton, owner);
    mb->setTextFormat(Qt::PlainText);
    const QList<Answer> answers = buttonsOf(box.buttons);
    for (Answer a : answers)
        mb->addButton(toQt(a));
    if (box.buttons == Buttons::Ok || box.buttons == Buttons::OkCancel)
        mb->setEscapeButton(toQt(answers.last()));

    auto* label = mb->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (!label) {
        mb->setText(box.text);
        return mb;
    }
    // What the box puts around its text: measured with an empty label held at a known width.
    mb->setText(QString());
    constexpr int probe = 2000;
    label->setMinimumWidth(probe);
    mb->layout()->activate();
    const int around = qMax(0, mb->layout()->totalMinimumSize().width() - probe);

    // The text's own line breaks (CR, LF or both) decide its lines, each on one line of the
    // box as far as five eighths of the screen allow; a longer line is wrapped whole at that
    // width (or at what the box leaves on a narrow screen), never cut at the box's edge.
    const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    const int screenWidth = screen ? screen->availableGeometry().width() : 1024;
    const int width = qMax(100, qMin(screenWidth * 5 / 8, boxLimit(screenWidth) - around) - 2);
    const QFontMetrics fm(label->font());
    static const QRegularExpression lineBreak(QStringLiteral("\\r\\n|\\r|\\n"));
    QString text;
    int widest = 0;
    qsizetype from = 0;
    for (auto it = lineBreak.globalMatch(box.text);;) {
        const QRegularExpressionMatch m = it.hasNext() ? it.next() : QRegularExpressionMatch();
        const qsizetype to = m.hasMatch() ? m.capturedStart() : box.text.size();
        const QStringList lines = wrapLine(box.text.mid(from, to - from), fm, width);
        for (const QString& l : lines)
            widest = qMax(widest, fm.horizontalAdvance(l));
        text += lines.join(QLatin1Char('\n'));
        if (!m.hasMatch())
            break;
        text += m.captured();
        from = m.capturedEnd();
    }
    mb->setText(text);
    label->setMinimumWidth(widest + 2);
    return mb;
}

Answer QtService::message(QWidget* owner, const MessageBox& box) {
    const std::unique_ptr<QMessageBox> mb = makeMessageBox(owner, box);
    const QList<Answer> answers = buttonsOf(box.buttons);
    mb->exec();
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
    if (!ok)
        return std::nullopt;
    return text;
}

namespace {

// The file list's columns in the program's language: Qt's file model words the folder type
// in English and writes sizes and dates in the system's locale, whatever the program's.
class RussianFileColumns : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files || index.column() == 0)
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        const QFileInfo info = files->fileInfo(source);
        const QLocale russian(QLocale::Russian, QLocale::Russia);
        switch (index.column()) {
        case 1:
            // In whole kilobytes, rounded up, as the system's file windows count them.
            return info.isDir()
                       ? QString()
                       : russian.toString((info.size() + 1023) / 1024) + QStringLiteral(" КБ");
        case 2:
            if (info.isDir())
                return info.isRoot() ? QStringLiteral("Диск") : QStringLiteral("Папка");
            break;
        case 3:
            return russian.toString(info.lastModified(), QLocale::ShortFormat);
        default:
            break;
        }
        return QIdentityProxyModel::data(index, role);
    }
};

// The side bar as wide as its widest place ("Компьютер", the home folder's name).
void fitSideBar(QFileDialog& dialog) {
    auto* sidebar = dialog.findChild<QListView*>(QStringLiteral("sidebar"));
    if (!sidebar || !sidebar->model())
        return;
    int widest = 0;
    for (int row = 0; row < sidebar->model()->rowCount(); ++row)
        widest = qMax(widest, sidebar->sizeHintForIndex(sidebar->model()->index(row, 0)).width());
    const int frame = 2 * sidebar->frameWidth() + 4;
    sidebar->setMinimumWidth(qMax(sidebar->minimumWidth(), widest + frame));
}

} // namespace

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
    if (!dialog.proxyModel())
        dialog.setProxyModel(new RussianFileColumns(&dialog));
    fitSideBar(dialog);
}

std::optional<FileResult> QtService::file(QWidget* owner, const FileRequest& request) {
    QFileDialog dialog(owner, request.title, request.initialDir);
    prepareFileDialog(dialog, request);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    FileResult result;
    result.path = dialog.selectedFiles().constFirst();
    result.filterIndex = qMax(0, int(request.nameFilters.indexOf(dialog.selectedNameFilter())));
    return result;
}

std::optional<QColor> QtService::color(QWidget* owner, const QColor& initial) {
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
    QPointer<QWidget> guard(window);
    window->setWindowModality(Qt::ApplicationModal);
    // A window opens over the one that owns it, unless it has placed itself.
    if (QWidget* owner = window->parentWidget(); owner && !window->testAttribute(Qt::WA_Moved)) {
        QRect frame(QPoint(), window->size());
        frame.moveCenter(owner->window()->frameGeometry().center());
        window->move(frame.topLeft());
    }
    QEventLoop loop;
    CloseWatcher watcher(&loop);
    window->installEventFilter(&watcher);
    QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    window->show();
    if (guard && guard->isVisible())
        loop.exec(QEventLoop::DialogExec);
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
    box.title = title.isEmpty() ? GlobalMain::kAppTitle : title;
    box.icon = icon;
    box.buttons = buttons;
    return Dialogs::service().message(owner, box);
}

QString InputBox(const QString& prompt, const QString& title, const QString& defaultText,
                 QWidget* owner) {
    Dialogs::InputRequest request{prompt, title.isEmpty() ? GlobalMain::kAppTitle : title,
                                  defaultText};
    return Dialogs::service().input(owner, request).value_or(QString());
}
