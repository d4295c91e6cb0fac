#pragma once
// The archive address of a programme on a channel with catch-up. This is the one place that
// knows the providers' address forms; an Xtream account builds its archive addresses through it
// too (mode Xc on the account's live address).
//
// Times: the guide shows a programme at its guide time plus the channel's "tvg-shift"; the
// provider counts it at the shown start minus "tvg-shift" minus "catchup-correction". A start
// less than kLiveMargin ago plays the live address; the duration (1 hour when the guide names
// no end) is cut at now.
#include <cstdint>
#include <string>
#include <string_view>

#include "player/catchup/CatchupRule.h"
#include "player/catchup/CatchupTemplate.h"
#include "player/catchup/TimeZone.h"

namespace norla {

inline constexpr int64_t kLiveMargin = 5;
inline constexpr int64_t kDefaultProgrammeSeconds = 3600;
// Stream addresses and templates longer than this are no channel's.
inline constexpr size_t kLongestCatchupAddress = 4096;

struct CatchupProgramme {
    int64_t start = 0;  // as shown: guide time plus the channel's shift (Unix seconds)
    int64_t stop = 0;   // as shown; 0 when the guide names no end
    std::string catchupId;
};

enum class CatchupPlay {
    Archive,      // `address` plays the programme from the archive
    Live,         // it has only just begun: `address` is the live stream
    Unavailable,  // no archive holds it, or the list's forms do not fit this stream
};

struct CatchupAddress {
    CatchupPlay play = CatchupPlay::Unavailable;
    std::string address;  // with the stream's "|User-Agent=…&Referer=…" options
    CatchupTimes times;   // as the provider counts them
};

// `stream` is one source of the channel: the address its catch-up attributes came with, with
// its "|" options when it has them. `now` in Unix seconds; `zone` is the provider's.
CatchupAddress BuildCatchupAddress(const CatchupRule& rule, std::string_view stream,
                                   const CatchupProgramme& programme, int64_t now,
                                   const TimeZone& zone);

// True when the programme began at least kLiveMargin ago and not before the archive's depth:
// the guide marks it as one that plays back.
bool InCatchupWindow(const CatchupRule& rule, int64_t shownStart, int64_t now);

// How far back the archive reaches, in seconds (0 without catch-up).
int64_t CatchupDepth(const CatchupRule& rule);

}  // namespace norla
