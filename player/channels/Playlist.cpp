#include "player/channels/Playlist.h"

#include <algorithm>
#include <unordered_map>

#include "player/channels/CustomList.h"
#include "player/core/Text.h"
#include "player/platform/MediaAddress.h"
#include "player/sources/SourceOptions.h"

namespace norla {
namespace {

// None of the bytes looked for here is below 0x40, the lowest second byte of a GBK character,
// so the reader steps byte by byte without ever matching inside a character.

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view TrimView(std::string_view text) {
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c != prefix[i])
            return false;
    }
    return true;
}

// The text without quotes, control characters as spaces: names and addresses end up inside
// quoted script arguments of the page, and a link holding a control character is dropped.
std::string Clean(std::string_view text) {
    const std::string_view trimmed = TrimView(text);
    std::string out;
    out.reserve(trimmed.size());
    for (const char c : trimmed) {
        if (c != '"' && c != '\'')
            out += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? ' ' : c;
    }
    // Dropped quotes and blanked controls may leave blanks at the ends: cut in place, as a
    // copy would cost an allocation per text of every entry.
    const std::string_view kept = TrimView(out);
    const size_t head = static_cast<size_t>(kept.data() - out.data());
    out.erase(head + kept.size());
    out.erase(0, head);
    return out;
}

