#pragma once
// Play requests: every address the player is asked to play goes through PlaySource. Network
// addresses are resolved on a worker that gets its own copy of the record; the copy comes back
// only when the worker finished within the wait, so an abandoned worker's late writes never
// reach a later request.
//
// The newest request wins. Each request (a click, a paste, a menu, a source switch, the retry)
// begins a new generation; the workers of older requests are told to stop, and what they bring
// back after that is dropped: it opens nothing and changes neither the record nor the screen.
#include <chrono>
#include <cstdint>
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
    // only the record it is given and captures what it needs by value. An empty resolver: the
    // address needs none and opens at once, without a worker.
    using Resolver = std::function<void(PlayRecord& record, std::stop_token abandoned)>;
    std::function<Resolver(std::string_view address)> makeResolver;
    std::chrono::milliseconds idle = kResolveIdle;
    // Runs blocking work on a worker while the window keeps dispatching its events; true when
    // the worker finished in time (the program passes RunStoppableWorkerWait).
    using WorkerWait = std::function<bool(std::function<void(std::stop_token)> work,
                                          std::chrono::milliseconds idle, std::stop_source stop)>;
    WorkerWait wait = {};
};

enum class WaitEnd {
    Finished,    // the worker's result may be used
    Abandoned,   // the idle limit passed: the request goes on without the result
    Superseded,  // a newer request began: this one ends here
};

class PlayRequests {
  public:
    PlayRequests(PlayRecord& record, std::string& lastAddress, PlayRequestPorts ports)
        : record_(record), lastAddress_(lastAddress), ports_(std::move(ports)) {}

    // Begins a new request: the workers of older ones are told to stop.
    void Begin();
    // Runs blocking work of the newest request on a worker under the worker wait. With
    // `pending`, the request counts as pending meanwhile (see Pending).
    WaitEnd Wait(std::function<void(std::stop_token)> work, std::chrono::milliseconds idle,
                 bool pending = true);
    // True while a request waits for its worker: the end of the media that played before it
    // is no failure then.
    bool Pending() const { return waiting_ > 0; }

    // A new request that plays one address.
    void PlaySource(std::string_view address);

  private:
    PlayRecord& record_;
    std::string& lastAddress_;
    PlayRequestPorts ports_;
    uint64_t generation_ = 0;
    std::stop_source older_;  // stopped when the next request begins
    int waiting_ = 0;
};

}  // namespace norla
