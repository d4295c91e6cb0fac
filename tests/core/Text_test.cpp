#include "player/core/Text.h"

#include <gtest/gtest.h>
#include <iconv.h>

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

// iconv itself, one character at a time: what every conversion must give.
std::string Iconv(const char* to, const char* from, std::string in) {
    iconv_t cd = iconv_open(to, from);
    char out[16];
    char* inPtr = in.data();
    size_t inLeft = in.size();
    char* outPtr = out;
    size_t outLeft = sizeof out;
    const size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    return rc == static_cast<size_t>(-1) ? "?" : std::string(out, outPtr);
}

std::string Utf8Of(char32_t point) {
    std::string out;
    if (point < 0x80) {
        out += static_cast<char>(point);
    } else if (point < 0x800) {
        out += static_cast<char>(0xC0 | (point >> 6));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (point >> 12));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    }
    return out;
}

// Both ways go through look-up tables made from iconv: every two-byte character and every
// character of the basic plane must come out as iconv gives it, also between ASCII neighbours.
TEST(TextTest, ConversionsAgreeWithIconvForEveryCharacter) {
    int differences = 0;
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
        for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail == 0x7F)
                continue;
            const std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
            const std::string expected = "a" + Iconv("UTF-8", "CP936", pair) + "b";
            if (ToUtf8("a" + pair + "b") != expected && ++differences < 5)
                ADD_FAILURE() << std::hex << lead << " " << trail;
        }
    }
    for (char32_t point = 0x80; point < 0x10000; ++point) {
        if (point >= 0xD800 && point <= 0xDFFF)
            continue;
        const std::string utf8 = Utf8Of(point);
        if (Gbk("a" + utf8 + "b") != "a" + Iconv("CP936", "UTF-8", utf8) + "b" &&
            ++differences < 10)
            ADD_FAILURE() << std::hex << static_cast<unsigned>(point);
    }
    EXPECT_EQ(differences, 0);
}

TEST(TextTest, GbkInPlaceGivesWhatGbkGives) {
    std::string text =
        "频道 CCTV-1,http://a/b\n😀中\xE4\xB8"
        "x";
    const std::string expected = Gbk(text);
    GbkInPlace(text);
    EXPECT_EQ(text, expected);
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

// The full-width space goes at both ends, but only as a whole character: the same two bytes
// can end one character and start the next.
TEST(TextTest, TrimTakesFullWidthSpacesOnlyOnCharacterBoundaries) {
    const std::vector<ConversionCase> cases = {
        {"both ends", "\xA1\xA1 a\xA1\xA1\xA1\xA1 ", "a"},
        {"only spaces", "\xA1\xA1 \xA1\xA1", ""},
        {"second byte of a character, then a lone lead byte", "\xB0\xA1\xA1", "\xB0\xA1\xA1"},
        {"a character, then a full-width space", "\xB0\xA1\xA1\xA1", "\xB0\xA1"},
        {"a lone lead byte at the start", "\xA1", "\xA1"},
    };
    for (const ConversionCase& c : cases)
        EXPECT_EQ(Trim(c.input), c.expected) << c.what;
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
