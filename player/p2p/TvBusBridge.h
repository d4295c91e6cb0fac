#pragma once
// The TVBus peer-to-peer engine, run as a child program and driven through its standard input
// and output. One bridge serves the whole program.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

#include "player/p2p/CodecFiles.h"
#include "player/p2p/PipeProcess.h"

namespace norla {

class TvBusBridge {
  public:
    static constexpr int kDefaultPort = 8193;
    static constexpr std::string_view kEngineFiles = kTvBusCodecList;

    // The engine is runDirectory/codecs/tvbus, run from its verified bytes in
    // runDirectory/codecs.
    TvBusBridge(const std::filesystem::path& runDirectory, LoadEngineProgram loadProgram);
    // Quits the engine and waits until no call is left inside the bridge.
    ~TvBusBridge();
    TvBusBridge(const TvBusBridge&) = delete;
    TvBusBridge& operator=(const TvBusBridge&) = delete;

    // Starts the engine and its output reader. False when no verified program could be had, it
    // could not be started, or Quit was called; true at once when a running engine started
    // earlier still belongs to the bridge. An engine that ended by itself is replaced.
    bool Init(int port = 0);
    // The engine runs and has said "[Inited]". False again once it has ended.
    bool IsInited() const;
    // Asks the engine for a channel and returns its local stream address, or the address itself
    // when none came. Returns early, without touching the engine further, once `abandoned` is
    // requested (the play request gave up on its worker), a later StartChannel or a StopChannel
    // replaced the channel, or the engine ended.
    std::string StartChannel(std::string_view address, std::stop_token abandoned = {});
    // Stops the current channel, including one still being prepared.
    void StopChannel();
    // Stops the current channel only once its stream was handed out by StartChannel.
    void StopPlayedChannel();
    // Ends the engine and the reader for good: no thread of the bridge runs afterwards and no
    // engine starts again.
    void Quit();
    // From now on no engine starts (shutdown has begun); one running is left to Quit.
    void StopStarting() { shutDown_ = true; }
    // Starts the engine unless it is ready already.
    void PrepareTvBus();

    const std::filesystem::path& ExecutablePath() const { return executable_; }

  private:
    void ReadOutput();
    void HandleLine(std::string_view line);
    void StopChannelLocked();
    // Ends the running engine and its reader; with lifecycle_ held.
    void EndEngine(std::chrono::milliseconds grace);

    const std::filesystem::path executable_;
    const std::filesystem::path workingDirectory_;
    LoadEngineProgram loadProgram_;

    // Init and Quit, which start and end the child and the reader.
    std::mutex lifecycle_;
    std::atomic<bool> shutDown_{false};
    // The values shared with the reader and the writes to the engine.
    mutable std::mutex mutex_;
    std::condition_variable_any changed_;
    bool started_ = false;
    bool inited_ = false;
    bool ended_ = false;  // the engine's output ended: it is gone or no longer talks
    std::string prepared_;
    std::string channel_;
    bool delivered_ = false;      // the current channel's stream was handed out
    uint64_t channelSerial_ = 0;  // changes with every start and stop of a channel
    bool closing_ = false;
    int callsInside_ = 0;

    PipeProcess child_;
    std::thread reader_;
};

}  // namespace norla
