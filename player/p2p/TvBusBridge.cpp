#include "player/p2p/TvBusBridge.h"

#include <chrono>
#include <system_error>
#include <utility>

#include "player/p2p/TvBusOutput.h"

namespace norla {

namespace {

// How long the engine gets to announce a started channel.
constexpr auto kPrepareTimeout = std::chrono::seconds(30);
// How long the engine gets to end by itself after "quit" before it is killed.
constexpr auto kQuitGrace = std::chrono::milliseconds(2000);

}  // namespace

TvBusBridge::TvBusBridge(const std::filesystem::path& runDirectory,
                         EnsureCodecFiles ensureCodecFiles)
    : executable_(runDirectory / "codecs" / "tvbus"),
      workingDirectory_(runDirectory / "codecs"),
      ensureCodecFiles_(std::move(ensureCodecFiles)) {}

TvBusBridge::~TvBusBridge() {
    Quit();
    std::unique_lock lock(mutex_);
    closing_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return callsInside_ == 0; });
}

bool TvBusBridge::Init(int port) {
    std::lock_guard lifecycle(lifecycle_);
    std::error_code error;
    if (!std::filesystem::is_regular_file(executable_, error)) {
        return false;
    }
    if (port <= 0) {
        port = kDefaultPort;
    }
    {
        std::lock_guard lock(mutex_);
        // A second play request can get here before the first engine printed "[Inited]"; it
        // must not start a second engine over the first.
        if (started_) {
            return true;
        }
        started_ = child_.Start({executable_.string(), "init", "0", std::to_string(port)},
                                workingDirectory_);
        if (!started_) {
            return false;
        }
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

    prepared_.clear();
    channel_ = address;
    changed_.wait(lock, abandoned, [this] { return inited_ || channel_.empty() || closing_; });
    if (abandoned.stop_requested() || closing_) {
        return std::string(address);
    }
    if (!channel_.empty()) {
        child_.WriteLine("start " + std::string(address));
        changed_.wait_for(lock, abandoned, kPrepareTimeout,
                          [this] { return !prepared_.empty() || !started_ || closing_; });
        if (abandoned.stop_requested() || closing_) {
            return std::string(address);
        }
        if (!prepared_.empty()) {
            return prepared_;
        }
    }
    StopChannelLocked();
    return std::string(address);
}

void TvBusBridge::StopChannel() {
    std::lock_guard lock(mutex_);
    StopChannelLocked();
}

void TvBusBridge::StopChannelLocked() {
    if (inited_ && !channel_.empty()) {
        child_.WriteLine("stop");
        channel_.clear();
        changed_.notify_all();
    }
}

void TvBusBridge::Quit() {
    std::lock_guard lifecycle(lifecycle_);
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
        // Releases a StartChannel still waiting for the engine.
        channel_.clear();
        changed_.notify_all();
    }
    child_.End(kQuitGrace);
    child_.CancelRead();
    reader_.join();
    child_.Close();
    std::lock_guard lock(mutex_);
    inited_ = false;
    prepared_.clear();
}

void TvBusBridge::PrepareTvBus() {
    if (ensureCodecFiles_) {
        ensureCodecFiles_(kEngineFiles);
    }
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
}

void TvBusBridge::HandleLine(std::string_view line) {
    TvBusMarker marker = ParseTvBusLine(line);
    if (marker.kind == TvBusMarker::Kind::None) {
        return;
    }
    std::lock_guard lock(mutex_);
    if (marker.kind == TvBusMarker::Kind::Inited) {
        inited_ = true;
    } else {
        prepared_ = std::move(marker.address);
    }
    changed_.notify_all();
}

}  // namespace norla
