/*
 * Gates calls into the parse module with a call counter and a closing flag, so the module is
 * unloaded only when no call is inside it. Passes status texts and message boxes from worker
 * threads to the thread that owns a context object. Status texts are queued and are dropped once
 * the shared live flag is cleared. Message boxes block the calling worker until they are answered.
 */
#include "player/ui/WorkerPorts.h"

#include <QCoreApplication>
#include <QThread>

namespace norla {
namespace {

bool OnUiThread(const QObject* context) {
    return QThread::currentThread() == context->thread();
}

}  // namespace

// Counts a call inside the module; refused once shutdown has begun.
class ModuleService::Call {
  public:
    explicit Call(ModuleService& service) : service_(service) {
        // The count goes up before closing is read. UnloadWhenIdle sets closing before it reads
        // the count, so either it sees this call or this call sees closing and is refused.
        service_.inside_.fetch_add(1);
        allowed_ = !service_.closing_.load();
    }
    ~Call() { service_.inside_.fetch_sub(1); }
    bool Allowed() const { return allowed_; }

  private:
    ModuleService& service_;
    bool allowed_ = false;
};

bool ModuleService::IsInitialised() {
    Call call(*this);
    return call.Allowed() && module_.HasEntryPoints();
}

std::string ModuleService::NewParseUrl(std::string_view address, std::string_view sessionId) {
    Call call(*this);
    // While closing, the address comes back unchanged instead of parsed.
    if (!call.Allowed())
        return std::string(address);
    return module_.newparse_url(std::string(address), std::string(sessionId));
}

std::string ModuleService::ParseSite(std::string_view address) {
    Call call(*this);
    if (!call.Allowed())
        return std::string(address);
    return module_.parse_site(std::string(address));
}

bool ModuleService::UnloadWhenIdle() {
    closing_.store(true);
    // A call still inside leaves the module loaded. Closing stays set, so every later call is
    // refused.
    if (inside_.load() != 0)
        return false;
    module_.Unload();
    return true;
}

void UiThreadStatus::ShowStatus(std::string_view text) {
    if (!live_->load())
        return;
    // On the context's own thread the text is shown at once, without queueing.
    if (OnUiThread(context_)) {
        target_.ShowStatus(text);
        return;
    }
    QMetaObject::invokeMethod(
        context_,
        [live = live_, &target = target_, copy = std::string(text)] {
            // Checked again when the queued call runs, because Drop may come between posting and
            // delivery. The shared_ptr keeps the flag itself alive.
            if (live->load())
                target.ShowStatus(copy);
        },
        Qt::QueuedConnection);
}

MessageAnswer UiThreadDialogs::ShowMessage(std::string_view text, std::string_view caption,
                                           MessageIcon icon, MessageButtons buttons) {
    if (OnUiThread(context_))
        return target_.ShowMessage(text, caption, icon, buttons);
    // This answer stands if the box never runs: No for Yes/No boxes, Ok for any other.
    MessageAnswer answer = buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
    // Blocks the worker until the box is answered; released without an answer when the
    // context goes away first.
    QMetaObject::invokeMethod(
        context_,
        [&, textCopy = std::string(text), captionCopy = std::string(caption)] {
            answer = target_.ShowMessage(textCopy, captionCopy, icon, buttons);
        },
        Qt::BlockingQueuedConnection);
    return answer;
}

}  // namespace norla
