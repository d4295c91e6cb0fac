/*
 * Expands the playlist lines of the user's channel list into channel categories and keeps the
 * files those lines name. ExpandPlaylists walks the list's categories: guide lines are collected,
 * each playlist line is resolved by PlaylistPlaceOf and read by LoadPlaylist, a remote one from a
 * local copy under "lists" named by a digest of its address. PlaylistMerger then folds each
 * playlist into categories headed by the line's name and group, joining channels of one name as
 * "#" sources. FetchPlaylistCopy refreshes a remote copy, and OpenLocalFile and AddPlaylistLine
 * append a line for an opened .m3u file. One channel budget, kMostChannels, is shared by the list
 * and all its playlists.
 */
#include "player/channels/PlaylistLines.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <system_error>
#include <unordered_map>

#include "player/core/AtomicFile.h"
#include "player/core/DeviceIdentity.h"
#include "player/core/Text.h"
#include "player/net/HttpClient.h"
#include "player/sources/SourceOptions.h"

namespace norla {
namespace {

// Categories made from playlists take lines past any list file's, so their element ids in the
// page never meet those of the file's categories.
constexpr int32_t kFirstPlaylistCategoryLine = 1 << 24;

// The path a GBK path text names on disk (file names there are UTF-8).
std::filesystem::path DiskPath(std::string_view gbkPath) {
    // Normalizing lets "a/./b" and "a/b" compare equal when AddPlaylistLine looks for a file
    // already listed.
    return std::filesystem::path(ToUtf8(gbkPath)).lexically_normal();
}

// A category heading for a playlist that could not be read.
std::string RefusedHeading(std::string_view lineName, PlaylistKind kind) {
    // Any kind other than TooLarge gets the "not a playlist" heading.
    const char* reason = kind == PlaylistKind::TooLarge ? "（播放列表太大）" : "（不是播放列表）";
    return std::string(lineName) + Gbk(reason);
}

// The channels made so far in one category, found by name: an open-addressed table of indexes
// into the category's entries instead of a node per channel (a playlist of 50 000 entries is
// merged on every page build). A table per category keeps the look-ups of a group's entries,
// which mostly follow each other, in a small part of memory.
class ChannelIndex {
  public:
    // kNone marks an empty slot and also answers "not found", so no category may hold UINT32_MAX
    // entries.
    static constexpr uint32_t kNone = UINT32_MAX;
    // The index of the channel of that name in `entries`, or kNone after noting that the next
    // entry added there is it.
    uint32_t FindOrAdd(const std::vector<ChannelEntry>& entries, std::string_view name) {
        // The table grows before each insert so that at most half its slots are used, which
        // guarantees the probe loop finds an empty slot. Example: with 64 slots and 32 used, (32 +
        // 1) * 2 = 66 > 64, so it grows to 128.
        if ((used_ + 1) * 2 > slots_.size())
            Rehash(slots_.empty() ? kFirstSize : slots_.size() * 2);
        const uint64_t hash = std::hash<std::string_view>()(name);
        // The size is always 64 doubled some number of times, a power of two, so the mask stands
        // in for a modulo; collisions probe the next slot.
        for (size_t at = hash & (slots_.size() - 1);; at = (at + 1) & (slots_.size() - 1)) {
            Slot& slot = slots_[at];
            if (slot.index == kNone) {
                // The slot records the index that the caller's next push_back will take, so the
                // caller must add the entry right after a kNone answer.
                slot = {hash, static_cast<uint32_t>(entries.size())};
                ++used_;
                return kNone;
            }
            // The stored hash screens out most slots before a string compare; the name is read
            // from the entries, so a stored name must not change afterwards.
            if (slot.hash == hash && entries[slot.index].name == name)
                return slot.index;
        }
    }
    void Reserve(size_t channels) {
        size_t size = std::max<size_t>(slots_.size(), kFirstSize);
        // Doubles until the table holds all present and coming channels at half load. Example: 10
        // used and 100 coming need 220 slots, so 64 becomes 256.
        while (size < (used_ + channels) * 2)
            size *= 2;
        if (size > slots_.size())
            Rehash(size);
    }

  private:
    static constexpr size_t kFirstSize = 64;

