/*
 * Expands the placeholders of a catch-up address template. FillCatchupTemplate walks the pattern
 * from one brace pair to the next and passes each name and optional argument to Fill. Fill writes
 * the value or answers Unknown, which leaves the text as written, or Broken, which fails the whole
 * template. Time fields come from the zone's civil view of an instant, letter by letter, through
 * Field and Formatted.
 */
#include "player/catchup/CatchupTemplate.h"

#include <charconv>
#include <cstdio>

namespace norla {
namespace {

// A divider beyond this is no real unit; it also keeps the division well defined.
constexpr int64_t kLargestDivider = int64_t{1} << 40;

std::string Digits(int value, int width) {
    char text[16];
    // Zero-pads to `width`: year 2026 at width 4 gives "2026", and month 3 at width 2 gives "03".
    std::snprintf(text, sizeof text, "%0*d", width, value);
    return text;
}

// One field of a civil time by its letter; empty for another letter.
std::string Field(const CivilTime& time, char letter) {
    switch (letter) {
        case 'Y':
            return Digits(time.year, 4);
        case 'm':
            return Digits(time.month, 2);
        case 'd':
            return Digits(time.day, 2);
        case 'H':
            return Digits(time.hour, 2);
        case 'M':
            return Digits(time.minute, 2);
        case 'S':
            return Digits(time.second, 2);
        default:
            return {};
    }
}

std::string Formatted(int64_t at, std::string_view format, const TimeZone& zone) {
    const CivilTime time = zone.Local(at);
    std::string out;
    // Every field letter in the format is replaced and every other character kept. Example: "Y-m-d
    // H:M" at 2026-12-16 20:00 local gives "2026-12-16 20:00".
    for (const char c : format) {
        const std::string field = Field(time, c);
        if (field.empty())
            out += c;
        else
            out += field;
    }
    return out;
}

std::optional<int64_t> Divider(std::string_view text) {
    int64_t divider = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), divider);
    // Only a whole number from 1 up to 2^40 is accepted. "60" passes, while "0", "-1", "1.5" and
    // "" give nullopt.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || divider <= 0 ||
        divider > kLargestDivider) {
        return std::nullopt;
    }
    return divider;
}

// Bytes that would end, split or break an address text: controls, blanks, quotes, "#" (sources,
// fragments), "$" (labels), "|" (options), and what no address holds unencoded.
bool NeedsEncoding(unsigned char c) {
    return c <= 0x20 || c >= 0x7F || c == '"' || c == '\'' || c == '#' || c == '$' || c == '|' ||
           c == '<' || c == '>' || c == '\\' || c == '^' || c == '`' || c == '{' || c == '}';
}

std::string EncodedId(std::string_view id) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : id) {
        const auto byte = static_cast<unsigned char>(c);
        if (NeedsEncoding(byte)) {
            out += '%';
            // High nibble, then low nibble. A space (0x20) becomes "%20".
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        } else {
            out += c;
        }
    }
    return out;
}

enum class Filled { Done, Unknown, Broken };

// The value of placeholder `name` with its argument (`hasArgument` tells an empty one apart).
Filled Fill(std::string_view name, std::string_view argument, bool hasArgument,
            const CatchupTimes& times, std::string_view catchupId, const TimeZone& zone,
            std::string& out) {
    // A format that is empty or opens a brace could leave a placeholder behind.
    const auto time = [&](int64_t at) {
        // "{utc:}" is Broken. Without an argument the instant is written as decimal Unix seconds.
        if (hasArgument && (argument.empty() || argument.find('{') != std::string_view::npos))
            return Filled::Broken;
        out += hasArgument ? Formatted(at, argument, zone) : std::to_string(at);
        return Filled::Done;
    };
    if (name == "utc" || name == "start")
        return time(times.start);
    if (name == "utcend" || name == "end")
        return time(times.start + times.duration);
    if (name == "lutc" || name == "now" || name == "timestamp")
        return time(times.now);
    if (name == "duration" || name == "offset") {
        // Integer division truncates. Example: duration 3600 with {duration:60} gives "60", and
        // now - start = 7200 with {offset} gives "7200".
        const std::optional<int64_t> divider = hasArgument ? Divider(argument) : 1;
        if (!divider)
            return Filled::Broken;
        const int64_t value = name == "duration" ? times.duration : times.now - times.start;
        out += std::to_string(value / *divider);
        return Filled::Done;
    }
    if (name == "catchup-id") {
        // Either case fails the whole template rather than leaving an empty piece in the address.
        if (hasArgument || catchupId.empty())
            return Filled::Broken;
        out += EncodedId(catchupId);
        return Filled::Done;
    }
    // A single letter is a field of the start's local time. A letter that is no field, such as
    // {x}, stays as written, and a field with an argument is Broken.
    if (name.size() == 1) {
        const std::string field = Field(zone.Local(times.start), name.front());
        if (field.empty())
            return Filled::Unknown;
        if (hasArgument)
            return Filled::Broken;
        out += field;
        return Filled::Done;
    }
    return Filled::Unknown;
}

}  // namespace

std::optional<std::string> FillCatchupTemplate(std::string_view pattern, const CatchupTimes& times,
                                               std::string_view catchupId, const TimeZone& zone) {
    std::string out;
    out.reserve(pattern.size() + 32);
    size_t pos = 0;
    while (pos < pattern.size()) {
        const size_t open = pattern.find('{', pos);
        // The closing brace is searched for only after an opening one. Without a pair, the rest is
        // copied verbatim.
        const size_t close = open == std::string_view::npos ? open : pattern.find('}', open);
        if (close == std::string_view::npos) {
            out.append(pattern.substr(pos));
            break;
        }
        // `inside` may itself hold a brace. Example: in "{a{utc}" the name "a{utc" is Unknown, so
        // only "{a" is copied, and the scan resumes at "{utc}", which is then filled.
        const std::string_view inside = pattern.substr(open + 1, close - open - 1);
        const size_t colon = inside.find(':');
        const std::string_view name = inside.substr(0, colon);
        const bool hasArgument = colon != std::string_view::npos;
        const std::string_view argument = hasArgument ? inside.substr(colon + 1) : "";
        // "${start}" is "{start}": the "$" goes with it.
        const size_t before = open > pos && pattern[open - 1] == '$' ? open - 1 : open;
        std::string value;
        switch (Fill(name, argument, hasArgument, times, catchupId, zone, value)) {
            case Filled::Broken:
                return std::nullopt;
            case Filled::Unknown:
                out.append(pattern.substr(pos, open + 1 - pos));
                pos = open + 1;  // a brace inside it may open a real one
                continue;
            case Filled::Done:
                break;
        }
        // The text before the placeholder, without a "$" taken with it.
        out.append(pattern.substr(pos, before - pos));
        out += value;
        pos = close + 1;
    }
    return out;
}

}  // namespace norla
