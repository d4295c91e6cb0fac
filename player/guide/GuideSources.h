#pragma once
// Where guides come from and where their copies are kept: a playlist's "url-tvg"/"x-tvg-url"
// addresses and list lines "name,epg:<address>", each an http(s) address, an absolute path or a
// file:// address. Copies of remote guides live in the run directory ("guides/<MD5 of the
// address>"), are read at once at the next start and fetched anew when older than 12 hours.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "player/guide/Guide.h"

namespace norla {

inline constexpr std::chrono::hours kGuideCopyAge{12};
// A guide download ends by this; tens of megabytes take a while on a slow line.
inline constexpr std::chrono::seconds kGuideDeadline{120};

struct GuidePlace {
    std::string address;  // GBK
    bool remote = false;
    std::filesystem::path file;  // the local file, or the kept copy
};
// `address` without a guide line's "epg:" prefix; nullopt when it names no guide.
std::optional<GuidePlace> GuidePlaceOf(std::string_view address,
                                       const std::filesystem::path& runDirectory);

std::filesystem::path GuideCopyPath(const std::filesystem::path& runDirectory,
                                    std::string_view address);

// True when the copy is missing or older than kGuideCopyAge at `now`.
bool GuideCopyStale(const std::filesystem::path& copy, std::filesystem::file_time_type now);

enum class GuideFetch { Replaced, Unchanged, Refused, Failed };

// Fetches a remote guide and keeps it when it is a guide, as sent (packed or not), written as it
// comes and compared with the kept one by digest: memory stays small whatever the guide's size.
// An unchanged copy is marked fresh. Blocking: run it on a worker. A stop requested before the
// copy takes its name keeps the old one.
GuideFetch FetchGuideCopy(const std::string& address, const std::filesystem::path& runDirectory,
                          std::stop_token stop);

// The file names of the kept copies of these remote playlists and guides (local ones have none),
// for PruneKeptCopies.
std::vector<std::string> KeptCopyNames(const std::vector<std::string>& playlists,
                                       const std::vector<std::string>& guides,
                                       const std::filesystem::path& runDirectory);

// Reads the guides of `addresses` in order for `channels`; a channel takes the first guide that
// has its programmes. Faults go to the diagnostics log.
Guide LoadGuides(const std::vector<std::string>& addresses,
                 const std::filesystem::path& runDirectory,
                 const std::vector<GuideChannel>& channels, int64_t now, int64_t pastSeconds = 0);

}  // namespace norla