    struct Slot {
        uint64_t hash = 0;
        uint32_t index = kNone;
    };

    void Rehash(size_t size) {
        // Entries are re-placed by their stored hash; no name is hashed again.
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(size, Slot());
        for (const Slot& slot : old) {
            if (slot.index == kNone)
                continue;
            size_t at = slot.hash & (slots_.size() - 1);
            while (slots_[at].index != kNone)
                at = (at + 1) & (slots_.size() - 1);
            slots_[at] = slot;
        }
    }

    std::vector<Slot> slots_;
    size_t used_ = 0;
};

// Adds the channels of one playlist, merging into the categories made so far.
class PlaylistMerger {
  public:
    // New categories take their channel tables from `spare` when given.
    PlaylistMerger(std::vector<ChannelCategory>& out, std::vector<std::vector<ChannelEntry>>* spare)
        : out_(out), spare_(spare) {}

    // Takes the texts of `list`'s entries.
    void Add(const std::string& lineName, Playlist& list) {
        // categoryOf maps a group to its output category, found on the group's first entry;
        // inGroup counts each group's entries so the table and the vector are sized once.
        std::vector<size_t> categoryOf(list.groups.size(), kNone);
        std::vector<size_t> inGroup(list.groups.size(), 0);
        for (const PlaylistEntry& entry : list.entries)
            ++inGroup[entry.group];
        for (PlaylistEntry& entry : list.entries) {
            size_t& category = categoryOf[entry.group];
            if (category == kNone) {
                // Entries without a group take the line's own name. Headings are matched by text,
                // so two lines or groups with the same heading share one category.
                category = Category(
                    entry.group == 0 ? lineName : lineName + Gbk(" · ") + list.groups[entry.group]);
                std::vector<ChannelEntry>& entries = out_[category].entries;
                entries.reserve(entries.size() + inGroup[entry.group]);
                // indexes_ follows out_ lazily; slots for the list file's own categories stay
                // empty and unused.
                if (indexes_.size() < out_.size())
                    indexes_.resize(out_.size());
                indexes_[category].Reserve(inGroup[entry.group]);
            }
            AddChannel(category, entry);
        }
    }

    // An empty category with this heading, for a playlist that could not be read.
    void AddEmpty(const std::string& heading) { Category(heading); }

  private:
    static constexpr size_t kNone = static_cast<size_t>(-1);

    size_t Category(const std::string& heading) {
        // byHeading_ holds only headings made here, so a category of the list file with the same
        // name stays separate.
        const auto [at, added] = byHeading_.try_emplace(heading, out_.size());
        if (added) {
            out_.push_back({heading, kFirstPlaylistCategoryLine + nextLine_++, {}});
            if (spare_ != nullptr && !spare_->empty()) {
                // A spare table keeps its capacity from an earlier build; clear() drops its old
                // entries.
                out_.back().entries = std::move(spare_->back());
                out_.back().entries.clear();
                spare_->pop_back();
            }
        }
        return at->second;
    }

    void AddChannel(size_t category, PlaylistEntry& entry) {
        std::vector<ChannelEntry>& entries = out_[category].entries;
        const uint32_t found = indexes_[category].FindOrAdd(entries, entry.name);
        // A new name adds a channel whose catchupSource stays 0, the first of its sources.
        if (found == ChannelIndex::kNone) {
            entries.push_back({0, std::move(entry.name), std::move(entry.address),
                               std::move(entry.logo), std::move(entry.tvgId),
                               std::move(entry.tvgName), std::move(entry.catchup)});
            return;
        }
        ChannelEntry& channel = entries[found];
        // Catch-up is taken from a later source when the channel has none yet, or has only a guide
        // shift (mode None) and this one has a real mode.
        if (entry.catchup != nullptr &&
            (channel.catchup == nullptr || (channel.catchup->mode == CatchupMode::None &&
                                            entry.catchup->mode != CatchupMode::None))) {
            channel.catchup = std::move(entry.catchup);
            // Counted before the source is appended, so it is that source's index: "a#b" has one
            // "#", and the new source becomes index 2.
            channel.catchupSource = static_cast<int32_t>(std::count(channel.address.begin(),
                                                                    channel.address.end(), '#')) +
                                    1;
        }
        channel.address += '#';
        channel.address += entry.address;
        // The first non-empty logo among a channel's sources is kept.
        if (channel.logo.empty())
            channel.logo = entry.logo;
    }

