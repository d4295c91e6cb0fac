#pragma once
// M3U/M3U8 channel lists as IPTV providers hand them out: "#EXTM3U", then entries of an
// "#EXTINF" line, option lines ("#EXTGRP", "#EXTVLCOPT") and the address line.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "player/catchup/CatchupRule.h"

namespace norla {

// Larger than any channel list; a bigger file is refused, not read.
inline constexpr size_t kLargestPlaylist = size_t{32} << 20;
// Channels of all lists of a page together, the largest page the player is measured with: a
// list past it is refused whole, as a list of tiny entries would fill the memory.
inline constexpr size_t kMostChannels = 200000;
// Guide addresses a list may name; later ones are ignored, as each is fetched and kept.
inline constexpr size_t kMostGuidesPerList = 8;

struct PlaylistEntry {
    std::string name;     // the title after the comma, else "tvg-name"
    std::string address;  // one source; its user agent and referer in the "|" suffix
    std::string logo;     // "tvg-logo"
    std::string tvgId;    // "tvg-id"
    std::string tvgName;  // "tvg-name"
    uint32_t group = 0;   // index into Playlist::groups
    // Its catch-up and guide shift, the header's defaults filled in; null when it has neither.
    // Entries without attributes of their own share the header's.
    std::shared_ptr<const CatchupRule> catchup{};
};

struct Playlist {
    std::vector<std::string> groups{std::string()};  // [0]: no group
    std::vector<PlaylistEntry> entries;
    std::vector<std::string> guides;    // "url-tvg"/"x-tvg-url" of the header, the first few
    CatchupAttributes catchupDefaults;  // the header's catch-up attributes
};

enum class PlaylistKind {
    Channels,     // a channel list
    Stream,       // an HLS playlist ("#EXT-X-" tags): a stream to play, not a list
    NotPlaylist,  // the first line is not "#EXTM3U"
    TooLarge,     // more bytes than kLargestPlaylist, or more entries than allowed
};

struct PlaylistRead {
    PlaylistKind kind = PlaylistKind::NotPlaylist;
    Playlist list;
};

// Reads a playlist's bytes (UTF-8 with or without a byte-order mark, else GBK); its texts come
// out in GBK, without quotes (they end up inside the page's links). `folder` is where a local
// playlist lies: relative entries name files beside it. Without it the list came from the
// network and names nothing local: relative, absolute and file:// entries are left out, and so
// are guides at a local path. A list of more than kMostChannels entries is TooLarge.
PlaylistRead ReadPlaylist(std::string_view bytes, const std::filesystem::path& folder = {});
// The same for bytes the caller gives up: they are decoded in their own buffer.
PlaylistRead ReadPlaylistBytes(std::string bytes, const std::filesystem::path& folder = {});
// The same decoding in the buffer of `bytes`, which the caller keeps for its next read.
PlaylistRead ReadPlaylistInPlace(std::string& bytes, const std::filesystem::path& folder = {});
// The same into `list`, whose tables the caller keeps for its next read too; `list` holds the
// channels only when the answer is Channels. A list of more than `mostEntries` entries is
// TooLarge, found without holding more of them.
PlaylistKind ReadPlaylistInto(std::string& bytes, const std::filesystem::path& folder,
                              Playlist& list, size_t mostEntries = kMostChannels);

// What the user is told about a refused playlist (GBK); empty for a list or a stream.
std::string PlaylistRefusal(PlaylistKind kind);

}  // namespace norla
