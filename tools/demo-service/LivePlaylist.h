#pragma once
// A live HLS playlist over a fixed, looping set of segments: the window slides with wall-clock
// time, so a player sees a live stream although nothing is being encoded.
#include <cstdint>
#include <string>
#include <string_view>

namespace norla::demo {

struct LiveWindow {
    int segmentCount = 10;  // segments of the clip, named seg000.ts …
    int segmentSeconds = 2;
    int windowSize = 5;  // segments listed at once
};

// The playlist at `nowSeconds` (seconds since 1970). Segment addresses are `segmentPrefix` +
// "segNNN.ts". Media sequence numbers grow with time; a discontinuity marks each wrap of the
// clip; there is never an end tag.
std::string LivePlaylist(const LiveWindow& window, int64_t nowSeconds,
                         std::string_view segmentPrefix);

}  // namespace norla::demo
