#pragma once
// Play requests: every address the player is asked to play goes through PlaySource. Network
// addresses are resolved on a worker that gets its own copy of the record; the copy comes back
// only when the worker finished within the wait, so an abandoned worker's late writes never
// reach a later request.
#include <chrono>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>

#include "player/platform/Dialogs.h"
#include "player/platform/StatusLine.h"
#include "player/sources/PlayRecord.h"

namespace norla {

inline constexpr std::chrono::milliseconds kResolveIdle{5000};

struct PlayRequestPorts {
    StatusLine& status;
    Dialogs& dialogs;
    std::function<void()> stopEngines;
    std::function<void()> stop;  // the stop command
    std::function<void()> open;  // opens the record's address with the engine wrapper
    std::function<void()> openSignInWindow;
    std::function<std::string()> sessionId;
    // Made on the user-interface thread for each request, then run on the worker: it writes
    // only the record it is given and captures what it needs by value.
    using Resolver = std::function<void(PlayRecord& record, std::stop_token abandoned)>;
    std::function<Resolver()> makeResolver;
    std::chrono::milliseconds idle = kResolveIdle;
};

class PlayRequests {
  public:
    PlayRequests(PlayRecord& record, std::string& lastAddress, PlayRequestPorts ports)
        : record_(record), lastAddress_(lastAddress), ports_(std::move(ports)) {}

    void PlaySource(std::string_view address);

  private:
    PlayRecord& record_;
    std::string& lastAddress_;
    PlayRequestPorts ports_;
};

}  // namespace norla
