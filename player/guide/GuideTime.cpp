/*
 * Turns a guide time text into seconds since the epoch by arithmetic alone: Digits reads the
 * fixed-width fields, their ranges are checked, DaysFromCivil counts the days, and the written
 * offset is taken off.
 */
#include "player/guide/GuideTime.h"

namespace norla {
namespace {

// Reads exactly `count` decimal digits from `at`; false when the text is too short or one of them
// is not a digit.
bool Digits(std::string_view text, size_t at, size_t count, int& value) {
    if (at + count > text.size())
        return false;
    value = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

// Days from 1970-01-01 to a civil date (proleptic Gregorian), without the C library's zone.
int64_t DaysFromCivil(int64_t year, int month, int day) {
    // Counting the year from March puts the leap day last. Worked for the epoch day: year 1969,
    // era 4, yoe 369, doy 306, doe 135080, and 4·146097 + 135080 − 719468 = 0.
    year -= month <= 2 ? 1 : 0;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yoe = year - era * 400;
    const int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

}  // namespace

std::optional<int64_t> ParseGuideTime(std::string_view text) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!Digits(text, 0, 4, year) || !Digits(text, 4, 2, month) || !Digits(text, 6, 2, day) ||
        !Digits(text, 8, 2, hour) || !Digits(text, 10, 2, minute)) {
        return std::nullopt;
    }
    size_t pos = 12;
    // Seconds are optional: without two more digits the offset search starts right after the
    // minutes.
    if (Digits(text, 12, 2, second))
        pos = 14;
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    int64_t offset = 0;
    while (pos < text.size() && text[pos] == ' ')
        ++pos;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        int offHours = 0, offMinutes = 0;
        if (!Digits(text, pos + 1, 2, offHours) || !Digits(text, pos + 3, 2, offMinutes) ||
            offHours > 14 || offMinutes > 59) {
            return std::nullopt;
        }
        offset = (offHours * 60 + offMinutes) * 60;
        if (text[pos] == '-')
            offset = -offset;
    }
    const int64_t days = DaysFromCivil(year, month, day);
    // The offset is local time minus UTC, so it is subtracted: "+0130" takes 5400 seconds off.
    return days * 86400 + hour * 3600 + minute * 60 + second - offset;
}

}  // namespace norla
