#pragma once
// The ForceTV peer-to-peer engine, a separate program driven over HTTP on the local machine.
#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

#include "player/p2p/ChildProcess.h"
#include "player/p2p/CodecFiles.h"

namespace norla {

// One GET whose reply is read as text; empty on any failure.
using FetchFunction = std::function<std::string(std::string_view url)>;
// Whether the process `pid` itself listens on the loopback TCP `port`.
using ListenerCheck = std::function<bool(pid_t pid, int port)>;

struct ForceTvEndpoint {
    std::string host = "127.0.0.1";
    int port = 9906;  // fixed by the engine
};

// Reads /proc: true when one of `pid`'s descriptors is the socket listening on `port`.
bool ProcessListensOn(pid_t pid, int port);

class ForceTvBridge {
  public:
    static constexpr std::string_view kEngineFiles = kForceTvCodecList;

    // The engine is runDirectory/codecs/forceshell, run from its verified bytes. An empty
    // `fetch` means FetchUrl, an empty `ownsPort` ProcessListensOn.
    ForceTvBridge(const std::filesystem::path& runDirectory, LoadEngineProgram loadProgram,
                  FetchFunction fetch = {}, ForceTvEndpoint endpoint = {},
                  ListenerCheck ownsPort = {});
    // Ends the engine this bridge started.
    ~ForceTvBridge();
    ForceTvBridge(const ForceTvBridge&) = delete;
    ForceTvBridge& operator=(const ForceTvBridge&) = delete;

    // True once the engine this bridge started runs and answers on the port itself; starts it
    // (again, after it ended) when needed. Something else answering on the port is not taken
    // for it. The start is given a few seconds, less when `abandoned` is requested.
    bool EnsureForceTv(std::stop_token abandoned = {});
    bool IsReady() const { return ready_.load(); }
    // The local stream address of a "p2p://" channel, or the address itself on any failure.
    std::string OpenForceTvChannel(std::string_view address, std::stop_token abandoned = {});
    // Queues the stop command and returns at once; a later channel is switched only after it.
    void StopForceTvChannels();
    // The same, unless a channel is being opened meanwhile (for a newer request).
    void StopPlayedForceTvChannels();
    // The shutdown command; the engine is then given a moment to end and ended if it does
    // not. No engine starts afterwards.
    void ExitForceTv();

    // From now on no engine starts (shutdown has begun); one running is left to ExitForceTv.
    void StopStarting() { shutDown_ = true; }

    // "http://host:port/"
    const std::string& BaseUrl() const { return base_; }

  private:
    std::string Fetch(std::string_view url) const;
    bool Answers() const;
    bool OwnEngineAnswers();
    void DropEngine();
    void RunCommands(std::stop_token stop);
    // Until every queued command was sent; false when abandoned first.
    bool WaitForCommands(std::stop_token abandoned);

    const std::filesystem::path executable_;
    LoadEngineProgram loadProgram_;
    FetchFunction fetch_;
    ListenerCheck ownsPort_;
    const int port_;
    const std::string base_;
    std::atomic<bool> ready_{false};
    std::atomic<bool> shutDown_{false};
    std::atomic<int> opening_{0};  // OpenForceTvChannel calls under way
    std::mutex startMutex_;        // one start at a time; guards child_
    ChildProcess child_;

    // Commands sent without a caller waiting: the window's thread never waits on the engine.
    std::mutex commandMutex_;
    std::condition_variable_any commandsChanged_;
    std::deque<std::string> commands_;
    bool sending_ = false;
    std::jthread commandThread_;
};

}  // namespace norla
