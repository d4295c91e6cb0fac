#include "player/playback/ReconnectBackoff.h"

#include <algorithm>

namespace norla {

void ReconnectBackoff::Dropped(int64_t now) {
    if (roundStart_ && now - *roundStart_ <= kReconnectWindowMs)
        return;
    roundStart_ = now;
    attempts_ = 0;
}

std::optional<int64_t> ReconnectBackoff::NextAttempt(int64_t now) {
    if (!roundStart_)
        return std::nullopt;
    const int64_t end = *roundStart_ + kReconnectWindowMs;
    if (now >= end)
        return std::nullopt;
    int64_t wait = 0;
    if (attempts_ > 0) {
        // Doubles from the first wait; the shift stays small, the longest wait caps it.
        const int doublings = std::min(attempts_ - 1, 8);
        wait = std::min(kReconnectFirstWaitMs << doublings, kReconnectLongestWaitMs);
    }
    ++attempts_;
    return std::min(wait, end - now);
}

}  // namespace norla
