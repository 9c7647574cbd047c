#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <optional>

class QFileDialog;
class QMessageBox;
class QWidget;

// Every modal box and common dialog of the program goes through this seam: a real
// implementation shows Qt's dialogs; the tests install a scripted one that answers from a
// queue and records what was asked, so no test ever waits on a real modal dialog.
namespace Dialogs {

enum class Icon { None, Critical, Question, Exclamation, Information };
enum class Buttons { Ok, OkCancel, AbortRetryIgnore, YesNoCancel, YesNo, RetryCancel };
enum class Answer { Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

struct MessageBox {
    QString text;
    QString title;
    Icon icon = Icon::None;
    Buttons buttons = Buttons::Ok;
};

struct InputRequest {
    QString prompt;
    QString title;
    QString defaultText;
};

// What a file dialog is asked to do.
struct FileRequest {
    bool save = false;
    QString title;
    QString initialDir;
    QString fileName;        // proposed name or path
    QStringList nameFilters; // Qt name filters, "Text (*.txt)"
    int filterIndex = 0;     // zero-based index into nameFilters
    QString defaultExt;
    // A save dialog asks before the user picks an existing file only when this is set: the
    // caller may write another file than the one picked.
    bool confirmOverwrite = false;
};

struct FileResult {
    QString path;
    int filterIndex = 0;
};

class Service {
public:
    virtual ~Service() = default;
    virtual Answer message(QWidget* owner, const MessageBox& box) = 0;
    // The typed text, or nothing when the box was cancelled.
    virtual std::optional<QString> input(QWidget* owner, const InputRequest& request) = 0;
    virtual std::optional<FileResult> file(QWidget* owner, const FileRequest& request) = 0;
    virtual std::optional<QColor> color(QWidget* owner, const QColor& initial) = 0;
    virtual std::optional<QFont> font(QWidget* owner, const QFont& initial) = 0;
    // Shows the print dialog; the number of copies chosen, or nothing when cancelled.
    virtual std::optional<int> print(QWidget* owner, int copies) = 0;
    // Shows one of the program's own windows modally and returns when it is closed.
    virtual void showModal(QWidget* window) = 0;
};

// Qt's message box for a box of the program, not yet shown: plain text (a name holding
// "<b>" is shown as typed), the buttons, and each line of the text on one line of the box
// as far as the screen allows (Qt would wrap lines at about 500 pixels); a longer line is
// wrapped whole. Without an owner on screen the box opens in the middle of the screen.
std::unique_ptr<QMessageBox> makeMessageBox(QWidget* owner, const MessageBox& box);

// Sets up Qt's file dialog for a request: mode, filters, default suffix, proposed name and
// whether to confirm overwriting. Always Qt's own dialog, so that it speaks the program's
// language whatever the desktop's native one would.
void prepareFileDialog(QFileDialog& dialog, const FileRequest& request);

// Qt's own dialogs.
class QtService : public Service {
public:
    Answer message(QWidget* owner, const MessageBox& box) override;
    std::optional<QString> input(QWidget* owner, const InputRequest& request) override;
    std::optional<FileResult> file(QWidget* owner, const FileRequest& request) override;
    std::optional<QColor> color(QWidget* owner, const QColor& initial) override;
    std::optional<QFont> font(QWidget* owner, const QFont& initial) override;
    std::optional<int> print(QWidget* owner, int copies) override;
    void showModal(QWidget* window) override;
};

// The program's service; setService(nullptr) goes back to Qt's dialogs.
Service& service();
void setService(Service* s);

} // namespace Dialogs

// Shows a window of the program modally through the service (the window's parent is its
// owner); returns when it is closed.
void ShowModal(QWidget* window);

// The program's message box: title "Vantrelic" unless another is given.
Dialogs::Answer MsgBox(const QString& text, Dialogs::Icon icon = Dialogs::Icon::None,
                       Dialogs::Buttons buttons = Dialogs::Buttons::Ok,
                       const QString& title = QString(), QWidget* owner = nullptr);
// The program's input box; an empty string when cancelled, as callers have always expected.
QString InputBox(const QString& prompt, const QString& title = QString(),
                 const QString& defaultText = QString(), QWidget* owner = nullptr);