// "#" would split the address into two sources and "$" start a label; the file itself is meant.
std::string FileAddress(std::string_view path) {
    std::string out = "file://";
    for (const char c : path) {
        switch (c) {
            case '%':
                out += "%25";
                break;
            case '#':
                out += "%23";
                break;
            case '$':
                out += "%24";
                break;
            case ' ':
                out += "%20";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// A network address as one source of the "#" form: its fragment never reaches the server, and a
// "$" would start a label.
void MakeNetworkAddress(std::string& address) {
    if (const size_t hash = address.find('#'); hash != std::string::npos)
        address.resize(hash);
    if (address.find('$') != std::string::npos)
        address = ReplaceAll(address, "$", "%24");
}

// The source an address line names, empty when it names none the player can play.
std::string SourceAddress(std::string_view line, const std::string& folder) {
    if (HasControlCharacter(TrimView(line)))
        return {};
    std::string address = Clean(line);
    SourceOptions options = TakeSourceOptions(address);
    if (address.empty())
        return {};
    // A list from the network is treated like the service's pages: no file of the user's.
    if (folder.empty() && IsLocalMediaAddress(address))
        return {};
    if (ContainsText(address, "://"))
        MakeNetworkAddress(address);
    else if (StartsWith(address, "/"))
        address = FileAddress(address);
    else if (!folder.empty())
        address = FileAddress(folder + "/" + address);
    else
        return {};
    return options.Empty() ? address : WithSourceOptions(address, options);
}

// The title and attributes of an "#EXTINF:" line (without its tag).
struct EntryInfo {
    std::string_view title;
    std::string_view tvgName;
    std::string_view tvgId;
    std::string_view logo;
    std::string_view group;
    std::string_view guides;  // "url-tvg" or "x-tvg-url", on the header line
    CatchupAttributes catchup;
};

EntryInfo ReadEntryInfo(std::string_view info) {
    EntryInfo out;
    size_t pos = 0;
    // The duration, usually "-1".
    while (pos < info.size() && !IsSpace(info[pos]) && info[pos] != ',')
        ++pos;
    while (pos < info.size()) {
        while (pos < info.size() && IsSpace(info[pos]))
            ++pos;
        if (pos >= info.size())
            break;
        if (info[pos] == ',') {
            out.title = TrimView(info.substr(pos + 1));
            break;
        }
        const size_t keyStart = pos;
        while (pos < info.size() && info[pos] != '=' && info[pos] != ',' && !IsSpace(info[pos]))
            ++pos;
        if (pos >= info.size() || info[pos] != '=')
            continue;  // a word without a value
        const std::string_view key = info.substr(keyStart, pos - keyStart);
        ++pos;
        std::string_view value;
        if (pos < info.size() && (info[pos] == '"' || info[pos] == '\'')) {
            const char quote = info[pos++];
            const size_t end = info.find(quote, pos);
            value = info.substr(pos, end == std::string_view::npos ? end : end - pos);
            pos = end == std::string_view::npos ? info.size() : end + 1;
        } else {
            const size_t start = pos;
            while (pos < info.size() && info[pos] != ',' && !IsSpace(info[pos]))
                ++pos;
            value = info.substr(start, pos - start);
        }
        if (key == "tvg-name")
            out.tvgName = value;
        else if (key == "tvg-id")
            out.tvgId = value;
        else if (key == "tvg-logo")
            out.logo = value;
        else if (key == "group-title")
            out.group = value;
        else if (key == "url-tvg" || key == "x-tvg-url")
            out.guides = value;
        else if (StartsWith(key, "catchup") || key == "timeshift" || key == "tvg-rec" ||
                 key == "tvg-shift") {
            if (!HasControlCharacter(value))
                out.catchup.Take(key, Clean(value));
        }
    }
    return out;
}

// The name of an entry without a title: its address's last piece.
std::string NameFromAddress(std::string_view address) {
    address = address.substr(0, address.find_first_of("?|"));
    while (!address.empty() && address.back() == '/')
        address.remove_suffix(1);
    const size_t slash = address.rfind('/');
    return std::string(slash == std::string_view::npos ? address : address.substr(slash + 1));
}

class Reader {
  public:
    // An entry takes two lines or more: a large list is not grown piece by piece, nor beyond
    // the entries it may have.
    Reader(std::string folder, size_t lines, size_t mostEntries, Playlist& list)
        : folder_(std::move(folder)), mostEntries_(mostEntries), list_(list) {
        list_.groups.assign(1, std::string());
        list_.entries.clear();
        list_.guides.clear();
        list_.catchupDefaults = {};
        list_.entries.reserve(std::min(lines / 2 + 1, mostEntries + 1));
    }

    // False when the line shows the text is a stream, or the list has too many entries.
    bool Line(std::string_view line) {
        line = TrimView(line);
        if (line.empty())
            return true;
        if (line.front() != '#') {
            AddEntry(line);
            return list_.entries.size() <= mostEntries_;
        }
        if (StartsWithNoCase(line, "#EXT-X-"))
            return false;
        if (StartsWithNoCase(line, "#EXTINF:")) {
            info_ = ReadEntryInfo(line.substr(8));
        } else if (StartsWithNoCase(line, "#EXTGRP:")) {
            extGroup_ = TrimView(line.substr(8));
        } else if (StartsWithNoCase(line, "#EXTVLCOPT:")) {
            const std::string_view option = line.substr(11);
            const size_t equals = option.find('=');
            if (equals == std::string_view::npos)
                return true;
            const std::string_view key = TrimView(option.substr(0, equals));
            if (HasControlCharacter(TrimView(option.substr(equals + 1))))
                return true;
            const std::string value = Clean(option.substr(equals + 1));
            if (key == "http-user-agent")
                pending_.userAgent = value;
            else if (key == "http-referrer" || key == "http-referer")
                pending_.referer = value;
        }
        return true;
    }

    // The "#EXTM3U" line: its guide addresses.
    void Header(std::string_view line) {
        const EntryInfo info = ReadEntryInfo(TrimView(line).substr(7));
        for (const std::string& address : SplitText(info.guides, ",")) {
            if (HasControlCharacter(TrimView(address)))
                continue;  // as an address line holding one: dropped, not mended
            std::string guide = Clean(address);
            if (folder_.empty() && IsLocalMediaAddress(guide))
                continue;  // a list from the network reads no file of the user's
            if (!guide.empty() && list_.guides.size() < kMostGuidesPerList)
                list_.guides.push_back(std::move(guide));
        }
        list_.catchupDefaults = info.catchup;
        headerCatchup_ = CatchupOf({});
    }

  private:
    void AddEntry(std::string_view line) {
        std::string address = SourceAddress(line, folder_);
        if (!address.empty()) {
            PlaylistEntry entry;
            if (!pending_.Empty()) {
                // The address's own "|" options win over the option lines before it.
                SourceOptions options = TakeSourceOptions(address);
                if (options.userAgent.empty())
                    options.userAgent = pending_.userAgent;
                if (options.referer.empty())
                    options.referer = pending_.referer;
                address = WithSourceOptions(address, options);
            }
            entry.name = Clean(!info_.title.empty() ? info_.title : info_.tvgName);
            if (entry.name.empty())
                entry.name = Clean(NameFromAddress(line));
            entry.address = std::move(address);
            entry.logo = Clean(info_.logo);
            entry.tvgId = Clean(info_.tvgId);
            entry.tvgName = Clean(info_.tvgName);
            entry.group = GroupIndex(!info_.group.empty() ? info_.group : extGroup_);
            entry.catchup = info_.catchup.Empty() ? headerCatchup_ : CatchupOf(info_.catchup);
            list_.entries.push_back(std::move(entry));
        }
        // Everything read since the last address belonged to this one.
        pending_ = {};
        info_ = {};
        extGroup_ = {};
    }

    std::shared_ptr<const CatchupRule> CatchupOf(const CatchupAttributes& attributes) const {
        CatchupRule rule;
        if (!ResolveCatchup(attributes, list_.catchupDefaults, rule))
            return nullptr;
        return std::make_shared<const CatchupRule>(std::move(rule));
    }

    uint32_t GroupIndex(std::string_view text) {
        // Entries of a group mostly follow each other.
        if (text == lastGroupText_)
            return lastGroup_;
        std::string group = Clean(text);
        uint32_t index = 0;
        if (!group.empty()) {
            const auto [at, added] =
                groupIndex_.try_emplace(group, static_cast<uint32_t>(list_.groups.size()));
            if (added)
                list_.groups.push_back(std::move(group));
            index = at->second;
        }
        lastGroupText_ = text;
        lastGroup_ = index;
        return index;
    }

    std::string folder_;
    size_t mostEntries_;
    Playlist& list_;
    std::unordered_map<std::string, uint32_t> groupIndex_;
    std::string_view lastGroupText_;
    uint32_t lastGroup_ = 0;
    EntryInfo info_;
    std::string_view extGroup_;
    SourceOptions pending_;
    std::shared_ptr<const CatchupRule> headerCatchup_;
};

}  // namespace

PlaylistRead ReadPlaylist(std::string_view bytes, const std::filesystem::path& folder) {
    if (bytes.size() > kLargestPlaylist)
        return {PlaylistKind::TooLarge, {}};
    return ReadPlaylistBytes(std::string(bytes), folder);
}

PlaylistRead ReadPlaylistBytes(std::string bytes, const std::filesystem::path& folder) {
    return ReadPlaylistInPlace(bytes, folder);
}

PlaylistRead ReadPlaylistInPlace(std::string& bytes, const std::filesystem::path& folder) {
    PlaylistRead read;
    read.kind = ReadPlaylistInto(bytes, folder, read.list);
    if (read.kind != PlaylistKind::Channels)
        read.list = {};
    return read;
}

PlaylistKind ReadPlaylistInto(std::string& bytes, const std::filesystem::path& folder,
                              Playlist& list, size_t mostEntries) {
    if (bytes.size() > kLargestPlaylist)
        return PlaylistKind::TooLarge;
    DecodeListInPlace(bytes);
    std::string_view rest = bytes;
    // Blank lines before the header are forgiven; anything else before it is not a playlist.
    while (!rest.empty() && (IsSpace(rest.front()) || rest.front() == '\n'))
        rest.remove_prefix(1);
    if (!StartsWithNoCase(rest, "#EXTM3U"))
        return PlaylistKind::NotPlaylist;
    Reader reader(folder.empty() ? std::string() : Gbk(folder.string()),
                  static_cast<size_t>(std::count(rest.begin(), rest.end(), '\n')), mostEntries,
                  list);
    reader.Header(rest.substr(0, rest.find('\n')));
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (!reader.Line(line)) {
            const bool tooMany = list.entries.size() > mostEntries;
            list.entries.clear();
            return tooMany ? PlaylistKind::TooLarge : PlaylistKind::Stream;
        }
    }
    return PlaylistKind::Channels;
}

std::string PlaylistRefusal(PlaylistKind kind) {
    switch (kind) {
        case PlaylistKind::NotPlaylist:
            return Gbk("不是播放列表：文件的第一行不是 #EXTM3U。");
        case PlaylistKind::TooLarge:
            return Gbk("播放列表太大，无法读取。");
        case PlaylistKind::Channels:
        case PlaylistKind::Stream:
            break;
    }
    return {};
}

}  // namespace norla
