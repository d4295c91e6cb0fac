/*
 * Adapts the P2P bridges to the port interfaces used by source resolution. Each port keeps a
 * reference to its bridge, which must outlive it, and forwards each call.
 */
#pragma once
// The program's P2P bridges seen through the ports of source resolution.
#include "player/p2p/ForceTvBridge.h"
#include "player/p2p/TvBusBridge.h"
#include "player/sources/EnginePorts.h"

namespace norla {

class TvBusBridgePort : public TvBusPort {
  public:
    explicit TvBusBridgePort(TvBusBridge& bridge) : bridge_(bridge) {}
    bool IsInited() override { return bridge_.IsInited(); }
    // The bridge's PrepareTvBus takes no stop token, so the token is dropped.
    void PrepareTvBus(std::stop_token) override { bridge_.PrepareTvBus(); }
    std::string StartChannel(std::string_view address, std::stop_token stop) override {
        return bridge_.StartChannel(address, stop);
    }
    void StopChannel() override { bridge_.StopChannel(); }
    void StopPlayedChannel() override { bridge_.StopPlayedChannel(); }

  private:
    TvBusBridge& bridge_;
};

class ForceTvBridgePort : public ForceTvPort {
  public:
    explicit ForceTvBridgePort(ForceTvBridge& bridge) : bridge_(bridge) {}
    std::string OpenForceTvChannel(std::string_view address, std::stop_token stop) override {
        return bridge_.OpenForceTvChannel(address, stop);
    }
    // Running is reported as the bridge's IsReady.
    bool IsRunning() override { return bridge_.IsReady(); }
    void StopForceTvChannels() override { bridge_.StopForceTvChannels(); }
    void StopPlayedForceTvChannels() override { bridge_.StopPlayedForceTvChannels(); }

  private:
    ForceTvBridge& bridge_;
};

}  // namespace norla
