// Catch-up addresses from a channel's attributes, its stream address and a programme: every
// address built holds no control character and no placeholder left; the modes that extend the
// stream's address keep its scheme and host; the others read back from a playlist as the same
// entry. Input lines: mode, stream address, catch-up source, catch-up id, then the numbers
// "start stop now zone shift correction" (seconds).
#include <algorithm>
#include <charconv>
#include <regex>
#include <string>
#include <vector>

#include "player/catchup/CatchupAddress.h"
#include "player/channels/Playlist.h"
#include "tests/fuzz/FuzzSupport.h"

using norla::fuzz::Check;

namespace {

std::vector<std::string> Lines(std::string_view text, size_t count) {
    std::vector<std::string> out;
    while (out.size() + 1 < count) {
        const size_t end = text.find('\n');
        if (end == std::string_view::npos)
            break;
        out.emplace_back(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    out.emplace_back(text);
    out.resize(count);
    return out;
}

std::vector<int64_t> Numbers(std::string_view text) {
    std::vector<int64_t> out;
    while (!text.empty()) {
        int64_t value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error == std::errc())
            out.push_back(value);
        const size_t used = end == text.data() ? 1 : static_cast<size_t>(end - text.data());
        text.remove_prefix(std::min(used, text.size()));
    }
    return out;
}

// The scheme and host: up to the first "/", "?" or "#" after "://".
std::string Origin(std::string_view address) {
    const size_t scheme = address.find("://");
    if (scheme == std::string_view::npos)
        return {};
    return std::string(address.substr(0, address.find_first_of("/?#|", scheme + 3)));
}

bool HasPlaceholder(const std::string& address) {
    static const std::regex placeholder(
        R"(\{(utc|start|utcend|end|lutc|now|timestamp|Y|m|d|H|M|S|duration|offset|catchup-id)(:[^}]*)?\})");
    return std::regex_search(address, placeholder);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 3 * norla::kLongestCatchupAddress)
        return 0;
    const std::vector<std::string> lines =
        Lines(std::string_view(reinterpret_cast<const char*>(data), size), 5);
    std::vector<int64_t> numbers = Numbers(lines[4]);
    // 2026-12-16 20:00-21:00 UTC, seen at noon the day after.
    const int64_t defaults[] = {1797451200, 1797454800, 1797508800, 0, 0, 0};
    for (size_t i = numbers.size(); i < std::size(defaults); ++i)
        numbers.push_back(defaults[i]);
    norla::CatchupRule rule;
    rule.mode = norla::CatchupModeNamed(lines[0]);
    rule.source = lines[2];
    rule.days = norla::kMostCatchupDays;
    rule.shift = numbers[4] % (24 * 3600);
    rule.correction = numbers[5] % (24 * 3600);
    const norla::FixedTimeZone zone(numbers[3] % (24 * 3600));
    const norla::CatchupAddress built = norla::BuildCatchupAddress(
        rule, lines[1], {numbers[0], numbers[1], lines[3]}, numbers[2], zone);
    if (built.play == norla::CatchupPlay::Unavailable) {
        Check(built.address.empty(), "nothing to play has no address");
        return 0;
    }
    Check(!norla::fuzz::HasControl(built.address), "an address holds no control character");
    if (built.play == norla::CatchupPlay::Live) {
        Check(built.address == lines[1], "live is the stream");
        return 0;
    }
    Check(!HasPlaceholder(built.address), "no placeholder is left");
    switch (rule.mode) {
        case norla::CatchupMode::Append:
        case norla::CatchupMode::Shift:
        case norla::CatchupMode::Flussonic:
        case norla::CatchupMode::Xc:
            Check(!Origin(lines[1]).empty() && Origin(built.address) == Origin(lines[1]),
                  "the stream's scheme and host stay");
            break;
        default: {
            // The reader decodes a list's text (UTF-8 or GBK): only plain ASCII reads back as is.
            const bool ascii = std::all_of(built.address.begin(), built.address.end(), [](char c) {
                return static_cast<unsigned char>(c) < 0x80;
            });
            if (!ascii)
                break;
            const norla::PlaylistRead read =
                norla::ReadPlaylist("#EXTM3U\n#EXTINF:-1,x\n" + built.address + "\n");
            Check(read.list.entries.size() == 1 && read.list.entries[0].address == built.address,
                  "the address reads back as a list entry");
        }
    }
    return 0;
}