    std::vector<ChannelCategory>& out_;
    std::vector<std::vector<ChannelEntry>>* spare_;
    std::unordered_map<std::string, size_t> byHeading_;
    std::vector<ChannelIndex> indexes_;  // by category; the list file's own have none
    int32_t nextLine_ = 0;
};

}  // namespace

std::optional<PlaylistPlace> PlaylistPlaceOf(std::string_view lineAddress,
                                             const std::filesystem::path& runDirectory) {
    if (!StartsWith(lineAddress, kPlaylistScheme))
        return std::nullopt;
    PlaylistPlace place;
    place.address = Trim(lineAddress.substr(kPlaylistScheme.size()));
    const std::string lower = ToLowerAscii(place.address.substr(0, 8));
    if (StartsWith(lower, "http://") || StartsWith(lower, "https://")) {
        place.remote = true;
        place.file = PlaylistCopyPath(runDirectory, place.address);
    } else if (StartsWith(lower, "file://")) {
        // A file address is percent-decoded before it becomes a path.
        place.file = DiskPath(PercentDecode(std::string_view(place.address).substr(7)));
    } else if (StartsWith(place.address, "/")) {
        place.file = DiskPath(place.address);
    } else {
        return std::nullopt;
    }
    // A relative path has no folder to be relative to, so the line is not taken as a playlist.
    if (!place.remote && !place.file.is_absolute())
        return std::nullopt;
    return place;
}

std::filesystem::path PlaylistCopyPath(const std::filesystem::path& runDirectory,
                                       std::string_view address) {
    // The same address always maps to the same copy file.
    return runDirectory / "lists" / DigestHex(address);
}

PlaylistRead LoadPlaylist(const PlaylistPlace& place) {
    PlaylistBuffers buffers;
    PlaylistRead read;
    read.kind = LoadPlaylist(place, buffers);
    if (read.kind == PlaylistKind::Channels)
        read.list = std::move(buffers.list);
    return read;
}

PlaylistKind LoadPlaylist(const PlaylistPlace& place, PlaylistBuffers& buffers,
                          size_t mostEntries) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(place.file, error);
    // The tables are emptied so no earlier read shows through. A remote copy not fetched yet reads
    // as an empty list, while a missing local file is NotPlaylist.
    if (error) {
        buffers.list.groups.assign(1, std::string());
        buffers.list.entries.clear();
        buffers.list.guides.clear();
        return place.remote ? PlaylistKind::Channels : PlaylistKind::NotPlaylist;
    }
    // The size is checked before reading, and ReadAllBytes is bounded again, in case the file
    // grows in between.
    if (size > kLargestPlaylist)
        return PlaylistKind::TooLarge;
    // When reading fails the bytes come back empty, which has no "#EXTM3U" and reads as
    // NotPlaylist.
    ReadAllBytes(place.file, kLargestPlaylist, buffers.bytes);
    return ReadPlaylistInto(buffers.bytes,
                            place.remote ? std::filesystem::path() : place.file.parent_path(),
                            buffers.list, mostEntries);
}

namespace {

// Adds `address` unless it is there already.
void AddOnce(std::vector<std::string>& addresses, std::string_view address) {
    if (std::find(addresses.begin(), addresses.end(), address) == addresses.end())
        addresses.emplace_back(address);
}

}  // namespace

