#pragma once
// Xtream Codes accounts named in the user's list: a line "name,xtream:<server address>". A
// password typed into the line moves into the protected settings store, under the account's user
// and host, and the line keeps the user name only. What the account offers is shown and kept as
// item addresses "xtream:<line name>/<live|movie|series>/<id>", which become stream addresses with
// the credentials only when the engine opens them (ResolveXtreamItem).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "player/catchup/CatchupRule.h"
#include "player/channels/CustomList.h"
#include "player/sources/SourceList.h"
#include "player/xtream/XtreamAccount.h"

namespace norla {

class SettingsStore;
struct PlayRecord;

inline constexpr std::string_view kXtreamScheme = kAccountItemScheme;

enum class XtreamKind { Live, Film, Episode };

struct XtreamItem {
    std::string lineName;
    XtreamKind kind = XtreamKind::Live;
    std::string id;
    std::string extension;  // films and episodes: "mp4", "mkv"…; empty for live
};

// "xtream:<line name>/live/<id>", "xtream:<line name>/movie/<id>.<ext>",
// "xtream:<line name>/series/<id>.<ext>".
std::string XtreamItemAddress(const XtreamItem& item);
// nullopt for anything else, a line's server address included. A "%20" in the line name (as the
// channel page's links write a space) reads as a space.
std::optional<XtreamItem> ParseXtreamItem(std::string_view address);
// A source list ("a#b#…") with each account item written as XtreamItemAddress writes it: a page
// link's "%20" in a line name becomes the name's space again, so that what is kept (the last
// channel, the history, favorites) names the line as the list does. Other sources stay as given.
std::string WithNamedXtreamItems(std::string_view sources);

// A programme of a live item's archive: "<live item address>/<start Unix seconds>/<minutes>". The
// guide builds it from the channel's catch-up rule (XtreamArchiveRule); the account's timeshift
// address is found only when it plays (ResolveXtreamArchive).
struct XtreamArchiveItem {
    XtreamItem live;
    int64_t start = 0;
    int minutes = 0;
};
std::optional<XtreamArchiveItem> ParseXtreamArchive(std::string_view address);
// The catch-up rule of a live channel whose account keeps `days` days of it ("tv_archive_duration";
// 0 when the list names none).
std::shared_ptr<const CatchupRule> XtreamArchiveRule(int64_t days);

// The account of a list line's address ("xtream:http://user@host:8080"); nullopt when the
// address names no server.
std::optional<TypedServer> XtreamLineServer(std::string_view lineAddress);

// The protected setting that holds the password of the account's user on its host.
std::string XtreamPasswordName(const XtreamAccount& account);

struct XtreamLine {
    std::string name;
    XtreamAccount account;  // with the stored password
};

// The accounts of a parsed list, in order; the first line of a name wins.
std::vector<XtreamLine> XtreamLinesOf(const std::vector<ChannelCategory>& categories,
                                      const SettingsStore& store);
// The account of that line name in the list file.
std::optional<XtreamLine> FindXtreamLine(const std::filesystem::path& runDirectory,
                                         const SettingsStore& store, std::string_view name);

struct PasswordMove {
    int moved = 0;        // lines rewritten without their password
    bool failed = false;  // a password could not be stored or the list not written
};
// Moves the passwords typed into the list's account lines into the store and rewrites those
// lines without them. The file keeps its encoding and line breaks.
PasswordMove MoveXtreamPasswords(const std::filesystem::path& runDirectory, SettingsStore& store);

// What is kept of an account in the run directory between starts.
struct XtreamKept {
    std::vector<std::string> formats;
    int64_t serverOffset = 0;
    bool browserAgent = false;
    int timeshiftForm = -1;  // a TimeshiftForm once known, else -1
    std::string state;       // the manager's text of the last login (GBK)
    int64_t refreshed = 0;   // Unix seconds of the last login
};
std::filesystem::path XtreamFolder(const std::filesystem::path& runDirectory,
                                   const XtreamAccount& account);
XtreamKept ReadXtreamKept(const std::filesystem::path& folder);
bool WriteXtreamKept(const std::filesystem::path& folder, const XtreamKept& kept);

// Turns an item address into what the engine opens: the stream address with the credentials,
// and the browser's user agent when the server wants it. False (record untouched) when the item
// names no account of the list or no stream.
bool ResolveXtreamItem(std::string_view address, const std::filesystem::path& runDirectory,
                       const SettingsStore& store, PlayRecord& record);

}  // namespace norla
