#pragma once
// The placeholders of catch-up address templates, as providers write them:
//   {utc} {start} ${start}             the start, Unix seconds
//   {utcend} {end} ${end}              start + duration
//   {lutc} {now} ${now} {timestamp} ${timestamp}   now
//   {Y} {m} {d} {H} {M} {S}            the start's local year, month, day, hour, minute, second
//   {duration} {duration:X}            the duration in seconds, or divided by X
//   {offset:X}                         (now - start) / X ({offset} divides by 1)
//   {catchup-id}                       the programme's "catchup-id" from the guide
// A time takes a format argument whose letters Y m d H M S become its local fields and whose
// other characters stay: {utc:Y-m-d H:M} -> "2026-12-16 20:00". A "$" before any of them is
// part of it. Other brace texts stay as they are.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "player/catchup/TimeZone.h"

namespace norla {

struct CatchupTimes {
    int64_t start = 0;     // Unix seconds, as the provider counts them
    int64_t duration = 0;  // seconds
    int64_t now = 0;
};

// The template with its placeholders filled; nullopt when a placeholder is malformed (a divider
// that is no positive number, a format argument on a field) or names a catch-up id the
// programme lacks. The id is percent-encoded where it would split or break an address.
std::optional<std::string> FillCatchupTemplate(std::string_view pattern, const CatchupTimes& times,
                                               std::string_view catchupId, const TimeZone& zone);

}  // namespace norla
