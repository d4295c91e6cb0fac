#pragma once
// A channel's catch-up (playing programmes that already aired from the provider's archive) as
// M3U playlists name it: the attributes "catchup" (else "catchup-type"), "catchup-source",
// "catchup-days" (also "timeshift", "tvg-rec"), "catchup-correction" and "tvg-shift", on an entry
// or on the "#EXTM3U" line as defaults for every entry.
#include <cstdint>
#include <string>
#include <string_view>

namespace norla {

enum class CatchupMode : uint8_t {
    None,
    Default,    // "catchup-source" is the whole archive address
    Append,     // the stream address, then "catchup-source"
    Shift,      // the stream address with "utc" and "lutc" in its query ("shift", "timeshift")
    Flussonic,  // the Flussonic server's archive forms ("flussonic", "-hls", "-ts", "fs")
    Xc,         // an Xtream Codes server's timeshift address
    Vod,        // "catchup-source", by default the programme's own "catchup-id"
    // An account's archive (no playlist names it): the channel's item address, then
    // "catchup-source"; the account turns that request into its server's address when it plays.
    Account,
};

// Archive depth when the list names a mode but no days; and the most days believed.
inline constexpr int kDefaultCatchupDays = 5;
inline constexpr int kMostCatchupDays = 31;
// "catchup-correction" and "tvg-shift" beyond this many hours either way are ignored.
inline constexpr double kLargestShiftHours = 24;

// The attribute texts of an entry or of the header, as written; empty when absent.
struct CatchupAttributes {
    std::string mode;
    std::string source;
    std::string days;       // "catchup-days"
    std::string otherDays;  // "timeshift", else "tvg-rec"
    std::string correction;
    std::string shift;

    bool Empty() const;
    // Keeps `value` when `key` is one of the attributes (the first of "catchup" and
    // "catchup-type" wins); false for any other key.
    bool Take(std::string_view key, std::string_view value);
};

struct CatchupRule {
    CatchupMode mode = CatchupMode::None;
    std::string source;      // "catchup-source"; for Vod "{catchup-id}" when none
    int days = 0;            // archive depth
    int64_t correction = 0;  // "catchup-correction", seconds
    int64_t shift = 0;       // "tvg-shift", seconds: guide times move by this

    bool operator==(const CatchupRule&) const = default;
};

// The mode a "catchup" value names; None for an unknown one.
CatchupMode CatchupModeNamed(std::string_view text);

// What an entry's attributes name, the header's filling what the entry leaves out. Without a
// mode of either, "timeshift" or "tvg-rec" days name the shift mode. False when neither names a
// catch-up mode nor a guide shift: the entry has nothing of this.
bool ResolveCatchup(const CatchupAttributes& entry, const CatchupAttributes& header,
                    CatchupRule& out);

}  // namespace norla