std::vector<std::string> ExpandPlaylists(std::vector<ChannelCategory>& categories,
                                         const std::filesystem::path& runDirectory,
                                         std::vector<std::string>* guides, PlaylistBuffers* buffers,
                                         std::vector<std::string>* tooLarge) {
    // The list file's own channels come first; the playlists share what is left.
    size_t channelsLeft = kMostChannels;
    for (const ChannelCategory& category : categories) {
        for (const ChannelEntry& entry : category.entries) {
            // Only real channels count: guide and playlist lines do not, and the count stops at
            // zero. Example: 150 000 own channels leave 50 000 for all playlists.
            if (channelsLeft > 0 && !StartsWith(entry.address, kGuideLineScheme) &&
                !PlaylistPlaceOf(entry.address, runDirectory)) {
                --channelsLeft;
            }
        }
    }
    PlaylistBuffers ownBuffers;
    PlaylistBuffers& reuse = buffers != nullptr ? *buffers : ownBuffers;
    std::vector<std::string> remote;
    std::vector<ChannelCategory> out;
    out.reserve(categories.size());
    std::vector<bool> emptied;  // per category of `out`: only playlist lines were in it
    PlaylistMerger merger(out, &reuse.spare);
    size_t guideLines = 0;  // the list file's own, up to kMostGuidesPerList
    for (ChannelCategory& category : categories) {
        // kept is this category's place in out; the merger appends playlist categories after it,
        // so they follow the category that holds their line.
        const size_t kept = out.size();
        out.push_back({std::move(category.name), category.line, {}});
        bool hadPlaylist = false;
        for (ChannelEntry& entry : category.entries) {
            if (StartsWith(entry.address, kGuideLineScheme)) {
                hadPlaylist = true;  // a guide is no channel
                // Every guide line is counted, repeated or not, and lines past kMostGuidesPerList
                // are dropped.
                if (guides != nullptr && guideLines++ < kMostGuidesPerList)
                    AddOnce(*guides, Trim(entry.address.substr(kGuideLineScheme.size())));
                continue;
            }
            const std::optional<PlaylistPlace> place = PlaylistPlaceOf(entry.address, runDirectory);
            if (!place) {
                out[kept].entries.push_back(std::move(entry));
                continue;
            }
            hadPlaylist = true;
            // Remote addresses are reported even before a copy exists, so the caller can fetch
            // them.
            if (place->remote)
                AddOnce(remote, place->address);
            // The remaining budget is the entry limit, so a playlist that would exceed it is
            // refused whole; with 0 left any playlist with an entry is TooLarge.
            const PlaylistKind kind = LoadPlaylist(*place, reuse, channelsLeft);
            if (guides != nullptr && kind == PlaylistKind::Channels) {
                for (const std::string& guide : reuse.list.guides)
                    AddOnce(*guides, guide);
            }
            if (kind == PlaylistKind::Channels) {
                // A Channels answer means the list stayed within channelsLeft, so this cannot go
                // below zero.
                channelsLeft -= reuse.list.entries.size();
                merger.Add(entry.name, reuse.list);
            } else {
                // A refused playlist still shows as an empty category whose heading gives the
                // reason.
                merger.AddEmpty(RefusedHeading(entry.name, kind));
                if (kind == PlaylistKind::TooLarge && tooLarge != nullptr)
                    tooLarge->push_back(entry.name);
            }
        }
        emptied.resize(out.size());
        // A category is dropped only when it held guide or playlist lines and nothing else; a
        // category that was empty in the file stays.
        emptied[kept] = hadPlaylist && out[kept].entries.empty();
    }
    // Also sizes emptied when no category was given.
    emptied.resize(out.size());
    categories.clear();
    for (size_t i = 0; i < out.size(); ++i) {
        if (!emptied[i])
            categories.push_back(std::move(out[i]));
    }
    return remote;
}

PlaylistFetch FetchPlaylistCopy(const std::string& address,
                                const std::filesystem::path& runDirectory, std::stop_token stop) {
    HttpRequest request;
    request.url = address;
    request.use = HttpUse::kPage;
    // The body is kept byte for byte, so the stored copy is decoded like a local file.
    request.raw = 1;  // the reader decodes it, byte-order mark and all
    HttpLimits limits = LimitsFor(HttpUse::kPage);
    limits.deadline = kPlaylistDeadline;
    request.limits = limits;
    const HttpReply reply = Fetch(request);
    if (!reply.Succeeded())
        return PlaylistFetch::Failed;
    const std::filesystem::path copy = PlaylistCopyPath(runDirectory, address);
    // Read without a folder, under the network rules, only to classify it; the raw body is what
    // gets stored.
    switch (ReadPlaylist(reply.body).kind) {
        case PlaylistKind::Channels:
            break;
        case PlaylistKind::TooLarge: {
            // Never shown, so not kept either: a copy would be read again at every start.
            std::error_code error;
            std::filesystem::remove(copy, error);
            return PlaylistFetch::TooLarge;
        }
        case PlaylistKind::Stream:
        case PlaylistKind::NotPlaylist:
            return PlaylistFetch::Refused;
    }
    const FileContent old = ReadFileContent(copy);
    // An identical whole copy is left as it is; a partly read one is rewritten.
    if (old.whole && old.bytes == reply.body)
        return PlaylistFetch::Unchanged;
    // A stop request before the write leaves the old copy in place.
    if (stop.stop_requested() || !EnsurePrivateFolder(copy.parent_path()) ||
        !WriteFileAtomically(copy, reply.body, 0600)) {
        return PlaylistFetch::Failed;
    }
    return PlaylistFetch::Replaced;
}

