/*
 * Gives scripted answers for the dialog service. Each call first records its request, or counts
 * it, and then takes the next queued answer. An empty answers queue gives a box its first button.
 * An empty queue of any other kind, or a queued nullopt, gives nullopt, which is the cancel.
 */
#include "support/ScriptedService.h"

#include <QWidget>

namespace Dialogs {

namespace {

// The first button of a box, which a box nobody answers would default to.
Answer firstButton(Buttons buttons) {
    switch (buttons) {
    case Buttons::Ok:
    case Buttons::OkCancel:
        return Answer::Ok;
    case Buttons::AbortRetryIgnore:
        return Answer::Abort;
    case Buttons::YesNoCancel:
    case Buttons::YesNo:
        return Answer::Yes;
    case Buttons::RetryCancel:
        return Answer::Retry;
    }
    // Reached only for a value outside the button sets listed above.
    return Answer::Ok;
}

template <typename T> std::optional<T> takeFront(std::deque<std::optional<T>>& queue) {
    if (queue.empty())
        return std::nullopt;
    std::optional<T> value = queue.front();
    queue.pop_front();
    return value;
}

} // namespace

// With no queued answers, an unanswered YesNo box yields Yes.
Answer ScriptedService::message(QWidget*, const MessageBox& box) {
    messages << box;
    if (answers.empty())
        return firstButton(box.buttons);
    const Answer a = answers.front();
    answers.pop_front();
    return a;
}

std::optional<QString> ScriptedService::input(QWidget*, const InputRequest& request) {
    inputRequests << request;
    return takeFront(inputs);
}

std::optional<FileResult> ScriptedService::file(QWidget* owner, const FileRequest& request) {
    fileRequests << request;
    // Each owner is kept as a QPointer, so it reads null once that window has been deleted.
    fileOwners << owner;
    const std::optional<QString> path = takeFront(files);
    if (!path)
        return std::nullopt;
    // The chosen filter is always the one the request asked for.
    return FileResult{*path, request.filterIndex};
}

std::optional<QColor> ScriptedService::color(QWidget*, const QColor&) {
    ++colorRequests;
    return takeFront(colors);
}

std::optional<QFont> ScriptedService::font(QWidget*, const QFont&) {
    ++fontRequests;
    return takeFront(fonts);
}

std::optional<int> ScriptedService::print(QWidget*, int) {
    ++printRequests;
    return takeFront(prints);
}

void ScriptedService::showModal(QWidget* window) {
    modalWindows << window;
    window->show();
}

} // namespace Dialogs
