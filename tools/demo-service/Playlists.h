#pragma once
// The demo's M3U channel list, served at /lists/demo.m3u: two groups, a channel whose first entry
// is dead and whose second plays, and an entry whose stream the service only hands out to the
// user agent and referer its option lines name. Its header names the demo's guide; three
// channels name catch-up (the default, shift and append forms).
#include <string>
#include <string_view>

namespace norla::demo {

inline constexpr std::string_view kPlaylistPath = "/lists/demo.m3u";
inline constexpr std::string_view kPlaylistAgent = "NorlaDemo/1.0 (playlist; X11)";
// Archive requests of the default form: "<kArchivePath><channel>?start=…&duration=…".
inline constexpr std::string_view kArchivePath = "/archive/";

// The referer the playlist names for its guarded entry: the list's own folder.
std::string PlaylistReferer(std::string_view base);

// The playlist (UTF-8) with every address under `base`.
std::string ChannelPlaylist(std::string_view base);

}  // namespace norla::demo
