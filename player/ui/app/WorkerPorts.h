#pragma once
// Adapters between the player's owned objects and the ports that workers use: the P2P bridges
// and the parse module as source resolution sees them, and a status line and dialogs that
// workers may call from their own thread.
#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "player/platform/Dialogs.h"
#include "player/platform/StatusLine.h"
#include "player/sources/EnginePorts.h"
#include "player/sources/ParseModule.h"
#include "player/sources/ResolveAddress.h"
#include "player/ui/app/EngineBridgePorts.h"

namespace norla {

// The parse module's services. The module counts every call into it: an abandoned worker may
// still be inside at shutdown, and the module then stays mapped until the worker lets go of it.
class ModuleService : public PlayAddressService {
  public:
    explicit ModuleService(ParseModule& module) : module_(module) {}
    bool IsInitialised() override { return module_.HasEntryPoints(); }
    std::string NewParseUrl(std::string_view address, std::string_view sessionId) override {
        return module_.newparse_url(std::string(address), std::string(sessionId));
    }
    std::string ParseSite(std::string_view address) {
        return module_.parse_site(std::string(address));
    }
    std::string Sign(const std::string& body) { return module_.getSign(body); }
    // True when the module was unloaded.
    bool UnloadWhenIdle() { return module_.UnloadWhenIdle(); }

  private:
    ParseModule& module_;
};

// Delivers calls of workers to the user-interface thread while `context` lives. The worker never
// touches `context` (or what the calls reach) itself: it may be gone by the time a late worker
// calls, and such calls are then dropped. Made on the user-interface thread.
class UiThreadCalls {
  public:
    explicit UiThreadCalls(QObject* context);
    bool OnUiThread() const;
    bool ContextAlive() const { return alive_->load(); }
    // Runs `call` on the user-interface thread unless the context is gone by then; `wait`
    // blocks the worker until it ran or was dropped.
    void Post(std::function<void()> call, bool wait) const;

  private:
    const void* uiThread_;  // compared, never used: it may end before a worker does
    std::shared_ptr<std::atomic<bool>> alive_;
};

// Runs calls of workers on the user-interface thread. Calls that arrive after `context` is
// gone, or after Drop, are not delivered.
class UiThreadStatus : public StatusLine {
  public:
    UiThreadStatus(QObject* context, StatusLine& target)
        : calls_(context), target_(target), live_(std::make_shared<std::atomic<bool>>(true)) {}
    void ShowStatus(std::string_view text) override;
    // The worker was abandoned: its later texts are dropped.
    void Drop() { live_->store(false); }

  private:
    UiThreadCalls calls_;
    StatusLine& target_;
    std::shared_ptr<std::atomic<bool>> live_;
};

// A box asked for by a worker after `context` is gone is not shown; it answers No (or Ok). A
// notice never blocks the worker.
class UiThreadDialogs : public Dialogs {
  public:
    UiThreadDialogs(QObject* context, Dialogs& target) : calls_(context), target_(target) {}
    MessageAnswer ShowMessage(std::string_view text, std::string_view caption, MessageIcon icon,
                              MessageButtons buttons) override;
    void ShowNotice(std::string_view text, std::string_view caption) override;

  private:
    UiThreadCalls calls_;
    Dialogs& target_;
};

}  // namespace norla
