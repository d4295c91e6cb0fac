#include "player/core/Text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace norla {
namespace {

TEST(TextTest, ConvertsBetweenUtf8AndGbk) {
    const std::string gbk = Gbk("中文");
    EXPECT_EQ(gbk, std::string("\xD6\xD0\xCE\xC4"));
    EXPECT_EQ(ToUtf8(gbk), "中文");
    EXPECT_EQ(Gbk("abc"), "abc");
}

// A character the other side cannot hold, or a damaged one, becomes one "?" and the rest of the
// text stays as it was.
struct ConversionCase {
    const char* what;
    std::string input;
    std::string expected;
};

TEST(TextTest, UnconvertibleCharactersBecomeOneQuestionMark) {
    const std::vector<ConversionCase> toGbk = {
        {"emoji", "a😀b", "a?b"},
        {"rare CJK (four bytes)", "\xF0\xA0\x80\x80中", "?" + Gbk("中")},
        {"several in a row", "😀😀中", "??" + Gbk("中")},
        {"cut sequence before ASCII",
         "\xE4\xB8"
         "abc",
         "?abc"},
        {"cut four-byte sequence before CJK",
         "\xF0\x9F"
         "中",
         "?" + Gbk("中")},
        {"stray continuation",
         "a\x80"
         "b",
         "a?b"},
    };
    for (const ConversionCase& c : toGbk)
        EXPECT_EQ(Gbk(c.input), c.expected) << c.what;

    const std::vector<ConversionCase> toUtf8 = {
        {"lead byte before a space", "\x81 b", "? b"},
        {"lead byte at the end", "ab\x81", "ab?"},
        {"lead byte before a line break", "\xD6\n\xD6\xD0", "?\n中"},
    };
    for (const ConversionCase& c : toUtf8)
        EXPECT_EQ(ToUtf8(c.input), c.expected) << c.what;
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
    // A marker ending in a lone lead byte matches no half of a character: splitting on it never
    // cuts A1 A1 in two.
    const std::string spaces = std::string(" \xB5\xB0 \xA1\xA1");
    EXPECT_EQ(FindText(spaces, "\xA1"), std::string_view::npos);
    EXPECT_EQ(SplitText(spaces, "\xA1"), std::vector<std::string>{spaces});
    EXPECT_EQ(ReplaceAll("x\xA1\xA1", "x\xA1", "y"), "x\xA1\xA1");
    // A lead byte before a byte that cannot end a character stands alone and hides nothing.
    EXPECT_EQ(SplitText("a\x89 b\x89,c", " "), (std::vector<std::string>{"a\x89", "b\x89,c"}));
    EXPECT_EQ(FindText("\x93<b>", "<"), 1u);
    EXPECT_EQ(Trim("\x89 "), "\x89");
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
