#pragma once
// The ForceTV peer-to-peer engine, a separate program driven over HTTP on the local machine.
#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <string_view>

#include "player/p2p/ChildProcess.h"
#include "player/p2p/CodecFiles.h"

namespace norla {

// One GET whose reply is read as text; empty on any failure.
using FetchFunction = std::function<std::string(std::string_view url)>;

struct ForceTvEndpoint {
    std::string host = "127.0.0.1";
    int port = 9906;  // fixed by the engine
};

class ForceTvBridge {
  public:
    static constexpr std::string_view kEngineFiles = kForceTvCodecList;

    // The engine is runDirectory/codecs/forceshell. An empty `fetch` means FetchUrl.
    ForceTvBridge(const std::filesystem::path& runDirectory, EnsureCodecFiles ensureCodecFiles,
                  FetchFunction fetch = {}, ForceTvEndpoint endpoint = {});
    // Ends an engine this bridge started that is still running.
    ~ForceTvBridge();
    ForceTvBridge(const ForceTvBridge&) = delete;
    ForceTvBridge& operator=(const ForceTvBridge&) = delete;

    // Finds the engine answering or starts it; true once either happened in this run. An engine
    // it starts is given a few seconds to answer, less when `abandoned` is requested.
    bool EnsureForceTv(std::stop_token abandoned = {});
    bool IsReady() const { return ready_.load(); }
    // The local stream address of a "p2p://" channel, or the address itself on any failure.
    std::string OpenForceTvChannel(std::string_view address, std::stop_token abandoned = {});
    void StopForceTvChannels();
    // The shutdown command. An engine this bridge started is then given a moment to end, and
    // ended if it does not.
    void ExitForceTv();

    // "http://host:port/"
    const std::string& BaseUrl() const { return base_; }

  private:
    std::string Fetch(std::string_view url) const;
    bool Answers() const;
    void WaitUntilAnswering(std::stop_token abandoned);

    const std::filesystem::path executable_;
    EnsureCodecFiles ensureCodecFiles_;
    FetchFunction fetch_;
    const std::string base_;
    std::atomic<bool> ready_{false};
    std::atomic<bool> starting_{false};  // started, not yet answering or given up on
    std::atomic<bool> exiting_{false};
    std::mutex startMutex_;  // one start at a time; guards child_
    ChildProcess child_;
};

}  // namespace norla
