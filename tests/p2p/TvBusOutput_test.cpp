/*
 * Checks the two parsers the bridge applies to engine output: LineSplitter turns read chunks of
 * any size into whole lines, and ParseTvBusLine decides whether a line is an Inited or Prepared
 * marker and takes out the address. The splitter cases feed each chunk in order, collect the lines
 * every Feed returns, then compare what TakeRest leaves. The marker cases form a table of lines
 * with the expected kind and address.
 */
#include "player/p2p/TvBusOutput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace norla {
namespace {

// One feeding scenario: the chunks in order, the complete lines they must yield, and what TakeRest
// must leave.
struct SplitCase {
    const char* name;
    std::vector<std::string> reads;
    std::vector<std::string> lines;
    std::string rest;
};

class LineSplitterTest : public testing::TestWithParam<SplitCase> {};

TEST_P(LineSplitterTest, YieldsWholeLinesWhateverTheReads) {
    LineSplitter splitter;
    std::vector<std::string> lines;
    for (const std::string& read : GetParam().reads) {
        // Feed returns only the lines completed so far; an unfinished tail waits for later chunks
        // or for TakeRest.
        for (std::string& line : splitter.Feed(read)) {
            lines.push_back(std::move(line));
        }
    }
    EXPECT_EQ(lines, GetParam().lines);
    EXPECT_EQ(splitter.TakeRest(), GetParam().rest);
}

// A CR at the end of one chunk followed by LF in the next still ends a single line. A line of
// exactly kLongestLine bytes is kept; one that grows past the cap over several chunks is dropped
// whole, and the next line after it is kept. An unfinished tail past the cap is not returned by
// TakeRest.
INSTANTIATE_TEST_SUITE_P(
    Reads, LineSplitterTest,
    testing::Values(SplitCase{"MarkerSplitOverTwoReads",
                              {"[Prep", "ared] http://127.0.0.1:8902/a.ts\n"},
                              {"[Prepared] http://127.0.0.1:8902/a.ts"},
                              ""},
                    SplitCase{"TwoMarkersInOneRead",
                              {"[Inited]\n[Prepared] http://127.0.0.1:8902/a.ts\n"},
                              {"[Inited]", "[Prepared] http://127.0.0.1:8902/a.ts"},
                              ""},
                    SplitCase{
                        "WindowsLineEnds", {"[Inited]\r\nlog\r", "\n"}, {"[Inited]", "log"}, ""},
                    SplitCase{"UnfinishedLastLine", {"a\nb", "c"}, {"a"}, "bc"},
                    SplitCase{"EmptyLinesKept", {"\n\n"}, {"", ""}, ""},
                    // Past the cap a line is dropped whole, across reads; the next one counts.
                    SplitCase{"LineAtTheCapKept",
                              {std::string(LineSplitter::kLongestLine, 'x') + "\n"},
                              {std::string(LineSplitter::kLongestLine, 'x')},
                              ""},
                    SplitCase{"OverlongLineDropped",
                              {std::string(LineSplitter::kLongestLine, 'x'), "y",
                               std::string(100000, 'z'), "\n[Inited]\n"},
                              {"[Inited]"},
                              ""},
                    SplitCase{"OverlongRestDropped",
                              {"a\n", std::string(LineSplitter::kLongestLine + 1, 'x')},
                              {"a"},
                              ""}),
    [](const testing::TestParamInfo<SplitCase>& info) { return info.param.name; });

// The marker must open the line in exact case. A double space after "[Prepared]" makes the second
// word empty, so the kind stays Prepared while the address is empty.
TEST(TvBusLine, RecognisesTheTwoMarkers) {
    using Kind = TvBusMarker::Kind;
    struct Case {
        const char* line;
        Kind kind;
        const char* address;
    } cases[] = {
        {"[Inited]", Kind::Inited, ""},
        {"[Inited] port 8193, more text", Kind::Inited, ""},
        {"[Prepared] http://127.0.0.1:8902/abc.ts", Kind::Prepared, "http://127.0.0.1:8902/abc.ts"},
        // Only the second word counts, trimmed of spaces.
        {"[Prepared] http://127.0.0.1:8902/abc.ts extra", Kind::Prepared,
         "http://127.0.0.1:8902/abc.ts"},
        {"[Prepared]  http://127.0.0.1/abc.ts", Kind::Prepared, ""},
        // A stray lead byte does not swallow the space after it.
        {"[Prepared] http://127.0.0.1:8902/abc.ts\x89 extra", Kind::Prepared,
         "http://127.0.0.1:8902/abc.ts\x89"},
        // Both "://" and "ts" are needed.
        {"[Prepared] channel-ready", Kind::None, ""},
        {"[Prepared] http://127.0.0.1/live.m3u8", Kind::None, ""},
        {"log [Inited]", Kind::None, ""},
        {"[inited]", Kind::None, ""},
        {"", Kind::None, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const TvBusMarker marker = ParseTvBusLine(c.line);
        EXPECT_EQ(marker.kind, c.kind);
        EXPECT_EQ(marker.address, c.address);
    }
}

}  // namespace
}  // namespace norla
