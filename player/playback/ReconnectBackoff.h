#pragma once
// When a live stream that dropped is opened again: at once, then after 1, 2, 4 and 8 s (8 s from
// then on), for 30 s from the drop. The last wait is cut short so that one attempt falls at the
// end of the 30 s; after that the round is spent.
#include <cstdint>
#include <optional>

namespace norla {

inline constexpr int64_t kReconnectWindowMs = 30000;
inline constexpr int64_t kReconnectFirstWaitMs = 1000;
inline constexpr int64_t kReconnectLongestWaitMs = 8000;

class ReconnectBackoff {
  public:
    // The stream dropped at `now` (milliseconds). A drop soon after a round began continues that
    // round: a stream that breaks again right after it came back shares one budget, so the
    // chain still moves on.
    void Dropped(int64_t now);
    // Milliseconds from `now` until the next attempt, counted as made; empty once the round is
    // spent.
    std::optional<int64_t> NextAttempt(int64_t now);
    // Attempts made in this round.
    int Attempts() const { return attempts_; }
    // Another source: its first drop begins a round of its own.
    void Reset() { *this = ReconnectBackoff(); }

  private:
    std::optional<int64_t> roundStart_;
    int attempts_ = 0;
};

}  // namespace norla
