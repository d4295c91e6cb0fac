/*
 * Tests ParseSourceList, which splits '#'-separated text into numbered sources written as
 * "address$label", and HasSchemeSeparator, the check an address is held against. Case texts are
 * written in UTF-8 and converted with Gbk before parsing, and labels are turned back with ToUtf8
 * for comparison, so expectations stay readable.
 */
#include "player/sources/SourceList.h"

#include <gtest/gtest.h>

#include "player/core/Text.h"

namespace norla {
namespace {

struct SourceListCase {
    const char* name;
    const char* text;                                           // UTF-8
    std::vector<std::pair<std::string, std::string>> expected;  // address, label (UTF-8)
};

class SourceListTest : public testing::TestWithParam<SourceListCase> {};

TEST_P(SourceListTest, AcceptsOnlyPiecesWithSchemeAfterFirstCharacter) {
    const SourceListCase& c = GetParam();
    // Indices run from 1 and count accepted pieces only, so a rejected piece leaves no gap in the
    // numbering.
    const std::vector<SourceEntry> entries = ParseSourceList(Gbk(c.text));
    ASSERT_EQ(entries.size(), c.expected.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].index, static_cast<int32_t>(i + 1));
        EXPECT_EQ(entries[i].address, Gbk(c.expected[i].first));
        EXPECT_EQ(ToUtf8(entries[i].label), c.expected[i].second);
    }
}

// Each label is the prefix seen in the expectations plus the index, then '-' and the text after
// '$' when there is one; the trimmed case ends in a full-width space, and two '$' drop the label.
// An xtream: item with text after it is accepted without "://", while a bare trailing "xtream:" is
// not.
INSTANTIATE_TEST_SUITE_P(
    Cases, SourceListTest,
    testing::Values(
        SourceListCase{"Labelled",
                       "tvbus://a$高清#tvbus://b$备用",
                       {{"tvbus://a", "源1-高清"}, {"tvbus://b", "源2-备用"}}},
        SourceListCase{"Single", "tvbus://a", {{"tvbus://a", "源1"}}},
        SourceListCase{"NumbersCountAcceptedOnly", "x#tvbus://b", {{"tvbus://b", "源1"}}},
        SourceListCase{"SchemeAtStartSkipped", "://a#http://b", {{"http://b", "源1"}}},
        // The scheme is looked for in the trimmed address, not in the label.
        SourceListCase{
            "SchemeAfterSpacesSkipped", " ://a# x$http://b#http://c", {{"http://c", "源1"}}},
        SourceListCase{"EmptyPiecesSkipped", "#http://a##", {{"http://a", "源1"}}},
        SourceListCase{"Trimmed",
                       "  http://a $ 高清　#http://b",
                       {{"http://a", "源1-高清"}, {"http://b", "源2"}}},
        SourceListCase{"TwoDollarsDropLabel", "http://a$x$y", {{"http://a", "源1"}}},
        // An account's item names no "://" and is a source all the same.
        SourceListCase{"AccountItem",
                       "xtream:我的 账户/movie/12.mp4$电影#xtream:",
                       {{"xtream:我的 账户/movie/12.mp4", "源1-电影"}}},
        SourceListCase{"NoSource", "plain text", {}}, SourceListCase{"Empty", "", {}}),
    [](const testing::TestParamInfo<SourceListCase>& info) { return info.param.name; });

// "://" at the very start fails, and so does empty text; one character before it is enough, even a
// two-byte one produced by Gbk.
TEST(SourceListTest, SchemeSeparatorNeedsOneCharacterBefore) {
    EXPECT_FALSE(HasSchemeSeparator("://x"));
    EXPECT_TRUE(HasSchemeSeparator("a://x"));
    EXPECT_FALSE(HasSchemeSeparator(""));
    // The first character is a two-byte one: "://" right after it still counts.
    EXPECT_TRUE(HasSchemeSeparator(Gbk("源://x")));
}

}  // namespace
}  // namespace norla
