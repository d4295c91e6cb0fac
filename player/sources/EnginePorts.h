#pragma once
// The two outside P2P engines as source resolution uses them. Calls that may wait take the
// request's stop token: an abandoned play request must not keep them waiting.
#include <stop_token>
#include <string>
#include <string_view>

namespace norla {

class TvBusPort {
  public:
    virtual ~TvBusPort() = default;
    virtual bool IsInited() = 0;
    // Installs the engine's files and starts it.
    virtual void PrepareTvBus(std::stop_token stop) = 0;
    // A local stream address, or `address` itself when the engine gave none.
    virtual std::string StartChannel(std::string_view address, std::stop_token stop) = 0;
    virtual void StopChannel() = 0;
    // Stops the channel only when its stream was handed out; one still being prepared (for a
    // newer request) goes on.
    virtual void StopPlayedChannel() { StopChannel(); }
};

class ForceTvPort {
  public:
    virtual ~ForceTvPort() = default;
    // A local address the engine serves, or `address` itself when that fails.
    virtual std::string OpenForceTvChannel(std::string_view address, std::stop_token stop) = 0;
    virtual bool IsRunning() = 0;
    virtual void StopForceTvChannels() = 0;
    // Stops the channels unless a switch is under way (for a newer request).
    virtual void StopPlayedForceTvChannels() { StopForceTvChannels(); }
};

// Both engines drop their channels; ForceTV is only asked while it runs.
void StopEngines(TvBusPort& tvBus, ForceTvPort& forceTv);
// The media engine stopped: both engines drop the channels whose streams it played, but not a
// channel being prepared for a newer request (the old stream ends while that one prepares).
void StopPlayedChannels(TvBusPort& tvBus, ForceTvPort& forceTv);

// Request addresses that a P2P engine turns into a local stream ("p2p://", "tvbus://",
// "sop://"). That stream lives only as long as the engine's channel (and the engine), so such
// an address is resolved again rather than its local stream reopened.
bool UsesP2pEngine(std::string_view address);

}  // namespace norla
