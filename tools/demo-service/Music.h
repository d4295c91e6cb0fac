#pragma once
// The music service: search, audio and video trackers and lyrics, over the demo catalogue.
#include <string>
#include <string_view>

namespace norla::demo {

struct MusicKeys {
    std::string audioSalt;  // the player's "kgaudiosalt"
    std::string videoSalt;  // the player's "kgvideosalt"
};

// The search reply for a (decoded, UTF-8) keyword: at most one song.
std::string SearchReply(std::string_view keyword);

// Tracker replies; `base` is the service's address ("http://127.0.0.1:PORT"). Slashes in
// addresses are written as "\/", as the real trackers write them. A wrong key gets an error.
std::string AudioReply(std::string_view hash, std::string_view key, const MusicKeys& keys,
                       std::string_view base);
std::string VideoReply(std::string_view mvHash, std::string_view key, const MusicKeys& keys,
                       std::string_view base);

// The LRC text of the song named by `keyword` ("singer - title"), empty when none matches.
std::string LyricsReply(std::string_view keyword);

}  // namespace norla::demo
