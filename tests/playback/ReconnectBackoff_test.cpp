#include "player/playback/ReconnectBackoff.h"

#include <gtest/gtest.h>

#include <vector>

namespace norla {
namespace {

// When the attempts of one round start, counted from the drop, when each attempt fails
// `failsAfterMs` after it started.
std::vector<int64_t> AttemptTimes(int64_t failsAfterMs) {
    ReconnectBackoff backoff;
    int64_t now = 0;
    backoff.Dropped(now);
    std::vector<int64_t> starts;
    while (const std::optional<int64_t> wait = backoff.NextAttempt(now)) {
        now += *wait;
        starts.push_back(now);
        now += failsAfterMs;
    }
    return starts;
}

TEST(ReconnectBackoffTest, WaitsDoubleToEightSecondsWithinThirty) {
    struct Case {
        const char* name;
        int64_t failsAfterMs;
        std::vector<int64_t> starts;
    };
    const Case cases[] = {
        // The last wait is cut short: one attempt falls on the 30 s mark.
        {"refused at once", 0, {0, 1000, 3000, 7000, 15000, 23000, 30000}},
        {"each fails after half a second", 500, {0, 1500, 4000, 8500, 17000, 25500, 30000}},
        // Silent servers: the third attempt ends at 33 s, the chain moves on then.
        {"each times out", 10000, {0, 11000, 23000}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AttemptTimes(c.failsAfterMs), c.starts) << c.name;
}

// A stream that comes back and drops again soon shares its round's budget; one that drops
// long after gets a new round, whose first attempt is at once.
TEST(ReconnectBackoffTest, ADropSoonAfterARoundBeganContinuesIt) {
    ReconnectBackoff backoff;
    backoff.Dropped(0);
    EXPECT_EQ(backoff.NextAttempt(0), 0);
    EXPECT_EQ(backoff.NextAttempt(100), 1000);

    backoff.Dropped(20000);  // it played a while and broke again
    EXPECT_EQ(backoff.NextAttempt(20000), 2000);
    EXPECT_EQ(backoff.NextAttempt(29000), 1000);  // cut to the end of the round
    EXPECT_EQ(backoff.NextAttempt(30000), std::nullopt);
    EXPECT_EQ(backoff.Attempts(), 4);

    backoff.Dropped(30001);
    EXPECT_EQ(backoff.Attempts(), 0);
    EXPECT_EQ(backoff.NextAttempt(30001), 0);

    backoff.Reset();
    EXPECT_EQ(backoff.NextAttempt(0), std::nullopt);  // no drop, no round
}

}  // namespace
}  // namespace norla
