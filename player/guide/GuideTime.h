#pragma once
// Guide times: "YYYYMMDDhhmmss" (seconds optional), then an optional "+hhmm"/"-hhmm" offset; no
// offset means UTC. The result never depends on the machine's time zone.
#include <cstdint>
#include <optional>
#include <string_view>

namespace norla {

// Seconds since the epoch, or nullopt for a text that is no such time.
std::optional<int64_t> ParseGuideTime(std::string_view text);

}  // namespace norla
