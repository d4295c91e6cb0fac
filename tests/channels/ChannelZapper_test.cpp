/*
 * Tests ChannelZapper, which steps through a page of channels read through a callback, keeps the
 * last played channel as the current one, serves waiting addresses ahead of forward steps, and
 * turns typed digits into a channel number once a pause has passed on an injected clock. Fixture
 * owns both the page and the clock value, and the zapper reads them through lambdas. Tests can
 * therefore edit the page or move the time between calls, and the zapper sees the change. Step
 * numbers are 1-based places in page order; 0 marks a waiting address outside the page. The last
 * test covers the one-line text that remembers a played channel.
 */
#include "player/channels/ChannelZapper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace norla {
namespace {

// A page of four channels; "C" appears twice (a favorite listed again in its category).
struct Fixture {
    // Ids 13 and 14 share name and address, so the stepping tests can show whether a repeated
    // channel keeps its own place.
    std::vector<ChannelEntry> page{
        {11, "A", "http://h/a.m3u8", {}},
        {12, "B", "http://h/b%20c.m3u8#http://h/b2.m3u8", {}},
        {13, "C", "http://h/c.m3u8", {}},
        {14, "C", "http://h/c.m3u8", {}},
    };
    // Milliseconds returned by the clock lambda; tests add to it to reach or miss the digit pause.
    int64_t now = 1000;
    // Both lambdas capture this, so a copied or moved Fixture would still read the original's page
    // and clock; each test keeps its Fixture in place.
    ChannelZapper zapper{[this]() -> const std::vector<ChannelEntry>& { return page; },
                         [this] { return now; }};

