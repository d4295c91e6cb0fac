#include "player/guide/GuideBoard.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>

#include "player/core/Text.h"

namespace norla {
namespace {

constexpr int64_t kNoon = 1797422400;  // 2026-12-16 12:00 UTC

class GuideBoardTest : public testing::Test {
  protected:
    GuideBoardTest() {
        // The favorites' copy of a channel comes first and carries no guide names.
        shown = {{1, Gbk("一台"), "http://a/1", "", "", ""},
                 {2, Gbk("一台"), "http://a/1", "", "a.id", ""},
                 {3, Gbk("二台"), "http://a/2", "", "b.id", ""},
                 {4, Gbk("一台"), "http://a/1", "", "a.id", ""}};
        ProgrammeList list;
        for (int i = 0; i < 6; ++i) {
            const int64_t start = kNoon - 600 + i * 1200;
            list.push_back(
                {start, start + 1200, i == 0 ? "早间</script>" : "节目" + std::to_string(i)});
        }
        Guide guide;
        guide.lists = {list, {{kNoon + 7200, kNoon + 9000, "Later"}}};
        // Asked in ChannelsOf order: the favorite's copy, then a.id, then b.id.
        EXPECT_EQ(GuideBoard::ChannelsOf(shown).size(), 3u);
        guide.listOf = {0, 0, 1};
        board.Take(shown, std::move(guide));
    }

    std::vector<ChannelEntry> shown;
    GuideBoard board;
};

TEST_F(GuideBoardTest, ThePageGetsEachChannelsNextProgrammesByLinkNumber) {
    int64_t ends = -1;
    const std::string script = ToUtf8(board.ShowScript(shown, kNoon, &ends));
    // Link number, then start, stop (seconds after the base) and title of each programme.
    const std::string first =
        "\x1F-600\x1F"
        "600\x1F早间<\\/script>\x1F"
        "600\x1F"
        "1800\x1F节目1"
        "\x1F"
        "1800\x1F"
        "3000\x1F节目2\x1F"
        "3000\x1F"
        "4200\x1F节目3";
    EXPECT_EQ(script, "if (window.guideShow) guideShow(\"1" + first +
                          "\x1E"
                          "2" +
                          first +
                          "\x1E"
                          "3\x1F"
                          "7200\x1F"
                          "9000\x1FLater\x1E"
                          "4" +
                          first + "\",1797422400);");
    // The page lacks data once the first programme it did not get begins.
    EXPECT_EQ(ends, kNoon + 4200);

    // What is over by then is not sent.
    const std::string later = ToUtf8(board.ShowScript(shown, kNoon + 9000, &ends));
    EXPECT_EQ(later.find("Later"), std::string::npos);
    EXPECT_EQ(later.find("早间"), std::string::npos);

    // The page's own markup carries no data: its lines are in the links.
    const std::string page = ToUtf8(GuideBoard::PageScript());
    EXPECT_NE(page.find("function guideShow"), std::string::npos);
    EXPECT_EQ(page.find("guideShow(\""), std::string::npos);
}

// A title never breaks the page's data: quotes and backslashes are escaped, the data's own marks
// become spaces.
TEST(GuideBoardTitles, TitlesAreSafeInThePagesData) {
    const std::vector<ChannelEntry> shown = {{1, Gbk("一台"), "http://a/1", "", "", ""}};
    Guide guide;
    guide.lists = {{{kNoon, kNoon + 60,
                     "a\"b\\c\x1E"
                     "d\x1F"
                     "e\n"}}};
    guide.listOf = {0};
    GuideBoard board;
    board.Take(shown, std::move(guide));
    EXPECT_EQ(board.ShowScript(shown, kNoon),
              "if (window.guideShow) guideShow(\"1\x1F"
              "0\x1F"
              "60\x1F"
              "a\\\"b\\\\c d e\\n\","
              "1797422400);");
}

TEST_F(GuideBoardTest, ChannelsAreKnownByTheirGuideNamesAndByName) {
    EXPECT_TRUE(board.Covers(shown));
    EXPECT_FALSE(board.Covers({{9, Gbk("三台"), "http://a/3", "", "", ""}}));
    EXPECT_EQ(board.ListOf(shown[2])->at(0).title, "Later");
    EXPECT_EQ(ProgrammeNowText(board.ListNamed(Gbk("一台")), kNoon), Gbk("早间</script>"));
    EXPECT_EQ(ProgrammeNowText(board.ListNamed(Gbk("二台")), kNoon), "");
    EXPECT_EQ(ProgrammeNowText(board.ListNamed(Gbk("三台")), kNoon), "");
}

TEST_F(GuideBoardTest, PropertiesAndLinkLinesAreInLocalTime) {
    const char* old = std::getenv("TZ");
    const std::string kept = old != nullptr ? old : "";
    setenv("TZ", "Asia/Shanghai", 1);
    tzset();
    EXPECT_EQ(ToUtf8(NowAndNextLines(board.ListNamed(Gbk("一台")), kNoon + 1200)),
              "    现在：20:10-20:30 节目1\r\n    下一个：20:30-20:50 节目2\r\n");
    EXPECT_EQ(ToUtf8(NowAndNextLines(board.ListNamed(Gbk("二台")), kNoon)),
              "    下一个：22:00-22:30 Later\r\n");
    EXPECT_EQ(NowAndNextLines(nullptr, kNoon), "");
    // The page is built with each line in its link, escaped; a channel with nothing on has none.
    const std::string line = " data-g=\"早间&lt;/script&gt;  至 20:10\"";
    const auto lines = board.LinkAttributes(shown, kNoon);
    EXPECT_EQ(lines.size(), 3u);
    for (const int32_t id : {1, 2, 4})
        EXPECT_EQ(ToUtf8(lines.at(id)), line);
    EXPECT_TRUE(GuideBoard().LinkAttributes(shown, kNoon).empty());
    if (old != nullptr)
        setenv("TZ", kept.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

}  // namespace
}  // namespace norla

namespace norla {
namespace {

TEST(GuideBoardShift, AChannelsTvgShiftMovesItsTimesOnly) {
    auto shifted = std::make_shared<CatchupRule>();
    shifted->shift = 3600;
    std::vector<ChannelEntry> shown = {{1, "A", "http://a/1", "", "a.id", ""},
                                       {2, "B", "http://a/2", "", "a.id", "", shifted}};
    const std::vector<GuideChannel> asked = GuideBoard::ChannelsOf(shown);
    ASSERT_EQ(asked.size(), 2u);  // the shifted one is asked for on its own
    Guide guide;
    guide.lists = {{{kNoon, kNoon + 1800, "News"}, {kNoon + 1800, kNoon + 3600, "Film"}}};
    guide.listOf = {0, 0};
    GuideBoard board;
    board.Take(shown, std::move(guide));
    EXPECT_EQ(board.ListOf(shown[0])->front().start, kNoon);
    EXPECT_EQ(board.ListOf(shown[1])->front().start, kNoon + 3600);
    // The status line and the page's line follow: at 13:10 the shifted channel shows "News".
    EXPECT_EQ(ProgrammeNowText(board.ListNamed("B"), kNoon + 4200), "News");
    EXPECT_EQ(ProgrammeNowText(board.ListNamed("A"), kNoon + 4200), "");
    const std::string script = board.ShowScript(shown, kNoon + 600);
    EXPECT_NE(script.find("2\x1F"
                          "3000\x1F"
                          "4800\x1F"
                          "News"),
              std::string::npos)
        << script;
}

}  // namespace
}  // namespace norla
