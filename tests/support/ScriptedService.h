#pragma once

#include "gui/toolkit/Dialogs.h"

#include <QList>
#include <QPointer>
#include <deque>

namespace Dialogs {

// Answers from queues and records every request. An empty queue answers a message box with
// its first button, and cancels every other dialog.
class ScriptedService : public Service {
public:
    Answer message(QWidget* owner, const MessageBox& box) override;
    std::optional<QString> input(QWidget* owner, const InputRequest& request) override;
    std::optional<FileResult> file(QWidget* owner, const FileRequest& request) override;
    std::optional<QColor> color(QWidget* owner, const QColor& initial) override;
    std::optional<QFont> font(QWidget* owner, const QFont& initial) override;
    std::optional<int> print(QWidget* owner, int copies) override;
    // Shows the window without a modal loop and returns at once; the test drives it.
    void showModal(QWidget* window) override;

    std::deque<Answer> answers;
    std::deque<std::optional<QString>> inputs;
    std::deque<std::optional<QString>> files; // a path, or nothing for Cancel
    std::deque<std::optional<QColor>> colors;
    std::deque<std::optional<QFont>> fonts;
    std::deque<std::optional<int>> prints;

    QList<MessageBox> messages;
    QList<InputRequest> inputRequests;
    QList<FileRequest> fileRequests;
    QList<QPointer<QWidget>> fileOwners; // the owner window of each file request
    int colorRequests = 0;
    int fontRequests = 0;
    int printRequests = 0;
    QList<QPointer<QWidget>> modalWindows;
};

} // namespace Dialogs