    // The steps' numbers, or "-" for no channel.
    std::string Steps(const std::vector<int>& steps) {
        // Joins one entry per step with single spaces; for example, {1, 1} from nothing played
        // gives "1 2".
        std::string out;
        for (const int step : steps) {
            const std::optional<ZapChoice> choice = zapper.Step(step);
            out += (out.empty() ? "" : " ") + (choice ? std::to_string(choice->number) : "-");
        }
        return out;
    }
};

struct StepCase {
    const char* label;
    const char* played;  // title, or "" for nothing played yet
    std::vector<int> steps;
    const char* numbers;
};

class ZapStepTest : public testing::TestWithParam<StepCase> {};

// A played title of "" matches no name, so Played is never called and stepping starts with no
// current channel; break plays only the first entry with that name.
TEST_P(ZapStepTest, StepsInPageOrderAndWrapsRound) {
    Fixture fixture;
    const StepCase& c = GetParam();
    for (const ChannelEntry& channel : fixture.page) {
        if (channel.name == c.played) {
            fixture.zapper.Played(channel.name, channel.address);
            break;
        }
    }
    // In ThroughADuplicate, B is number 2, and three steps forward give 3, 4 and then wrap to 1,
    // so the second C is visited rather than skipped.
    EXPECT_EQ(fixture.Steps(c.steps), c.numbers);
}

INSTANTIATE_TEST_SUITE_P(
    Order, ZapStepTest,
    testing::Values(StepCase{"NextFromNothingIsTheFirst", "", {1, 1}, "1 2"},
                    StepCase{"PreviousFromNothingIsTheLast", "", {-1, -1}, "4 3"},
                    StepCase{"NextWrapsToTheFirst", "", {-1, 1}, "4 1"},
                    StepCase{"PreviousWrapsToTheLast", "A", {-1}, "4"},
                    StepCase{"FromThePlayedChannel", "B", {1, -1, -1}, "3 2 1"},
                    // The same channel twice: stepping walks through both places.
                    StepCase{"ThroughADuplicate", "B", {1, 1, 1}, "3 4 1"}),
    [](const testing::TestParamInfo<StepCase>& info) { return info.param.label; });

// Both the %20 form and the decoded form of B's address name channel 2, so a space and %20 compare
// as equal here.
TEST(ChannelZapperTest, APageLinksAddressWithEncodedSpacesIsTheListedChannel) {
    Fixture fixture;
    fixture.zapper.Played("B", "http://h/b%20c.m3u8#http://h/b2.m3u8");
    EXPECT_EQ(fixture.zapper.CurrentNumber(), 2);
    fixture.zapper.Played("B", "http://h/b c.m3u8#http://h/b2.m3u8");
    EXPECT_EQ(fixture.zapper.CurrentNumber(), 2);
    // A play of something else leaves no current channel; the next step starts over.
    fixture.zapper.Played("B", "http://h/other.m3u8");
    EXPECT_EQ(fixture.zapper.CurrentNumber(), 0);
    EXPECT_EQ(fixture.Steps({1}), "1");
}

// After A is erased, B is found again at number 1 and the next step gives 2, so the current
// channel follows name and address, not its old index.
TEST(ChannelZapperTest, ARebuiltPageKeepsTheCurrentChannelByWhatItIs) {
    Fixture fixture;
    fixture.zapper.Played("B", "http://h/b c.m3u8#http://h/b2.m3u8");
    fixture.page.erase(fixture.page.begin());  // the page now starts at B
    EXPECT_EQ(fixture.zapper.CurrentNumber(), 1);
    EXPECT_EQ(fixture.Steps({1}), "2");
    fixture.page.clear();
    EXPECT_FALSE(fixture.zapper.HasChannels());
    EXPECT_EQ(fixture.Steps({1, -1}), "- -");
}

// Trace: forward takes the first waiting address as number 0, back goes from B to A (1), forward
// takes the second waiting address, and the next forward, with none left, moves on from A to B
// (2).
TEST(ChannelZapperTest, WaitingAddressesComeFirstOnTheWayForwardWhileTheyLast) {
    Fixture fixture;
    fixture.zapper.Played("B", "http://h/b%20c.m3u8#http://h/b2.m3u8");
    fixture.zapper.SetWaitingAddresses({"http://x/1.ts", "/media/2.mp4"});
    std::vector<std::string> played;
    for (const int step : {1, -1, 1, 1}) {
        const std::optional<ZapChoice> choice = fixture.zapper.Step(step);
        ASSERT_TRUE(choice);
        played.push_back(std::to_string(choice->number) + " " + choice->channel.address);
    }
    // Back goes through the page from the channel that played last.
    EXPECT_EQ(played, (std::vector<std::string>{"0 http://x/1.ts", "1 http://h/a.m3u8",
                                                "0 /media/2.mp4", "2 " + fixture.page[1].address}));
    // With an empty page, one waiting address still counts as a channel; once it is taken, a step
    // gives nothing and HasChannels turns false.
    fixture.page.clear();
    fixture.zapper.SetWaitingAddresses({"http://x/3.ts"});
    EXPECT_TRUE(fixture.zapper.HasChannels());
    EXPECT_EQ(fixture.Steps({1, 1}), "0 -");
    EXPECT_FALSE(fixture.zapper.HasChannels());
}

struct NumberCase {
    const char* label;
    // Digits, each typed after the given milliseconds.
    std::vector<std::pair<int64_t, int>> digits;
    int64_t waitAfter;  // then this long before the number is asked for
    int32_t number;     // -1: nothing due yet
    int32_t channel;    // the channel it names, 0 for none
};

class ZapNumberTest : public testing::TestWithParam<NumberCase> {};

// Each digit is typed after its delay, then waitAfter passes. With a pause of 1500 ms, 1499 is not
// yet due. A second digit at 1400 restarts the pause, so 200 ms later nothing is due. "02" gives
// 2. 12 on a four-channel page gives the number with no channel. A seventh digit past six is
// dropped, giving 111111.
TEST_P(ZapNumberTest, TakesTheNumberAPauseAfterItsLastDigit) {
    Fixture fixture;
    const NumberCase& c = GetParam();
    for (const auto& [after, digit] : c.digits) {
        fixture.now += after;
        fixture.zapper.Digit(digit);
    }
    fixture.now += c.waitAfter;
    const std::optional<TypedNumber> taken = fixture.zapper.TakeDueNumber();
    if (c.number < 0) {
        EXPECT_FALSE(taken);
        EXPECT_GT(fixture.zapper.MillisecondsUntilDue(), 0);
        return;
    }
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->number, c.number);
    // No channel is played beforehand in these cases, so a number that names no channel leaves
    // current at 0.
    EXPECT_EQ(taken->choice ? taken->choice->number : 0, c.channel);
    if (taken->choice) {
        EXPECT_EQ(taken->choice->channel.id, fixture.page[c.channel - 1].id);
    }
    EXPECT_EQ(fixture.zapper.CurrentNumber(), c.channel);
    // Taken once only.
    EXPECT_FALSE(fixture.zapper.TakeDueNumber());
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, ZapNumberTest,
    testing::Values(
        NumberCase{"OneDigitAfterThePause", {{0, 3}}, 1500, 3, 3},
        NumberCase{"NotBeforeThePause", {{0, 3}}, 1499, -1, 0},
        // A second digit within the pause extends the number and starts the pause again.
        NumberCase{"TwoDigitsWithinThePause", {{0, 0}, {1400, 2}}, 200, -1, 0},
        NumberCase{"LeadingZero", {{0, 0}, {1400, 2}}, 1500, 2, 2},
        NumberCase{"BeyondThePage", {{0, 1}, {100, 2}}, 1500, 12, 0},
        NumberCase{"Zero", {{0, 0}}, 1500, 0, 0},
        NumberCase{"DigitsBeyondTheCapAreIgnored",
                   {{0, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 4}},
                   1500,
                   111111,
                   0}),
    [](const testing::TestParamInfo<NumberCase>& info) { return info.param.label; });

// A step after digit 4 discards it: even 5000 ms later nothing is due and Typed reads 0.
TEST(ChannelZapperTest, AStepDropsTheNumberBeingTyped) {
    Fixture fixture;
    fixture.zapper.Digit(4);
    EXPECT_EQ(fixture.Steps({1}), "1");
    fixture.now += 5000;
    EXPECT_FALSE(fixture.zapper.TakeDueNumber());
    EXPECT_EQ(fixture.zapper.Typed(), 0);
}

// The tab in the title becomes a space, because the stored form is title, one tab, then the whole
// address with its $ and # parts. The broken texts lack a tab or an address, hold a line break, or
// have a second tab.
TEST(RememberedChannelTest, KeepsTitleAndWholeAddressAndRefusesBrokenTexts) {
    const std::string address = "http://h/a.m3u8$HD#p2p://b$P2P";
    const std::string stored = FormatRememberedChannel("CCTV\t1", address);
    EXPECT_EQ(stored, "CCTV 1\t" + address);
    const std::optional<RememberedChannel> channel = ParseRememberedChannel(stored);
    ASSERT_TRUE(channel);
    EXPECT_EQ(channel->title, "CCTV 1");
    EXPECT_EQ(channel->address, address);
    for (const char* broken : {"", "no tab", "Title\t", "Ti\ntle\thttp://h/a", "T\thttp://h/a\tb"})
        EXPECT_FALSE(ParseRememberedChannel(broken)) << broken;
}

}  // namespace
}  // namespace norla
