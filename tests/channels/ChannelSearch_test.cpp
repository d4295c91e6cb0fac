#include "player/channels/ChannelSearch.h"

#include <gtest/gtest.h>

#include "player/core/Text.h"

namespace norla {
namespace {

// The same channels as the page's search: the trimmed text inside the name, case and width
// folded on both sides, whole characters only.
TEST(ChannelSearchTest, MatchesAsThePageDoes) {
    struct Case {
        const char* name;
        const char* search;
        bool shown;
    };
    const Case cases[] = {
        {"CCTV-1 综合", "cctv", true},
        {"CCTV-1 综合", "CCTV-1 综", true},
        {"ＣＣＴＶ５ 体育", "cctv5", true},  // full-width letters and digits in the name
        {"CCTV5", "ｃｃｔｖ５", true},       // and in the search
        {"凤凰卫视", "　凤凰 ", true},       // blank ends, the ideographic space too
        {"凤凰卫视", "凤凰 卫视", false},
        {"凤凰卫视", "卫视凤凰", false},
        {"第Ⅷ频道", "viii", true},  // Roman numerals as letters
        {"①台", "1台", true},       // circled digits as digits
        {"⑵套", "(2)", true},
        {"ТВ Россия", "тв", true},  // Cyrillic case
        {"ΑΛΦΑ", "αλφα", true},     // Greek case
        {"癮台", "a", false},       // a second byte is no letter
        {"Sports", "", true},       // no search: everything
        {"Sports", "  ", true},
        {"Sports", "news", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MatchesChannelSearch(Gbk(c.name), Gbk(c.search)), c.shown)
            << c.name << " / " << c.search;
    }
}

TEST(ChannelSearchTest, KeepsTheMatchingChannelsInTheirOrder) {
    const std::vector<ChannelEntry> channels = {{1, Gbk("新闻一台"), "http://h/1", ""},
                                                {2, "Sports", "http://h/2", ""},
                                                {3, Gbk("新闻二台"), "http://h/3", ""}};
    const std::vector<ChannelEntry> kept = ChannelsMatching(channels, Gbk("新闻"));
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].id, 1);
    EXPECT_EQ(kept[1].id, 3);
    EXPECT_EQ(ChannelsMatching(channels, "").size(), 3u);
    EXPECT_TRUE(ChannelsMatching(channels, "weather").empty());
    // A search longer than a field holds is cut, not read whole.
    EXPECT_TRUE(
        ChannelsMatching(channels, std::string(kLongestChannelSearch, 'x') + "Sports").empty());
}

}  // namespace
}  // namespace norla
