/*
 * Maps account item addresses ("xtream:<line>/<kind>/<id>[.ext]") to and from XtreamItem, reads
 * archive addresses on top of them, and ties list lines to accounts whose passwords live in the
 * protected settings store. ParseXtreamItem is the base test. ParseXtreamArchive, XtreamLineServer
 * and WithNamedXtreamItems build on it, and XtreamLineServer refuses anything it or
 * ParseXtreamArchive accepts. MoveXtreamPasswords writes a password under XtreamPasswordName and
 * XtreamLinesOf reads it back under the same name, so both must derive it from the same user and
 * host. ResolveXtreamItem finds the line again by re-reading the list file through FindXtreamLine,
 * then reads the account's kept JSON from XtreamFolder.
 */
#include "player/xtream/XtreamLines.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "player/core/AtomicFile.h"
#include "player/core/DeviceIdentity.h"
#include "player/core/SettingsStore.h"
#include "player/core/Text.h"
#include "player/net/HttpClient.h"
#include "player/sources/PlayRecord.h"
#include "player/xtream/XtreamClient.h"

namespace norla {
namespace {

using Json = nlohmann::json;

// The exact path segments that XtreamItemAddress writes and ParseXtreamItem accepts for each kind.
constexpr std::string_view kLive = "live";
constexpr std::string_view kFilm = "movie";
constexpr std::string_view kEpisode = "series";
constexpr std::string_view kKeptFile = "account.json";
// A kept file over 64 KiB is not parsed at all; ReadXtreamKept then returns the defaults.
constexpr size_t kLargestKept = 64 * 1024;
// What the guide appends to a live item for a programme of its archive (see ParseXtreamArchive).
constexpr std::string_view kArchiveRequest = "/{utc}/{duration:60}";
// An archive request longer than a day is no programme's.
constexpr int kLongestArchiveMinutes = 24 * 60;

// A whole number of at most `digits` digits; nullopt for anything else.
std::optional<int64_t> Digits(std::string_view text, size_t digits) {
    // No sign, space or dot is accepted. With at most 12 digits the value stays below 10^12, so
    // the int64_t cannot overflow. For example, "1700000000" with digits 12 gives 1700000000,
    // while "-5" or "" gives nullopt.
    if (text.empty() || text.size() > digits)
        return std::nullopt;
    int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Inverse of the kind test in ParseXtreamItem; Episode falls out of the switch to "series".
std::string_view KindText(XtreamKind kind) {
    switch (kind) {
        case XtreamKind::Live:
            return kLive;
        case XtreamKind::Film:
            return kFilm;
        case XtreamKind::Episode:
            break;
    }
    return kEpisode;
}

// The host and port of a server address ("http://h:8080/p" gives "h:8080").
std::string HostOf(std::string_view server) {
    // Without a scheme the whole text up to its first '/' is taken; with no '/' the rest is
    // returned whole.
    const size_t schemeEnd = server.find("://");
    std::string_view rest =
        schemeEnd == std::string_view::npos ? server : server.substr(schemeEnd + 3);
    return std::string(rest.substr(0, rest.find('/')));
}

}  // namespace

// The line name is written as is, spaces included. Only films and episodes get the ".<ext>" suffix
// that ParseXtreamItem needs to split them.
std::string XtreamItemAddress(const XtreamItem& item) {
    std::string address = std::string(kXtreamScheme) + item.lineName + "/" +
                          std::string(KindText(item.kind)) + "/" + item.id;
    if (item.kind != XtreamKind::Live && !item.extension.empty())
        address += "." + item.extension;
    return address;
}

std::string WithNamedXtreamItems(std::string_view sources) {
    std::string out;
    size_t start = 0;
    while (true) {
        const size_t end = sources.find('#', start);
        const std::string_view part =
            sources.substr(start, end == std::string_view::npos ? end : end - start);
        const std::optional<XtreamItem> item = ParseXtreamItem(part);
        out += item ? XtreamItemAddress(*item) : std::string(part);
        if (end == std::string_view::npos)
            return out;
        out += '#';
        start = end + 1;
    }
}

std::optional<XtreamItem> ParseXtreamItem(std::string_view address) {
    if (!StartsWith(address, kXtreamScheme) || ContainsText(address, "://"))
        return std::nullopt;
    address.remove_prefix(kXtreamScheme.size());
    // The id follows the last '/', the kind sits between the last two, and everything before is
    // the line name, which may itself contain '/'. For example, "xtream:A/B/movie/12.mkv" gives
    // line "A/B", kind movie, id "12" and extension "mkv". A kindAt of 0 would mean an empty line
    // name.
    const size_t idAt = FindLastText(address, "/");
    if (idAt == std::string_view::npos)
        return std::nullopt;
    const size_t kindAt = FindLastText(address.substr(0, idAt), "/");
    if (kindAt == std::string_view::npos || kindAt == 0)
        return std::nullopt;
    XtreamItem item;
    // The page's links carry a name's spaces as "%20", as they do a title's.
    item.lineName = ReplaceAll(address.substr(0, kindAt), "%20", " ");
    const std::string_view kind = address.substr(kindAt + 1, idAt - kindAt - 1);
    std::string_view id = address.substr(idAt + 1);
    if (kind == kLive) {
        item.kind = XtreamKind::Live;
    } else if (kind == kFilm || kind == kEpisode) {
        item.kind = kind == kFilm ? XtreamKind::Film : XtreamKind::Episode;
        // The last dot splits the extension, so "1.2.mp4" gives id "1.2" and extension "mp4"; the
        // id must still pass IsXtreamToken below.
        const size_t dot = id.rfind('.');
        if (dot == std::string_view::npos)
            return std::nullopt;
        item.extension = std::string(id.substr(dot + 1));
        id = id.substr(0, dot);
    } else {
        return std::nullopt;
    }
    item.id = std::string(id);
    if (!IsXtreamToken(item.id) ||
        (item.kind != XtreamKind::Live && !IsXtreamToken(item.extension))) {
        return std::nullopt;
    }
    return item;
}

std::optional<XtreamArchiveItem> ParseXtreamArchive(std::string_view address) {
    // The last two segments are the start and the minutes, and the rest must be a live item. For
    // example, "xtream:L/live/7/1700000000/45" gives item L/7, start 1700000000 and 45 minutes.
    // ParseXtreamItem rejects that same address, because its kind segment would be "1700000000".
    const size_t minutesAt = address.rfind('/');
    if (minutesAt == std::string_view::npos)
        return std::nullopt;
    const size_t startAt = address.substr(0, minutesAt).rfind('/');
    if (startAt == std::string_view::npos)
        return std::nullopt;
    const std::optional<int64_t> start =
        Digits(address.substr(startAt + 1, minutesAt - startAt - 1), 12);
    const std::optional<int64_t> minutes = Digits(address.substr(minutesAt + 1), 5);
    std::optional<XtreamItem> live = ParseXtreamItem(address.substr(0, startAt));
    // A start of 0 is refused. A minutes segment of up to five digits is accepted here and clamped
    // below: 0 becomes 1 and 99999 becomes 1440.
    if (!start || !minutes || *start == 0 || !live || live->kind != XtreamKind::Live)
        return std::nullopt;
    // A programme begun less than a minute ago still asks for one.
    const int whole = static_cast<int>(std::clamp<int64_t>(*minutes, 1, kLongestArchiveMinutes));
    return XtreamArchiveItem{std::move(*live), *start, whole};
}

// Days of 0 or less take kDefaultCatchupDays, and larger values are capped at kMostCatchupDays.
// The source is the suffix template that the guide appends to the live item's address.
std::shared_ptr<const CatchupRule> XtreamArchiveRule(int64_t days) {
    auto rule = std::make_shared<CatchupRule>();
    rule->mode = CatchupMode::Account;
    rule->source = std::string(kArchiveRequest);
    rule->days = static_cast<int>(days > 0 ? std::min<int64_t>(days, kMostCatchupDays)
                                           : kDefaultCatchupDays);
    return rule;
}

// Item and archive addresses share the scheme, so both are ruled out before the rest is read as a
// server address.
std::optional<TypedServer> XtreamLineServer(std::string_view lineAddress) {
    if (!StartsWith(lineAddress, kXtreamScheme) || ParseXtreamItem(lineAddress) ||
        ParseXtreamArchive(lineAddress))
        return std::nullopt;
    return ParseServerAddress(lineAddress.substr(kXtreamScheme.size()));
}

std::string XtreamPasswordName(const XtreamAccount& account) {
    return "xtream:" +
           ToLowerAscii(
               ServerWithUser({"http://" + HostOf(account.server), account.user, {}}).substr(7));
}

// Entries that are not account lines, or that have an empty name, are skipped. Later lines with a
// name already taken are ignored, even if their server differs.
std::vector<XtreamLine> XtreamLinesOf(const std::vector<ChannelCategory>& categories,
                                      const SettingsStore& store) {
    std::vector<XtreamLine> lines;
    for (const ChannelCategory& category : categories) {
        for (const ChannelEntry& entry : category.entries) {
            const std::optional<TypedServer> server = XtreamLineServer(entry.address);
            if (!server || entry.name.empty())
                continue;
            const bool known = std::any_of(lines.begin(), lines.end(), [&](const XtreamLine& line) {
                return line.name == entry.name;
            });
            if (known)
                continue;
            XtreamLine line{entry.name, server->account};
            // A password still in the line (before it was moved) serves until then.
            if (!server->hadPassword)
                line.account.password = store.ReadProtectedText(XtreamPasswordName(line.account));
            lines.push_back(std::move(line));
        }
    }
    return lines;
}

// The list file is read and parsed again on every call; nothing is cached between calls.
std::optional<XtreamLine> FindXtreamLine(const std::filesystem::path& runDirectory,
                                         const SettingsStore& store, std::string_view name) {
    const std::vector<ChannelCategory> categories =
        ParseCustomList(ReadListFile(CustomListPath(runDirectory)));
    for (XtreamLine& line : XtreamLinesOf(categories, store)) {
        if (line.name == name)
            return std::move(line);
    }
    return std::nullopt;
}

// Works line by line on the raw bytes, so other lines pass through unchanged. The account address
// runs from after the scheme to the line's end, before any "\r" or "\n".
PasswordMove MoveXtreamPasswords(const std::filesystem::path& runDirectory, SettingsStore& store) {
    PasswordMove result;
    const std::filesystem::path listFile = CustomListPath(runDirectory);
    const FileContent content = ReadFileContent(listFile);
    if (!content.whole || StartsWith(content.bytes, "\xFF\xFE") ||
        StartsWith(content.bytes, "\xFE\xFF")) {
        return result;  // missing, unreadable, or UTF-16: not rewritten by us
    }
    const bool utf8 = IsUtf8Text(content.bytes);
    std::string out;
    out.reserve(content.bytes.size());
    size_t start = 0;
    while (start < content.bytes.size()) {
        size_t end = content.bytes.find('\n', start);
        // The span includes the '\n', so each line is appended with its own break and a last line
        // without one stays without one.
        end = end == std::string::npos ? content.bytes.size() : end + 1;
        std::string line = content.bytes.substr(start, end - start);
        start = end;
        const size_t at = utf8 ? line.find(kXtreamScheme) : FindText(line, kXtreamScheme);
        if (at != std::string::npos) {
            const size_t addressAt = at + kXtreamScheme.size();
            const size_t addressEnd = line.find_first_of("\r\n", addressAt);
            const std::string_view raw =
                std::string_view(line).substr(addressAt, addressEnd - addressAt);
            const std::optional<TypedServer> server =
                ParseServerAddress(utf8 ? Gbk(raw) : std::string(raw));
            // Only lines that carry both a password and a user are rewritten. If storing fails,
            // that line keeps its password and the other lines are still handled.
            if (server && server->hadPassword && !server->account.user.empty()) {
                if (store.WriteProtectedText(XtreamPasswordName(server->account),
                                             server->account.password)) {
                    line.replace(addressAt, raw.size(), ServerWithUser(server->account));
                    ++result.moved;
                } else {
                    result.failed = true;
                }
            }
        }
        out += line;
    }
    // If the rewrite fails, passwords already written stay in the store, but moved is reported as
    // 0 because the file still holds them.
    if (result.moved > 0 && !WriteFileAtomically(listFile, out, 0644)) {
        result.failed = true;
        result.moved = 0;
    }
    return result;
}

std::filesystem::path XtreamFolder(const std::filesystem::path& runDirectory,
                                   const XtreamAccount& account) {
    // The password is left out of the digest, so the folder outlives a password change. The "\n"
    // keeps server "a" with user "bc" apart from server "ab" with user "c".
    return runDirectory / "xtream" / DigestHex(account.server + "\n" + account.user);
}

// A missing, oversized, unparsable or non-object file gives all defaults. Otherwise each member is
// checked on its own, and one of the wrong type takes its default while the others are still read.
XtreamKept ReadXtreamKept(const std::filesystem::path& folder) {
    XtreamKept kept;
    const FileContent content = ReadFileContent(folder / kKeptFile);
    if (!content.whole || content.bytes.size() > kLargestKept)
        return kept;
    const Json root = Json::parse(content.bytes, nullptr, false);
    if (!root.is_object())
        return kept;
    // A static null lets the lambda return a reference for absent members.
    const auto member = [&](const char* name) -> const Json& {
        static const Json kNull;
        const auto found = root.find(name);
        return found == root.end() ? kNull : *found;
    };
    if (member("formats").is_array()) {
        for (const Json& format : member("formats")) {
            if (format.is_string())
                kept.formats.push_back(format.get<std::string>());
        }
    }
    kept.serverOffset = member("offset").is_number_integer() ? member("offset").get<int64_t>() : 0;
    kept.browserAgent = member("browserAgent").is_boolean() && member("browserAgent").get<bool>();
    kept.timeshiftForm =
        member("timeshift").is_number_integer() ? member("timeshift").get<int>() : -1;
    // The file holds UTF-8 and the struct holds GBK; WriteXtreamKept converts back with ToUtf8.
    kept.state = member("state").is_string() ? Gbk(member("state").get<std::string>()) : "";
    kept.refreshed =
        member("refreshed").is_number_integer() ? member("refreshed").get<int64_t>() : 0;
    return kept;
}

bool WriteXtreamKept(const std::filesystem::path& folder, const XtreamKept& kept) {
    const Json root = {{"formats", kept.formats},           {"offset", kept.serverOffset},
                       {"browserAgent", kept.browserAgent}, {"timeshift", kept.timeshiftForm},
                       {"state", ToUtf8(kept.state)},       {"refreshed", kept.refreshed}};
    // The folder is made before the file, and the file is written with mode 0600.
    return EnsurePrivateFolder(folder) &&
           WriteFileAtomically(folder / kKeptFile, root.dump(), 0600);
}

// Parses the item, finds its line in the list, and reads the account's kept state. A live stream's
// format comes from the kept formats, while a film or episode uses the item's own extension.
bool ResolveXtreamItem(std::string_view address, const std::filesystem::path& runDirectory,
                       const SettingsStore& store, PlayRecord& record) {
    const std::optional<XtreamItem> item = ParseXtreamItem(address);
    if (!item)
        return false;
    const std::optional<XtreamLine> line = FindXtreamLine(runDirectory, store, item->lineName);
    if (!line)
        return false;
    const XtreamKept kept = ReadXtreamKept(XtreamFolder(runDirectory, line->account));
    std::string stream;
    switch (item->kind) {
        case XtreamKind::Live:
            stream = LiveAddress(line->account, item->id, ChooseLiveFormat(kept.formats));
            break;
        case XtreamKind::Film:
            stream = FilmAddress(line->account, item->id, item->extension);
            break;
        case XtreamKind::Episode:
            stream = EpisodeAddress(line->account, item->id, item->extension);
            break;
    }
    if (stream.empty())
        return false;
    record.address = std::move(stream);
    // When the server does not want the browser agent, record.uagent is left as it was.
    if (kept.browserAgent)
        record.uagent = std::string(kBrowserAgent);
    return true;
}

}  // namespace norla
