#include "player/core/Text.h"

#include <gtest/gtest.h>

namespace norla {
namespace {

TEST(TextTest, ConvertsBetweenUtf8AndGbk) {
    const std::string gbk = Gbk("中文");
    EXPECT_EQ(gbk, std::string("\xD6\xD0\xCE\xC4"));
    EXPECT_EQ(ToUtf8(gbk), "中文");
    EXPECT_EQ(Gbk("abc"), "abc");
    // A character outside the code page becomes a question mark.
    EXPECT_EQ(Gbk("a😀b"), "a?b");
}

struct BetweenCase {
    const char* text;
    const char* start;
    const char* end;
    const char* expected;
};

class TextBetweenTest : public testing::TestWithParam<BetweenCase> {};

TEST_P(TextBetweenTest, FollowsTheMarkerRule) {
    const BetweenCase& c = GetParam();
    EXPECT_EQ(TextBetween(Gbk(c.text), Gbk(c.start), Gbk(c.end)), Gbk(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextBetweenTest,
    testing::Values(BetweenCase{"no marker here", "send('", "'", ""},
                    BetweenCase{"send('123')", "send('", "'", "123"},
                    BetweenCase{"send('  12 ')", "send('", "'", "12"},
                    BetweenCase{"send('　12　')", "send('", "'", "12"},  // full-width spaces
                    BetweenCase{"send('abc", "send('", "'", ""},         // missing end
                    // The piece stops at the start marker's second occurrence.
                    BetweenCase{"a[x a[y]", "a[", "]", ""}, BetweenCase{"a[x]a[y]", "a[", "]", "x"},
                    BetweenCase{"open('频道').Play('u')", "open('", "')", "频道"},
                    // 癩 is B0 5D and 癧 is B0 5B: their second bytes are "]" and "[".
                    BetweenCase{"a[癩]", "[", "]", "癩"}, BetweenCase{"癧x[y]", "[", "]", "y"}));

TEST(TextTest, MarkerNeverMatchesInsideATwoByteCharacter) {
    // 0x955C is a GBK character whose second byte is '\' (0x5C).
    const std::string text = std::string("\x95\x5C") + "x\\y";
    EXPECT_EQ(FindText(text, "\\"), 3u);
    EXPECT_EQ(SplitText(text, "\\").size(), 2u);
    EXPECT_EQ(ReplaceAll(text, "\\", "/"), std::string("\x95\x5C") + "x/y");
    // 0xB0A1 ends in 0xA1: with a following A1 A1 only the real full-width space is trimmed.
    EXPECT_EQ(Trim(std::string("\xB0\xA1\xA1\xA1")), std::string("\xB0\xA1"));
    EXPECT_EQ(Trim(std::string("\xA1\xA1 a \xA1\xA1")), "a");
}

TEST(TextTest, ReplaceAllDoesNotRescan) {
    EXPECT_EQ(ReplaceAll("aaa", "a", "aa"), "aaaaaa");
    EXPECT_EQ(ReplaceAll("x|$|y|$|", "|$|", "#"), "x#y#");
    EXPECT_EQ(ReplaceAll("abc", "", "z"), "abc");
}

TEST(TextTest, TrimKeepsTabsAndLineBreaks) {
    EXPECT_EQ(Trim(" \ta\n "), "\ta\n");
    EXPECT_EQ(Trim("   "), "");
}

TEST(TextTest, SplitsAndCases) {
    EXPECT_EQ(SplitText("a#b##c", "#"), (std::vector<std::string>{"a", "b", "", "c"}));
    EXPECT_EQ(SplitText("", "#"), (std::vector<std::string>{""}));
    EXPECT_EQ(ToLowerAscii("Stream.M3U8"), "stream.m3u8");
    // The second byte of a GBK character is never case-folded.
    EXPECT_EQ(ToLowerAscii(std::string("\x81\x41")), std::string("\x81\x41"));
    EXPECT_EQ(FindLastText("a/b/c", "/"), 3u);
}

}  // namespace
}  // namespace norla
