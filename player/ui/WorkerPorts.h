#pragma once
// Adapters between the player's owned objects and the ports that workers use: the P2P bridges
// and the parse module as source resolution sees them, and a status line and dialogs that
// workers may call from their own thread.
#include <QObject>

#include <atomic>
#include <memory>
#include <string>
#include <string_view>

#include "player/p2p/ForceTvBridge.h"
#include "player/p2p/TvBusBridge.h"
#include "player/platform/Dialogs.h"
#include "player/platform/StatusLine.h"
#include "player/sources/EnginePorts.h"
#include "player/sources/ParseModule.h"
#include "player/sources/ResolveAddress.h"

namespace norla {

class TvBusPortAdapter : public TvBusPort {
  public:
    explicit TvBusPortAdapter(TvBusBridge& bridge) : bridge_(bridge) {}
    bool IsInited() override { return bridge_.IsInited(); }
    void PrepareTvBus(std::stop_token) override { bridge_.PrepareTvBus(); }
    std::string StartChannel(std::string_view address, std::stop_token stop) override {
        return bridge_.StartChannel(address, stop);
    }
    void StopChannel() override { bridge_.StopChannel(); }

  private:
    TvBusBridge& bridge_;
};

class ForceTvPortAdapter : public ForceTvPort {
  public:
    explicit ForceTvPortAdapter(ForceTvBridge& bridge) : bridge_(bridge) {}
    std::string OpenForceTvChannel(std::string_view address, std::stop_token) override {
        return bridge_.OpenForceTvChannel(address);
    }
    bool IsRunning() override { return bridge_.IsReady(); }
    void StopForceTvChannels() override { bridge_.StopForceTvChannels(); }

  private:
    ForceTvBridge& bridge_;
};

// The parse module's services. An abandoned worker may still be inside the module at
// shutdown; the module is then left mapped until the process ends instead of unloaded under it.
class ModuleService : public PlayAddressService {
  public:
    explicit ModuleService(ParseModule& module) : module_(module) {}
    bool IsInitialised() override;
    std::string NewParseUrl(std::string_view address, std::string_view sessionId) override;
    std::string ParseSite(std::string_view address);
    // True when the module was unloaded.
    bool UnloadWhenIdle();

  private:
    class Call;
    ParseModule& module_;
    std::atomic<int> inside_{0};
    std::atomic<bool> closing_{false};
};

// Runs calls of workers on the user-interface thread. Calls that arrive after `context` is
// gone, or after Drop, are not delivered.
class UiThreadStatus : public StatusLine {
  public:
    UiThreadStatus(QObject* context, StatusLine& target)
        : context_(context), target_(target), live_(std::make_shared<std::atomic<bool>>(true)) {}
    void ShowStatus(std::string_view text) override;
    // The worker was abandoned: its later texts are dropped.
    void Drop() { live_->store(false); }

  private:
    QObject* context_;
    StatusLine& target_;
    std::shared_ptr<std::atomic<bool>> live_;
};

class UiThreadDialogs : public Dialogs {
  public:
    UiThreadDialogs(QObject* context, Dialogs& target) : context_(context), target_(target) {}
    MessageAnswer ShowMessage(std::string_view text, std::string_view caption, MessageIcon icon,
                              MessageButtons buttons) override;

  private:
    QObject* context_;
    Dialogs& target_;
};

}  // namespace norla
