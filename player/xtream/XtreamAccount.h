#pragma once
// An Xtream Codes account (a server, a user name and a password) and the addresses made from it.
// Every address stays on the account's server: the parts taken from answers (ids, extensions)
// must be plain tokens, or no address is made. User and password are percent-encoded in every
// address and never reach the log (RedactAccount).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace norla {

struct XtreamAccount {
    std::string server;  // "http(s)://host[:port][/path]", no userinfo, no trailing "/"
    std::string user;
    std::string password;
};

// A server address as a user types it: "host:8080", "http://user:pass@host:8080/", or the
// account's M3U export "http://host/get.php?username=U&password=P&type=m3u_plus". User and
// password come from the userinfo or that query (percent-decoded). nullopt for anything that is
// no http(s) server (another scheme, spaces or control characters, a bad port).
struct TypedServer {
    XtreamAccount account;
    bool hadPassword = false;  // the text carried a password (to be moved out of it)
};
std::optional<TypedServer> ParseServerAddress(std::string_view typed);

// "http://user@host:8080": the server with the user name but never the password.
std::string ServerWithUser(const XtreamAccount& account);

// `text` with the account's user and password (as typed and percent-encoded) written as "***".
std::string RedactAccount(std::string_view text, const XtreamAccount& account);

// Ids and extensions taken from answers: letters, digits, '_' and '-' (extensions: letters and
// digits), short. Anything else makes no address.
bool IsXtreamToken(std::string_view id);

enum class LiveFormat { Hls, Ts };
// "m3u8" when the account allows it (or names no formats), else "ts" when allowed, else "m3u8".
LiveFormat ChooseLiveFormat(const std::vector<std::string>& allowedFormats);

// "{server}/player_api.php?username=U&password=P[&action=A][&name=value]"; `extra` is appended
// as it stands ("&vod_id=5"), so callers build it from tokens only.
std::string ApiAddress(const XtreamAccount& account, std::string_view action = {},
                       std::string_view extra = {});
// The stream addresses; empty when an id or extension is no token.
std::string LiveAddress(const XtreamAccount& account, std::string_view streamId, LiveFormat format);
std::string FilmAddress(const XtreamAccount& account, std::string_view streamId,
                        std::string_view extension);
std::string EpisodeAddress(const XtreamAccount& account, std::string_view episodeId,
                           std::string_view extension);
std::string GuideAddress(const XtreamAccount& account);

enum class TimeshiftForm {
    Rest,  // {server}/timeshift/U/P/{minutes}/{YYYY-MM-DD:HH-MM}/{id}.ts
    Php,  // {server}/streaming/timeshift.php?username=U&password=P&stream=…&start=…&duration=…
};
// The archive of a live stream from `startUtc` (Unix seconds) for `minutes`; the start is
// written in the server's time zone, `serverOffset` seconds east of UTC.
std::string TimeshiftAddress(const XtreamAccount& account, std::string_view streamId,
                             int64_t startUtc, int64_t serverOffset, int minutes,
                             TimeshiftForm form);

// "YYYY-MM-DD:HH-MM" of a Unix time moved by `offset` seconds.
std::string ServerClockText(int64_t unixTime, int64_t offset);

}  // namespace norla
