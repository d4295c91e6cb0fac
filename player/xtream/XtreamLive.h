#pragma once
// An account's lists kept in the run directory and its live channels on the local page. A worker
// logs in and fetches the lists into the account's folder (RefreshXtreamAccount); the page is
// built from those copies at once, offline too (ExpandXtreamAccounts).
#include <cstdint>
#include <filesystem>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "player/channels/CustomList.h"
#include "player/xtream/XtreamAccount.h"
#include "player/xtream/XtreamReplies.h"

namespace norla {

class SettingsStore;
struct PlayRecord;

// The kept copy of one of the big lists (by its API action).
std::filesystem::path XtreamListCopy(const std::filesystem::path& runDirectory,
                                     const XtreamAccount& account, std::string_view action);

struct XtreamRefresh {
    XtreamLogin login;
    bool replaced = false;  // a list copy changed
};
// Logs in, keeps the account's state and fetches its lists; a list whose answer is no list keeps
// its old copy. Blocking: run it on a worker.
XtreamRefresh RefreshXtreamAccount(const std::filesystem::path& runDirectory,
                                   const XtreamAccount& account, int64_t now,
                                   std::stop_token stop = {});

// Replaces the account lines of a parsed list with their live channels from the kept copies:
// one category per live category, "<line name> · <category>", after the category that held the
// line; a category left empty by its account lines goes. Channels are item addresses. Unless the
// list names a guide of its own ("epg:" lines), each account's xmltv.php goes into `guides`.
void ExpandXtreamAccounts(std::vector<ChannelCategory>& categories,
                          const std::filesystem::path& runDirectory, const SettingsStore& store,
                          std::vector<std::string>* guides);

// The archive of a live item from `startUtc` for `minutes`, through the account's timeshift
// address in the form the server answers (probed once, then kept). Blocking: run it on a worker.
// False when the item names no account or the server keeps no such archive.
bool ResolveXtreamArchive(std::string_view itemAddress, int64_t startUtc, int minutes,
                          const std::filesystem::path& runDirectory, const SettingsStore& store,
                          PlayRecord& record, std::stop_token stop = {});

}  // namespace norla
