#pragma once
// The demo's M3U channel list, served at /lists/demo.m3u: two groups, a channel whose first entry
// is dead and whose second plays, and an entry whose stream the service only hands out to the
// user agent and referer its option lines name. Its header names the demo's guide; five
// channels name catch-up, one of each form (default, shift, append, flussonic, xc).
#include <string>
#include <string_view>

namespace norla::demo {

inline constexpr std::string_view kPlaylistPath = "/lists/demo.m3u";
inline constexpr std::string_view kPlaylistAgent = "NorlaDemo/1.0 (playlist; X11)";
// Archive requests of the default form: "<kArchivePath><channel>?start=…&duration=…".
inline constexpr std::string_view kArchivePath = "/archive/";
// A flussonic server's streams: "<kFlussonicPath><clip>/index.m3u8", its archive
// "<kFlussonicPath><clip>/timeshift_rel-<seconds ago>.m3u8".
inline constexpr std::string_view kFlussonicPath = "/flussonic/";
// An xtream server's stream as its M3U export names it, "<kXcLivePath><clip>.m3u8", and its
// archive "/timeshift/<kXcUser>/<kXcPassword>/<minutes>/<YYYY-MM-DD:HH-MM>/<clip>.m3u8", the
// start in local time.
inline constexpr std::string_view kXcUser = "playlist";
inline constexpr std::string_view kXcPassword = "demo123";
inline constexpr std::string_view kXcLivePath = "/live/playlist/demo123/";

// The referer the playlist names for its guarded entry: the list's own folder.
std::string PlaylistReferer(std::string_view base);

// The playlist (UTF-8) with every address under `base`.
std::string ChannelPlaylist(std::string_view base);

}  // namespace norla::demo
