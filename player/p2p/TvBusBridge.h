#pragma once
// The TVBus peer-to-peer engine, run as a child program and driven through its standard input
// and output. One bridge serves the whole program.
#include <condition_variable>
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

    // The engine is runDirectory/codecs/tvbus and runs in runDirectory/codecs.
    TvBusBridge(const std::filesystem::path& runDirectory, EnsureCodecFiles ensureCodecFiles);
    // Quits the engine and waits until no call is left inside the bridge.
    ~TvBusBridge();
    TvBusBridge(const TvBusBridge&) = delete;
    TvBusBridge& operator=(const TvBusBridge&) = delete;

    // Starts the engine and its output reader. False when the program is missing or could not
    // be started; true at once when an engine started earlier still belongs to the bridge.
    bool Init(int port = 0);
    bool IsInited() const;
    // Asks the engine for a channel and returns its local stream address, or the address itself
    // when none came. Returns early, without touching the engine further, once `abandoned` is
    // requested (the play request gave up on its worker).
    std::string StartChannel(std::string_view address, std::stop_token abandoned = {});
    void StopChannel();
    // Ends the engine and the reader; no thread of the bridge runs afterwards.
    void Quit();
    // Makes sure the engine's files exist and, unless it is ready already, starts it.
    void PrepareTvBus();

    const std::filesystem::path& ExecutablePath() const { return executable_; }

  private:
    void ReadOutput();
    void HandleLine(std::string_view line);
    void StopChannelLocked();

    const std::filesystem::path executable_;
    const std::filesystem::path workingDirectory_;
    EnsureCodecFiles ensureCodecFiles_;

    // Init and Quit, which start and end the child and the reader.
    std::mutex lifecycle_;
    // The values shared with the reader and the writes to the engine.
    mutable std::mutex mutex_;
    std::condition_variable_any changed_;
    bool started_ = false;
    bool inited_ = false;
    std::string prepared_;
    std::string channel_;
    bool closing_ = false;
    int callsInside_ = 0;

    PipeProcess child_;
    std::thread reader_;
};

}  // namespace norla
