#include "player/ui/app/WorkerPorts.h"

#include <QCoreApplication>
#include <QThread>

namespace norla {

UiThreadCalls::UiThreadCalls(QObject* context)
    : uiThread_(context->thread()), alive_(std::make_shared<std::atomic<bool>>(true)) {
    // On the user-interface thread, as are the delivered calls: none runs after this.
    QObject::connect(context, &QObject::destroyed, [alive = alive_] { alive->store(false); });
}

bool UiThreadCalls::OnUiThread() const {
    return QThread::currentThread() == uiThread_;
}

void UiThreadCalls::Post(std::function<void()> call, bool wait) const {
    if (!alive_->load())
        return;
    // Sent to the application object, which outlives every window object; a blocked worker is
    // released when the call is dropped at the application's end.
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr)
        return;
    QMetaObject::invokeMethod(
        app,
        [alive = alive_, call = std::move(call)] {
            if (alive->load())
                call();
        },
        wait ? Qt::BlockingQueuedConnection : Qt::QueuedConnection);
}

void UiThreadStatus::ShowStatus(std::string_view text) {
    if (!live_->load() || !calls_.ContextAlive())
        return;
    if (calls_.OnUiThread()) {
        target_.ShowStatus(text);
        return;
    }
    calls_.Post(
        [live = live_, &target = target_, copy = std::string(text)] {
            if (live->load())
                target.ShowStatus(copy);
        },
        false);
}

MessageAnswer UiThreadDialogs::ShowMessage(std::string_view text, std::string_view caption,
                                           MessageIcon icon, MessageButtons buttons) {
    MessageAnswer answer = buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
    if (!calls_.ContextAlive())
        return answer;
    if (calls_.OnUiThread())
        return target_.ShowMessage(text, caption, icon, buttons);
    // Blocks the worker until the box is answered or the call is dropped.
    calls_.Post(
        [&, textCopy = std::string(text), captionCopy = std::string(caption)] {
            answer = target_.ShowMessage(textCopy, captionCopy, icon, buttons);
        },
        true);
    return answer;
}

void UiThreadDialogs::ShowNotice(std::string_view text, std::string_view caption) {
    if (!calls_.ContextAlive())
        return;
    if (calls_.OnUiThread()) {
        target_.ShowNotice(text, caption);
        return;
    }
    calls_.Post([&target = target_, textCopy = std::string(text),
                 captionCopy = std::string(caption)] { target.ShowNotice(textCopy, captionCopy); },
                false);
}

}  // namespace norla
