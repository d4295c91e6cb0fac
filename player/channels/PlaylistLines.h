#pragma once
// Playlists named in the user's list: a line "name,m3u:<address>" stands for the channels of an
// M3U playlist at an http(s) address, an absolute path or a file:// address. Copies of remote
// playlists are kept in the run directory ("lists/<MD5 of the address>") so that the page shows
// them at once, offline too; a worker fetches them anew.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "player/channels/CustomList.h"
#include "player/channels/Playlist.h"

namespace norla {

inline constexpr std::string_view kPlaylistScheme = "m3u:";
// A line "name,epg:<address>" names a programme guide for the list, not a channel.
inline constexpr std::string_view kGuideLineScheme = "epg:";

// Where the playlist of a list line's address lies; nullopt when the address names none.
struct PlaylistPlace {
    std::string address;         // after "m3u:", as the line has it (GBK)
    bool remote = false;         // http(s): read from its kept copy
    std::filesystem::path file;  // the local file, or the kept copy
};
std::optional<PlaylistPlace> PlaylistPlaceOf(std::string_view lineAddress,
                                             const std::filesystem::path& runDirectory);

// The kept copy of a remote playlist.
std::filesystem::path PlaylistCopyPath(const std::filesystem::path& runDirectory,
                                       std::string_view address);

// What a page build keeps for the next one: a large playlist's bytes and tables made fresh on
// every build are mapped and faulted in anew each time (over 100 MB at 200 000 channels).
struct PlaylistBuffers {
    std::string bytes;                             // the playlist read last
    Playlist list;                                 // its entries
    std::vector<std::vector<ChannelEntry>> spare;  // emptied channel tables of categories
};

// Reads the playlist of a place; a remote one without a kept copy reads as an empty list.
PlaylistRead LoadPlaylist(const PlaylistPlace& place);
// The same reading into `buffers.bytes` and `buffers.list`; more than `mostEntries` entries make
// it TooLarge.
PlaylistKind LoadPlaylist(const PlaylistPlace& place, PlaylistBuffers& buffers,
                          size_t mostEntries = kMostChannels);

// Replaces the playlist lines of a parsed list with their channels: one category per group,
// headed "<line's name> · <group>" (entries without a group under the line's name) and placed
// after the category that holds the line. Channels of the same name in the same category become
// one channel whose sources are joined in the "#" form, also across playlists whose lines share
// a name. Guide lines ("epg:") go too. A category left empty by its playlist and guide lines
// goes. The remote addresses met are returned, in order and once each; `guides`, when given,
// receives the guide addresses of the guide lines and of the playlists, in order and once each.
// Playlists are read into `buffers` when given, and new categories take its spare tables.
// The channels of all lists stay within kMostChannels: a playlist that would pass it is refused
// whole (an empty category says so), and its line's name goes to `tooLarge` when given.
std::vector<std::string> ExpandPlaylists(std::vector<ChannelCategory>& categories,
                                         const std::filesystem::path& runDirectory,
                                         std::vector<std::string>* guides = nullptr,
                                         PlaylistBuffers* buffers = nullptr,
                                         std::vector<std::string>* tooLarge = nullptr);

enum class PlaylistFetch {
    Replaced,   // a newer copy is kept now
    Unchanged,  // the copy is what the host serves
    Refused,    // the answer is no channel list; the old copy stays
    Failed,     // no answer within the limits; the old copy stays
    TooLarge,   // more channels than a page may have: no copy is kept, an old one goes
};

// Bounds of a playlist download: the body cap of pages and playlists, and a deadline.
inline constexpr std::chrono::seconds kPlaylistDeadline{30};

// Fetches a remote playlist and keeps it when it is a channel list that differs from the kept
// copy. Blocking: run it on a worker. A stop requested before the copy is written keeps the old.
PlaylistFetch FetchPlaylistCopy(const std::string& address,
                                const std::filesystem::path& runDirectory, std::stop_token stop);

enum class PlaylistLineResult { Added, AlreadyListed, Failed };

// Adds "name,m3u:<path>" for a local playlist file (a GBK absolute path) to the end of tv.txt,
// named after the file, unless a line names that playlist already. The file keeps its encoding
// (UTF-8 for a new or UTF-8 file, GBK otherwise).
PlaylistLineResult AddPlaylistLine(const std::filesystem::path& runDirectory,
                                   std::string_view path);

// What becomes of a local file the user opens (the open-file dialog, the command line).
enum class OpenedFile {
    Media,          // no playlist, or an HLS one: it plays
    ListAdded,      // a channel list, now named in tv.txt: show the local page
    AlreadyListed,  // a channel list tv.txt names already: show the local page
    Refused,        // named ".m3u"/".m3u8" but not a playlist: tell the user (PlaylistRefusal)
    Failed,         // a channel list, but tv.txt could not be written
};
struct OpenedFileResult {
    OpenedFile what = OpenedFile::Media;
    PlaylistKind kind = PlaylistKind::Channels;  // for Refused
};
// `path` is absolute, in GBK. Reads the file only when its name ends in ".m3u" or ".m3u8".
OpenedFileResult OpenLocalFile(const std::filesystem::path& runDirectory, std::string_view path);

}  // namespace norla
