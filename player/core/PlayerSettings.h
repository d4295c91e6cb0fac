#pragma once
// The program-wide record of options, the account and the outside hosts.
#include <cstdint>
#include <string>

namespace norla {

// Outside hosts, keys and salts, read once at start with their defaults (kHostSettings). Base
// addresses come without a trailing '/', so callers append paths that start with one.
struct HostSettings {
    std::string userUrl;         // "userurl": sign-in page and API, user-center styles
    std::string mobileUrl;       // "mobileurl": the service's pages, the session cookie's site
    std::string liveUrl;         // "liveurl": the web player
    std::string updateUrl;       // "updateurl": parse module and engine files
    std::string musicSearchUrl;  // "kgsearchurl"
    std::string musicAudioUrl;   // "kgaudiourl"
    std::string musicVideoUrl;   // "kgvideourl"
    std::string musicLyricsUrl;  // "kglyricsurl"
    std::string videoSites;      // "videosites": hosts separated by '|'
    std::string musicAudioSalt;  // "kgaudiosalt"
    std::string musicVideoSalt;  // "kgvideosalt"
    std::string publisherKey;    // "publisherkey": Ed25519 public key, 64 hex digits
};

struct PlayerSettings {
    std::string sessionId;  // stored as "sessionid" (protected)
    int32_t userType = 0;   // "usertype"
    int64_t vipTime = 0;    // "viptime", stored as its low 32 bits
    int64_t tsTime = 0;     // "tstime", stored as its low 32 bits
    std::string phone;      // "phone"
    int32_t quality = 0;    // "quality"
    int32_t sound = 0;      // "sound"
    int32_t ratio = 0;      // "ratio"
    int32_t mytv = 0;       // "ismytv"
    int32_t hard = 0;       // "hard"
    int32_t volume = 0;     // "volume"
    HostSettings hosts;
};

}  // namespace norla
