#include "player/p2p/TvBusBridge.h"

#include <optional>
#include <utility>

#include "player/p2p/EngineText.h"
#include "player/p2p/TvBusOutput.h"

namespace norla {

namespace {

// How long the engine gets to announce a started channel.
constexpr auto kPrepareTimeout = std::chrono::seconds(30);
// How long the engine gets to end by itself after "quit" before it is killed.
constexpr auto kQuitGrace = std::chrono::milliseconds(2000);

}  // namespace

TvBusBridge::TvBusBridge(const std::filesystem::path& runDirectory, LoadEngineProgram loadProgram)
    : executable_(runDirectory / "codecs" / "tvbus"),
      workingDirectory_(runDirectory / "codecs"),
      loadProgram_(std::move(loadProgram)) {}

TvBusBridge::~TvBusBridge() {
    Quit();
    std::unique_lock lock(mutex_);
    closing_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return callsInside_ == 0; });
}

bool TvBusBridge::Init(int port) {
    std::lock_guard lifecycle(lifecycle_);
    if (shutDown_) {
        return false;
    }
    {
        std::lock_guard lock(mutex_);
        // A second play request can get here before the first engine printed "[Inited]"; it
        // must not start a second engine over the first.
        if (started_ && !ended_) {
            return true;
        }
    }
    if (started_) {
        EndEngine(std::chrono::milliseconds(0));  // it ended by itself: a fresh one follows
    }
    const std::optional<std::string> program =
        loadProgram_ ? loadProgram_(kEngineFiles) : std::nullopt;
    if (!program || shutDown_) {
        return false;
    }
    const UniqueFd image = MakeProgramImage(*program, "tvbus");
    if (port <= 0) {
        port = kDefaultPort;
    }
    {
        std::lock_guard lock(mutex_);
        started_ =
            image.Valid() && child_.Start({executable_.string(), "init", "0", std::to_string(port)},
                                          workingDirectory_, image.Get());
        if (!started_) {
            return false;
        }
        ended_ = false;
    }
    reader_ = std::thread([this] { ReadOutput(); });
    return true;
}

bool TvBusBridge::IsInited() const {
    std::lock_guard lock(mutex_);
    return inited_;
}

std::string TvBusBridge::StartChannel(std::string_view address, std::stop_token abandoned) {
    std::unique_lock lock(mutex_);
    ++callsInside_;
    struct Leave {
        TvBusBridge& bridge;
        ~Leave() {
            --bridge.callsInside_;
            bridge.changed_.notify_all();
        }
    } leave{*this};

    const std::string unchanged(address);
    const uint64_t mine = ++channelSerial_;
    const auto replaced = [this, mine] { return channelSerial_ != mine || closing_; };
    prepared_.clear();
    channel_ = address;
    delivered_ = false;
    // No engine at all (its program could not be had) fails at once.
    changed_.wait(lock, abandoned, [&] { return inited_ || !started_ || ended_ || replaced(); });
    if (abandoned.stop_requested() || replaced() || !inited_) {
        return unchanged;
    }
    child_.WriteLine("start " + TvBusCommandText(address));
    changed_.wait_for(lock, abandoned, kPrepareTimeout,
                      [&] { return !prepared_.empty() || ended_ || replaced(); });
    if (abandoned.stop_requested() || replaced()) {
        return unchanged;
    }
    if (!prepared_.empty()) {
        delivered_ = true;
        return prepared_;
    }
    StopChannelLocked();
    return unchanged;
}

void TvBusBridge::StopChannel() {
    std::lock_guard lock(mutex_);
    StopChannelLocked();
}

void TvBusBridge::StopPlayedChannel() {
    std::lock_guard lock(mutex_);
    if (delivered_) {
        StopChannelLocked();
    }
}

void TvBusBridge::StopChannelLocked() {
    if (channel_.empty()) {
        return;
    }
    if (inited_) {
        child_.WriteLine("stop");
    }
    channel_.clear();
    prepared_.clear();
    delivered_ = false;
    ++channelSerial_;  // a start still waiting for its channel returns at once
    changed_.notify_all();
}

void TvBusBridge::Quit() {
    shutDown_ = true;
    {
        // Releases a StartChannel still waiting, even while an Init holds the lifecycle.
        std::lock_guard lock(mutex_);
        channel_.clear();
        ++channelSerial_;
        changed_.notify_all();
    }
    std::lock_guard lifecycle(lifecycle_);
    EndEngine(kQuitGrace);
}

void TvBusBridge::EndEngine(std::chrono::milliseconds grace) {
    {
        std::lock_guard lock(mutex_);
        if (!started_) {
            return;
        }
        if (inited_) {
            child_.WriteLine("quit");
        }
        child_.CloseInput();
        started_ = false;
        inited_ = false;
        channel_.clear();
        ++channelSerial_;
        changed_.notify_all();
    }
    child_.End(grace);
    child_.CancelRead();
    reader_.join();
    child_.Close();
    std::lock_guard lock(mutex_);
    inited_ = false;
    ended_ = false;
    prepared_.clear();
}

void TvBusBridge::PrepareTvBus() {
    if (!IsInited()) {
        Init();
    }
}

void TvBusBridge::ReadOutput() {
    // Blocks on the pipe and takes the output line by line, so a marker split over two reads
    // or sharing a read with other lines is still seen.
    LineSplitter lines;
    while (std::optional<std::string> bytes = child_.Read()) {
        for (const std::string& line : lines.Feed(*bytes)) {
            HandleLine(line);
        }
    }
    const std::string rest = lines.TakeRest();
    if (!rest.empty()) {
        HandleLine(rest);
    }
    // The engine has gone (or closed its output, which is as good as gone): its state is
    // dropped, waits for it end, and the next request starts a fresh one.
    std::lock_guard lock(mutex_);
    ended_ = true;
    inited_ = false;
    changed_.notify_all();
}

void TvBusBridge::HandleLine(std::string_view line) {
    TvBusMarker marker = ParseTvBusLine(line);
    if (marker.kind == TvBusMarker::Kind::None) {
        return;
    }
    std::lock_guard lock(mutex_);
    if (marker.kind == TvBusMarker::Kind::Inited) {
        inited_ = true;
    } else if (!channel_.empty()) {
        prepared_ = std::move(marker.address);
    }
    changed_.notify_all();
}

}  // namespace norla
