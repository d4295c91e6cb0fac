#pragma once
// The diagnostics log: when NORLA_LOG names a file, one UTF-8 line per event is appended,
// "<category>: <text>"; NORLA_LOG=- (or the player's --verbose) writes them to standard error.
// Categories: status, play, engine, state, http. Callers pass texts in code page 936; secrets
// never reach this log (use RedactSecret for values that may hold one).
#include <string>
#include <string_view>

namespace norla {

inline constexpr std::string_view kLogToStandardError = "-";

void LogEvent(std::string_view category, std::string_view gbkText);
// Whether lines are written at all: work done only for the log can be skipped otherwise.
bool LogEnabled();
// `text` with the credentials that addresses carry written as "***": userinfo, "username=" and
// "password=" query values, and the user and password segments of Xtream Codes stream paths
// ("/live/U/P/1.ts", "/movie/…", "/series/…", "/timeshift/U/P/…"). LogEvent applies it to every
// line, since engines and workers log the addresses they open.
std::string HideAddressCredentials(std::string_view text);
// "***" for a non-empty secret, empty for an empty one.
std::string RedactSecret(std::string_view secret);

}  // namespace norla
