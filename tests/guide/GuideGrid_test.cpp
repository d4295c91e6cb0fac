/*
 * Checks GuideGrid, the navigable view built from a channel list and a GuideBoard at a given time:
 * its time window, the spot it opens on, how arrow moves pick programmes across rows, and what
 * Play, FromStart and CanPlayBack decide for past, current and future programmes. The fixture
 * gives channel A a two-day archive tied to its second source, B a guide list but no archive, and
 * C no list at all. CatchupStreamOf is checked on its own, picking one source out of a
 * multi-source address.
 */
#include "player/guide/GuideGrid.h"

#include <gtest/gtest.h>

#include <memory>

namespace norla {
namespace {

constexpr int64_t kNoon = 1797422400;  // 2026-12-16 12:00 UTC
constexpr int64_t kHour = 3600;
// A zero-offset zone, so the times written into archive addresses equal the Unix times in the
// guide.
const FixedTimeZone kUtc(0);

class GuideGridTest : public testing::Test {
  protected:
    GuideGridTest() {
        auto archive = std::make_shared<CatchupRule>();
        archive->mode = CatchupMode::Default;
        archive->source = "http://arc.example/{utc}-{utcend}.ts";
        archive->days = 2;
        // A's address holds two sources split by '#', the first with a '$' label and the second
        // with '|' options; the last field, 1, names the second as the catch-up source, which is
        // why archive addresses carry its User-Agent.
        channels = {
            // Its catch-up came with the second source.
            {1, "A", "http://a/live$HD#http://b/live|User-Agent=UA", "", "a", "", archive, 1},
            {2, "B", "http://b/2", "", "b", "", nullptr, 0},
            {3, "C", "http://c/3", "", "c", "", nullptr, 0},
        };
        Guide guide;
        guide.lists = {
            {{kNoon - 2 * kHour, kNoon - kHour, "A1", PackDetails({{}, {}, {}, {}, "id1"})},
             {kNoon - kHour, kNoon + kHour, "A2"},
             {kNoon + kHour, kNoon + 2 * kHour, "A3"}},
            {{kNoon - 3 * kHour, kNoon + 1800, "B1"}, {kNoon + 1800, kNoon + 3 * kHour, "B2"}},
        };
        // C gets -1: it has no list, so its row holds no programme.
        guide.listOf = {0, 1, -1};
        board.Take(channels, std::move(guide));
    }

    std::vector<ChannelEntry> channels;
    GuideBoard board;
};

TEST_F(GuideGridTest, OpensAtNowOnThePlayingChannelAndMovesByKeys) {
    const GuideGrid grid(channels, board, kNoon);
    // The window reaches back as far as the deepest archive among the channels, here A's two days,
    // and one day forward.
    EXPECT_EQ(grid.From(), kNoon - 2 * 24 * kHour);  // the deepest archive
    EXPECT_EQ(grid.To(), kNoon + 24 * kHour);
    EXPECT_EQ(grid.List(2), nullptr);  // "暂无节目信息"
    EXPECT_EQ(grid.Initial("B"), (GuideSpot{1, 0}));
    // An empty or unknown name opens on the first row at the programme on now, A2 at index 1.
    EXPECT_EQ(grid.Initial(""), (GuideSpot{0, 1}));
    EXPECT_EQ(grid.Initial("nobody"), (GuideSpot{0, 1}));
    struct Step {
        GuideMove move;
        GuideSpot to;
    };
    // Vertical moves keep the time: A3 runs from kNoon+1h to +2h, and its middle at +1.5h falls
    // inside B2 (+30min to +3h), hence {1,1}.
    const Step steps[] = {
        {GuideMove::Right, {0, 2}},
        {GuideMove::Right, {0, 2}},  // the last stays
        {GuideMove::Down, {1, 1}},   // B2 is on at A3's middle
        {GuideMove::Down, {2, kNoProgramme}},
        {GuideMove::Down, {2, kNoProgramme}},
        {GuideMove::Up, {1, 0}},  // from an empty row: what is on now
        {GuideMove::Up, {0, 0}},  // A1 is on at B1's middle, 10:45
        {GuideMove::Left, {0, 0}},
        {GuideMove::Right, {0, 1}},
        {GuideMove::Up, {0, 1}},
    };
    GuideSpot at = grid.Initial("");
    for (const Step& step : steps) {
        at = grid.Move(at, step.move);
        // &step - steps gives the step's index for the failure message.
        EXPECT_EQ(at, step.to) << &step - steps << ": " << at.row << "," << at.programme;
    }
}

TEST_F(GuideGridTest, PlaysLiveFromTheArchiveOrNothing) {
    const GuideGrid grid(channels, board, kNoon);
    struct Case {
        GuideSpot spot;
        GuideUse use;
        const char* address;
        bool playsBack;
    };
    // A1 ran from kNoon-7200 to kNoon-3600; those Unix times fill {utc} and {utcend}, and the
    // catch-up source's options follow after '|'.
    const Case cases[] = {
        {{0, 0},
         GuideUse::Archive,
         "http://arc.example/1797415200-1797418800.ts|User-Agent=UA",
         true},
        {{0, 1}, GuideUse::Live, "http://a/live$HD#http://b/live|User-Agent=UA", true},
        {{0, 2}, GuideUse::NotYet, "", false},
        {{1, 0}, GuideUse::Live, "http://b/2", false},
        {{2, kNoProgramme}, GuideUse::NotYet, "", false},
    };
    for (const Case& c : cases) {
        const GuidePlay play = grid.Play(c.spot, kNoon, kUtc);
        EXPECT_EQ(play.use, c.use) << c.spot.row << "," << c.spot.programme;
        EXPECT_EQ(play.address, c.address) << c.spot.row << "," << c.spot.programme;
        EXPECT_EQ(grid.CanPlayBack(c.spot, kNoon), c.playsBack) << c.spot.row;
    }
    // Start over: the programme on now from its start, cut at now.
    EXPECT_EQ(grid.FromStart({0, 1}, kNoon, kUtc).address,
              "http://arc.example/1797418800-1797422400.ts|User-Agent=UA");
    // B has no catch-up rule, so starting over is refused.
    EXPECT_EQ(grid.FromStart({1, 0}, kNoon, kUtc).use, GuideUse::NoArchive);
    // Past the archive's two days.
    EXPECT_EQ(grid.Play({0, 0}, kNoon + 3 * 24 * kHour, kUtc).use, GuideUse::NoArchive);
}

TEST(GuideGridStream, TheCatchupSourceOfAChannel) {
    ChannelEntry channel{1, "A", "http://a/1$One#http://b/2|User-Agent=UA", "", "", ""};
    EXPECT_EQ(CatchupStreamOf(channel), "http://a/1");
    channel.catchupSource = 1;
    EXPECT_EQ(CatchupStreamOf(channel), "http://b/2|User-Agent=UA");
    // Index 2 is past the two sources, so the result is empty.
    channel.catchupSource = 2;
    EXPECT_EQ(CatchupStreamOf(channel), "");
}

}  // namespace
}  // namespace norla
