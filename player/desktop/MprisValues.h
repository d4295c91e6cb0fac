#pragma once
// The player's state as the desktop's media controls (MPRIS) and its screensaver see it. Texts
// are UTF-8; times follow the bus: microseconds.
#include <cstdint>
#include <string>
#include <string_view>

namespace norla {

// What the player is doing, read from the engine and the playback controller.
struct PlayerSnapshot {
    int32_t engineState = 0;  // an EngineState value
    bool mediaOpen = false;   // the engine reported the media open
    bool video = false;       // pictures show (not sound only)
    int64_t durationMs = 0;   // 0 when unknown or live
    int64_t positionMs = 0;
    int32_t volume = 0;  // 0 to 100
    std::string title;
    std::string address;    // as opened
    bool channels = false;  // there are channels to step through (next and previous)
    std::string logo;       // the playing channel's picture: an address or an absolute path
};

struct MprisValues {
    std::string playbackStatus;  // "Playing", "Paused" or "Stopped"
    bool canPlay = false;
    bool canPause = false;
    bool canSeek = false;
    bool canGoNext = false;  // and previous: the channel list wraps round
    double volume = 0.0;     // 0.0 to 1.0
    int64_t lengthUs = 0;
    std::string title;
    std::string url;
    std::string artUrl;  // a URI: a local picture as a file:// address

    bool operator==(const MprisValues&) const = default;
};

// Media longer than this has no seek bar in the window and no seeking from the desktop either.
inline constexpr int64_t kLongestSeekableMs = 18000LL * 1000;

MprisValues ToMprisValues(const PlayerSnapshot& snapshot);

// An address as any program on the bus may read it: without the user name and password, the
// query, the fragment and the "|" options, which carry IPTV credentials and tokens. Local paths
// stay as they are.
std::string PublicAddress(std::string_view address);

// Keep the screen on: only while pictures play.
bool KeepsScreenOn(const PlayerSnapshot& snapshot);

// The engine volume for a bus volume (clamped; a NaN is silence).
int32_t EngineVolume(double busVolume);

// The position to seek to for a relative offset, kept inside the media; -1 when the media
// cannot seek.
int64_t SeekTargetMs(const PlayerSnapshot& snapshot, int64_t offsetUs);

// An object path naming the track: a new one for each address opened, so that a client can
// tell tracks apart; the bus's "no track" path when nothing is open.
class TrackIds {
  public:
    std::string For(const std::string& address);

  private:
    std::string address_;
    uint64_t number_ = 0;
};

inline constexpr const char* kNoTrack = "/org/mpris/MediaPlayer2/TrackList/NoTrack";

}  // namespace norla
