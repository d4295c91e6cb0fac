/*
 * Derives the whole playlist from the clock. The first media sequence is now divided by the
 * segment length, and each listed sequence plays segment number sequence modulo count.
 */
#include "tools/demo-service/LivePlaylist.h"

#include <cstdio>

namespace norla::demo {

std::string LivePlaylist(const LiveWindow& window, int64_t nowSeconds,
                         std::string_view segmentPrefix) {
    // Zero or negative settings are raised to 1, so the divisions below never divide by zero.
    const int64_t count = window.segmentCount > 0 ? window.segmentCount : 1;
    const int64_t length = window.segmentSeconds > 0 ? window.segmentSeconds : 1;
    const int64_t first = nowSeconds / length;
    std::string text = "#EXTM3U\n#EXT-X-VERSION:3\n";
    text += "#EXT-X-TARGETDURATION:" + std::to_string(length) + "\n";
    text += "#EXT-X-MEDIA-SEQUENCE:" + std::to_string(first) + "\n";
    // Each wrap of the clip before the first listed segment counts as one discontinuity.
    text += "#EXT-X-DISCONTINUITY-SEQUENCE:" + std::to_string(first / count) + "\n";
    for (int i = 0; i < window.windowSize; ++i) {
        const int64_t sequence = first + i;
        // With count 10, length 2 and now 36, the first sequence is 18. The playlist lists seg008
        // and seg009, a discontinuity, then seg000 to seg002, with discontinuity sequence 1.
        const int64_t index = sequence % count;
        if (i > 0 && index == 0)
            text += "#EXT-X-DISCONTINUITY\n";
        char name[32];
        std::snprintf(name, sizeof name, "seg%03lld.ts", static_cast<long long>(index));
        text += "#EXTINF:" + std::to_string(length) + ".000,\n";
        text += std::string(segmentPrefix) + name + "\n";
    }
    return text;
}

}  // namespace norla::demo
