#include "player/desktop/MprisValues.h"

#include <algorithm>
#include <cmath>

#include "player/platform/MediaAddress.h"
#include "player/platform/MediaEngine.h"

namespace norla {
namespace {

constexpr int64_t kUsPerMs = 1000;

bool Seekable(const PlayerSnapshot& snapshot) {
    return snapshot.mediaOpen && snapshot.durationMs > 0 &&
           snapshot.durationMs <= kLongestSeekableMs;
}

const char* StatusOf(int32_t state) {
    switch (static_cast<EngineState>(state)) {
        case EngineState::Opening:
        case EngineState::Preparing:
        case EngineState::Playing:
            return "Playing";
        case EngineState::Pausing:
        case EngineState::Paused:
            return "Paused";
        case EngineState::Stopped:
        case EngineState::Closing:
            break;
    }
    return "Stopped";
}

// A picture address as a URI; a list's text is no place for control characters or other schemes.
std::string ArtUrl(const std::string& logo) {
    if (HasControlCharacter(logo))
        return {};
    if (logo.starts_with('/')) {
        // A path's bytes that a URI cannot hold as they are.
        std::string uri = "file://";
        for (const char byte : logo) {
            const auto value = static_cast<unsigned char>(byte);
            if (value >= 0x80 || byte == ' ' || byte == '%' || byte == '#' || byte == '?') {
                constexpr char kHex[] = "0123456789ABCDEF";
                uri += '%';
                uri += kHex[value >> 4];
                uri += kHex[value & 0xF];
            } else {
                uri += byte;
            }
        }
        return uri;
    }
    for (const char* scheme : {"http://", "https://", "file://"}) {
        if (logo.starts_with(scheme))
            return logo;
    }
    return {};
}

}  // namespace

std::string PublicAddress(std::string_view address) {
    if (address.starts_with('/') || address.starts_with("file://"))
        return std::string(address);
    address = address.substr(0, address.find('|'));
    std::string shown(address);
    const size_t scheme = address.find("://");
    if (scheme != std::string_view::npos) {
        // The user name and password end at the last "@" before the path: a password may hold
        // "?" or "#" unencoded.
        const size_t hostStart = scheme + 3;
        const size_t at = address.substr(0, address.find('/', hostStart)).rfind('@');
        if (at != std::string_view::npos && at >= hostStart)
            shown.erase(hostStart, at + 1 - hostStart);
    }
    shown.erase(std::min(shown.find_first_of("?#"), shown.size()));
    return shown;
}

MprisValues ToMprisValues(const PlayerSnapshot& snapshot) {
    MprisValues values;
    values.playbackStatus = StatusOf(snapshot.engineState);
    const bool stopped = values.playbackStatus == "Stopped";
    // Play resumes what is paused or replays the last address; it needs something to play.
    values.canPlay = !snapshot.address.empty();
    values.canPause = !stopped;
    values.canSeek = !stopped && Seekable(snapshot);
    values.volume = std::clamp(snapshot.volume, 0, 100) / 100.0;
    values.lengthUs = values.canSeek ? snapshot.durationMs * kUsPerMs : 0;
    values.canGoNext = snapshot.channels;
    if (!stopped) {
        values.artUrl = ArtUrl(snapshot.logo);
        values.url = PublicAddress(snapshot.address);
        // A file or an address without a channel name goes by its last part, as the window
        // shows it.
        values.title = !snapshot.title.empty()
                           ? snapshot.title
                           : values.url.substr(values.url.find_last_of('/') + 1);
    }
    return values;
}

bool KeepsScreenOn(const PlayerSnapshot& snapshot) {
    return snapshot.engineState == StateValue(EngineState::Playing) && snapshot.video;
}

int32_t EngineVolume(double busVolume) {
    if (std::isnan(busVolume))
        return 0;
    return static_cast<int32_t>(std::lround(std::clamp(busVolume, 0.0, 1.0) * 100));
}

int64_t SeekTargetMs(const PlayerSnapshot& snapshot, int64_t offsetUs) {
    if (StatusOf(snapshot.engineState) == std::string_view("Stopped") || !Seekable(snapshot))
        return -1;
    return std::clamp(snapshot.positionMs + offsetUs / kUsPerMs, int64_t{0}, snapshot.durationMs);
}

std::string TrackIds::For(const std::string& address) {
    if (address.empty())
        return kNoTrack;
    if (address != address_) {
        address_ = address;
        ++number_;
    }
    return "/org/norla/track/" + std::to_string(number_);
}

}  // namespace norla
