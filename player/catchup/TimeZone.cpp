/*
 * Turns UTC seconds since the epoch into calendar and clock fields. UtcCivil clamps the instant
 * and does the arithmetic with std::chrono calendar types. SystemTimeZone asks localtime_r and
 * falls back to UtcCivil when that fails. FixedTimeZone adds its offset and then reads the result
 * as UTC.
 */
#include "player/catchup/TimeZone.h"

#include <algorithm>
#include <chrono>
#include <ctime>

namespace norla {

namespace {

// About 5 000 years either way: the calendar arithmetic stays well inside its integers.
constexpr int64_t kFarthestSecond = int64_t{160} << 30;

}  // namespace

CivilTime UtcCivil(int64_t utc) {
    using namespace std::chrono;
    const sys_seconds at{seconds(std::clamp(utc, -kFarthestSecond, kFarthestSecond))};
    // floor, not truncation, keeps times before 1970 right: -1 gives 1969-12-31, and 23:59:59 as
    // the time of day.
    const sys_days day = floor<days>(at);
    const year_month_day date(day);
    const hh_mm_ss clock(at - day);
    return {static_cast<int>(date.year()),
            static_cast<int>(static_cast<unsigned>(date.month())),
            static_cast<int>(static_cast<unsigned>(date.day())),
            static_cast<int>(clock.hours().count()),
            static_cast<int>(clock.minutes().count()),
            static_cast<int>(clock.seconds().count())};
}

CivilTime SystemTimeZone::Local(int64_t utc) const {
    const auto seconds = static_cast<std::time_t>(utc);
    std::tm local{};
    if (localtime_r(&seconds, &local) == nullptr)
        return UtcCivil(utc);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
            local.tm_hour,        local.tm_min,     local.tm_sec};
}

CivilTime FixedTimeZone::Local(int64_t utc) const {
    // The shifted instant is read as UTC, so an offset of 28800 turns utc 0 into 1970-01-01
    // 08:00:00.
    return UtcCivil(utc + offset_);
}

}  // namespace norla