PlaylistLineResult AddPlaylistLine(const std::filesystem::path& runDirectory,
                                   std::string_view path) {
    const std::filesystem::path listFile = CustomListPath(runDirectory);
    const FileContent content = ReadFileContent(listFile);
    if (!content.whole || StartsWith(content.bytes, "\xFF\xFE") ||
        StartsWith(content.bytes, "\xFE\xFF")) {
        return PlaylistLineResult::Failed;  // unreadable, or UTF-16: not rewritten by us
    }
    const std::filesystem::path wanted = DiskPath(path);
    for (const ChannelCategory& category : ParseCustomList(DecodeListText(content.bytes))) {
        for (const ChannelEntry& entry : category.entries) {
            const std::optional<PlaylistPlace> place = PlaylistPlaceOf(entry.address, runDirectory);
            if (place && !place->remote && place->file == wanted)
                return PlaylistLineResult::AlreadyListed;
        }
    }
    // A comma in the name would end it early.
    std::string name = Gbk(wanted.stem().string());
    // Both comma forms become spaces, and an empty stem falls back to a fixed name.
    name = Trim(ReplaceAll(ReplaceAll(name, ",", " "), Gbk("，"), " "));
    if (name.empty())
        name = Gbk("播放列表");
    // The path goes in as given, not percent-encoded.
    std::string line = name + "," + std::string(kPlaylistScheme) + std::string(path);
    // A new or UTF-8 file gets a UTF-8 line; any other file keeps its GBK.
    const bool utf8 = content.bytes.empty() || IsUtf8Text(content.bytes);
    if (utf8)
        line = ToUtf8(line);
    // The file's own line break is used, and a missing final break is added first so the new line
    // starts a line of its own.
    const std::string breakText = ContainsText(content.bytes, "\r\n") ? "\r\n" : "\n";
    std::string bytes = content.bytes;
    if (!bytes.empty() && !EndsWith(bytes, "\n"))
        bytes += breakText;
    bytes += line;
    bytes += breakText;
    return WriteFileAtomically(listFile, bytes, 0600) ? PlaylistLineResult::Added
                                                      : PlaylistLineResult::Failed;
}

OpenedFileResult OpenLocalFile(const std::filesystem::path& runDirectory, std::string_view path) {
    // The extension test ignores case; any other file gives the empty result.
    const std::string lower = ToLowerAscii(path);
    if (!EndsWith(lower, ".m3u") && !EndsWith(lower, ".m3u8"))
        return {};
    const std::filesystem::path file = DiskPath(path);
    const PlaylistRead read =
        ReadPlaylistBytes(ReadAllBytes(file, kLargestPlaylist), file.parent_path());
    switch (read.kind) {
        case PlaylistKind::Stream:
            // An HLS stream gives the same empty result as a file of another type.
            return {};
        case PlaylistKind::NotPlaylist:
        case PlaylistKind::TooLarge:
            return {OpenedFile::Refused, read.kind};
        case PlaylistKind::Channels:
            break;
    }
    // Only a file that reads as a channel list is added to the list.
    switch (AddPlaylistLine(runDirectory, path)) {
        case PlaylistLineResult::Added:
            return {OpenedFile::ListAdded};
        case PlaylistLineResult::AlreadyListed:
            return {OpenedFile::AlreadyListed};
        case PlaylistLineResult::Failed:
            break;
    }
    return {OpenedFile::Failed};
}

}  // namespace norla
