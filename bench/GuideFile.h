#pragma once
// A large XMLTV guide for the guide benchmarks: `channels` channels of hour-long programmes for
// `days` days from a day before `now`, each with a description, padded to about `bytes` bytes.
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

namespace bench {

inline std::string GuideTimeText(int64_t at) {
    const auto shifted = static_cast<std::time_t>(at + 8 * 3600);
    std::tm t{};
    gmtime_r(&shifted, &t);
    char text[96];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d +0800", t.tm_year + 1900,
                  t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

inline std::string GuideText(int channels, int days, size_t bytes, int64_t now) {
    const int64_t first = now / 3600 * 3600 - 24 * 3600;
    const size_t programmes = static_cast<size_t>(channels) * static_cast<size_t>(days) * 24;
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv>\n";
    for (int c = 0; c < channels; ++c) {
        out += "<channel id=\"ch" + std::to_string(c) + ".tv\"><display-name lang=\"zh\">频道" +
               std::to_string(c) + "</display-name><icon src=\"http://127.0.0.1:9/logo/" +
               std::to_string(c) + ".png\"/></channel>\n";
    }
    // One programme without its description, to size the padding.
    const size_t bare = 190;
    const size_t pad =
        bytes > out.size() + programmes * bare ? (bytes - out.size()) / programmes - bare : 0;
    std::string desc;
    while (desc.size() < pad)
        desc += "今天的节目介绍。";
    desc.resize(pad - pad % 3);
    out.reserve(bytes + bytes / 16);
    for (int c = 0; c < channels; ++c) {
        const std::string channel = "ch" + std::to_string(c) + ".tv";
        for (int64_t hour = 0; hour < int64_t{days} * 24; ++hour) {
            const int64_t start = first + hour * 3600;
            out += "<programme start=\"" + GuideTimeText(start) + "\" stop=\"" +
                   GuideTimeText(start + 3600) + "\" channel=\"" + channel +
                   "\">\n  <title lang=\"zh\">节目 " + std::to_string(c) + "-" +
                   std::to_string(hour) + "</title>\n  <desc lang=\"zh\">" + desc +
                   "</desc>\n</programme>\n";
        }
    }
    return out + "</tv>\n";
}

}  // namespace bench
