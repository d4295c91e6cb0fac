#pragma once
// What the demo service knows: its accounts, live channels, on-demand films and songs. All texts
// are UTF-8 (the service answers in UTF-8 like the real services do).
#include <string>
#include <string_view>
#include <vector>

namespace norla::demo {

struct Account {
    std::string phone;
    std::string password;
    int vipLevel = 0;  // 1 monthly, 2 quarterly, 3 yearly, else guest
    bool atDeviceLimit = false;
};

// A live channel served under /live/NAME.m3u8 from the clip set `clip`.
struct LiveChannel {
    std::string name;
    std::string clip;
    bool needsSession = false;
    // Only for the user agent and referer that the demo playlist's option lines name.
    bool needsPlaylistHeaders = false;
};

struct Clip {
    std::string name;   // folder name under media/live
    std::string label;  // drawn into the picture
    std::string pattern;
    int toneHz = 440;
};

struct Song {
    std::string singer;
    std::string title;
    std::string hash;    // 32 hex digits
    std::string mvHash;  // empty when the song has no music video
    int toneHz = 440;
    int seconds = 30;
    std::string lyrics;  // LRC text

    std::string FileName() const { return singer + " - " + title; }
};

const std::vector<Account>& Accounts();
const std::vector<Clip>& Clips();
const std::vector<LiveChannel>& LiveChannels();
const std::vector<Song>& Songs();
const LiveChannel* FindLiveChannel(std::string_view name);

// On-demand films under /vod/NAME.mp4, each with a page /vod/NAME.html.
const std::vector<std::string>& Films();

}  // namespace norla::demo
