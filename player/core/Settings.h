#pragma once
// The named settings with their types and defaults, the load done once at start, and the helper
// that stores a login.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "player/core/DeviceIdentity.h"
#include "player/core/PlayerSettings.h"
#include "player/core/SettingsStore.h"

namespace norla {

struct IntSetting {
    std::string_view name;
    int32_t defaultValue;
};

// Texts default to empty; protected ones are kept encrypted.
struct TextSetting {
    std::string_view name;
    bool isProtected;
};

namespace setting {
inline constexpr IntSetting kHard{"hard", 1};
inline constexpr IntSetting kVolume{"volume", 95};
inline constexpr IntSetting kQuality{"quality", 1};
inline constexpr IntSetting kSound{"sound", 10011};
inline constexpr IntSetting kRatio{"ratio", 10017};
inline constexpr IntSetting kMyTv{"ismytv", 0};
inline constexpr IntSetting kTsTime{"tstime", 0};    // 64-bit, stored as its low 32 bits
inline constexpr IntSetting kVipTime{"viptime", 0};  // 64-bit, stored as its low 32 bits
inline constexpr IntSetting kUserType{"usertype", 0};
inline constexpr TextSetting kSessionId{"sessionid", true};
inline constexpr TextSetting kPhone{"phone", false};
inline constexpr IntSetting kPlayLast{"playlast", 0};             // play the last channel at start
inline constexpr TextSetting kLastChannel{"lastchannel", false};  // title, a tab, the address
}  // namespace setting

int32_t ReadSetting(const SettingsStore& store, const IntSetting& setting);
bool WriteSetting(SettingsStore& store, const IntSetting& setting, int32_t value);
// 64-bit values: the stored 32 bits widened with their sign; a write keeps the low 32 bits.
int64_t ReadWideSetting(const SettingsStore& store, const IntSetting& setting);
bool WriteWideSetting(SettingsStore& store, const IntSetting& setting, int64_t value);
std::string ReadSetting(const SettingsStore& store, const TextSetting& setting);
bool WriteSetting(SettingsStore& store, const TextSetting& setting, std::string_view text);

// Outside hosts, keys and salts. The defaults are placeholders under the reserved ".invalid"
// domain, so that nothing is reached until they are configured.
struct HostSetting {
    std::string_view name;
    std::string_view defaultText;
    std::string HostSettings::*field;
    bool isAddress;  // a base address: read without surrounding spaces or trailing '/'
};

inline constexpr std::array<HostSetting, 12> kHostSettings{{
    {"userurl", "https://user.norla.invalid", &HostSettings::userUrl, true},
    {"mobileurl", "https://m.norla.invalid", &HostSettings::mobileUrl, true},
    {"liveurl", "https://live.norla.invalid", &HostSettings::liveUrl, true},
    {"updateurl", "https://update.norla.invalid", &HostSettings::updateUrl, true},
    {"kgsearchurl", "https://musicsearch.norla.invalid", &HostSettings::musicSearchUrl, true},
    {"kgaudiourl", "https://musicaudio.norla.invalid", &HostSettings::musicAudioUrl, true},
    {"kgvideourl", "https://musicvideo.norla.invalid", &HostSettings::musicVideoUrl, true},
    {"kglyricsurl", "https://musiclyrics.norla.invalid", &HostSettings::musicLyricsUrl, true},
    {"videosites", "videos-a.invalid|videos-b.invalid", &HostSettings::videoSites, false},
    {"kgaudiosalt", "audsalt", &HostSettings::musicAudioSalt, false},
    {"kgvideosalt", "videosaltkey", &HostSettings::musicVideoSalt, false},
    // A public key whose private half was never kept: nothing verifies until one is configured.
    {"publisherkey", "7ae605c74c0275dd365d7d736bd71eda8ff3de5f3e056232146a4c86b4bad420",
     &HostSettings::publisherKey, false},
}};

// Every host setting: the stored text, normalised, or the table's default when it is missing or
// empty.
HostSettings ReadHostSettings(const SettingsStore& store);

// True while the host is not configured: its stored text is missing, empty or the placeholder.
bool IsPlaceholderHost(const HostSettings& hosts, std::string HostSettings::*field);

// Reads the options, the host settings and the stored login at start (the cursors are the
// window's business) and builds the device identity. The account code hands a stored session to
// the browser.
PlayerSettings LoadSettings(const SettingsStore& store, DeviceIdentityBuilder& identityBuilder,
                            DeviceIdentity& identity);

// Stores the login part of `settings`: "phone", "tstime", "viptime", "usertype", then
// "sessionid" (protected). True when every write succeeded.
bool PersistSession(SettingsStore& store, const PlayerSettings& settings);

}  // namespace norla
