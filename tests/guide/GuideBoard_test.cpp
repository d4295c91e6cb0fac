#include "player/guide/GuideBoard.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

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
    const std::string first =
        "[[1797421800,1797423000,\"早间<\\/script>\"],[1797423000,1797424200,\"节目1\"],"
        "[1797424200,1797425400,\"节目2\"],[1797425400,1797426600,\"节目3\"]]";
    EXPECT_EQ(script, "if (window.guideShow) guideShow({\"1\":" + first + ",\"2\":" + first +
                          ",\"3\":[[1797429600,1797431400,\"Later\"]],\"4\":" + first + "});");
    // The page lacks data once the first programme it did not get begins.
    EXPECT_EQ(ends, kNoon + 4200);

    // What is over by then is not sent.
    const std::string later = ToUtf8(board.ShowScript(shown, kNoon + 9000, &ends));
    EXPECT_EQ(later.find("Later"), std::string::npos);
    EXPECT_EQ(later.find("早间"), std::string::npos);

    const std::string page = board.PageAddition(shown, kNoon);
    EXPECT_NE(page.find("function guideShow"), std::string::npos);
    EXPECT_NE(page.find("guideShow({\"1\":"), std::string::npos);
    EXPECT_EQ(page.find("</script>\"]"), std::string::npos);
    EXPECT_EQ(GuideBoard().PageAddition(shown, kNoon).find("guideShow({"), std::string::npos);
}

TEST_F(GuideBoardTest, ChannelsAreKnownByTheirGuideNamesAndByName) {
    EXPECT_TRUE(board.Covers(shown));
    EXPECT_FALSE(board.Covers({{9, Gbk("三台"), "http://a/3", "", "", ""}}));
    EXPECT_EQ(board.ListOf(shown[2])->at(0).title, "Later");
    EXPECT_EQ(ProgrammeNowText(board.ListNamed(Gbk("一台")), kNoon), Gbk("早间</script>"));
    EXPECT_EQ(ProgrammeNowText(board.ListNamed(Gbk("二台")), kNoon), "");
    EXPECT_EQ(ProgrammeNowText(board.ListNamed(Gbk("三台")), kNoon), "");
}

TEST_F(GuideBoardTest, PropertiesListNowAndNextInLocalTime) {
    const char* old = std::getenv("TZ");
    const std::string kept = old != nullptr ? old : "";
    setenv("TZ", "Asia/Shanghai", 1);
    tzset();
    EXPECT_EQ(ToUtf8(NowAndNextLines(board.ListNamed(Gbk("一台")), kNoon + 1200)),
              "    现在：20:10-20:30 节目1\r\n    下一个：20:30-20:50 节目2\r\n");
    EXPECT_EQ(ToUtf8(NowAndNextLines(board.ListNamed(Gbk("二台")), kNoon)),
              "    下一个：22:00-22:30 Later\r\n");
    EXPECT_EQ(NowAndNextLines(nullptr, kNoon), "");
    if (old != nullptr)
        setenv("TZ", kept.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

}  // namespace
}  // namespace norla
