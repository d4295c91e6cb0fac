#pragma once
// Finding a song ("mp3://singer - title") on the music service: one search request, then the
// audio and music-video trackers. The result is an address text for the source list.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace norla {

// One GET request; the answer as text in code page 936, empty on failure.
using FetchFn = std::function<std::string(std::string_view url)>;

struct MusicSettings {
    std::string searchUrl;  // "kgsearchurl": base URL with scheme
    std::string audioUrl;   // "kgaudiourl"
    std::string videoUrl;   // "kgvideourl"
    std::string audioSalt;  // "kgaudiosalt"
    std::string videoSalt;  // "kgvideosalt"
};

struct MusicFound {
    std::string title;    // the song's file name
    std::string sources;  // "<audio>$MP3音频#<video>$MV视频", either part may be missing
};

// The search word of an "mp3://" address: "$$" and " - " become "-", the scheme is dropped.
std::string MusicKeyword(std::string_view address);

// Searches the song; nullopt when the service knows no such song (or did not answer).
std::optional<MusicFound> FindMusic(std::string_view address, const MusicSettings& settings,
                                    const FetchFn& fetch);

}  // namespace norla
