/*
 * Tests reading the custom channel list. It parses list text into categories, loads tv.txt from a
 * folder and decodes it into the GBK bytes the parser reads, and EditCustomList opens the file for
 * editing. A missing file is written with the sample and reported in a dialog; an unwritable one
 * gives an error dialog. FakeDialogs records every dialog shown, and RecordingOpener records every
 * path handed to the desktop, so the tests can check both without a screen. Describe prints each
 * category as name, colon, the line it starts on, then its channels in braces, with " | " between
 * categories.
 */
#include "player/channels/CustomList.h"

#include <gtest/gtest.h>

#include "player/core/Text.h"
#include "player/platform/DesktopOpener.h"
#include "tests/support/DescribeCategories.h"
#include "tests/support/Fakes.h"
#include "tests/support/TempDir.h"

namespace norla {
namespace {

std::string Describe(const std::vector<ChannelCategory>& categories) {
    return test::DescribeCategories(categories, test::CategoryLines::Shown);
}

// The text is written in UTF-8 and converted with Gbk before parsing, since the parser reads GBK
// bytes.
struct ParseCase {
    const char* label;
    const char* text;  // UTF-8, converted to GBK
    const char* expected;
};

class ParseCustomListTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseCustomListTest, Parses) {
    EXPECT_EQ(Describe(ParseCustomList(Gbk(GetParam().text))), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ParseCustomListTest,
    testing::Values(
        ParseCase{"DefaultContent", "本地自定义\r\nCCTV-1,tvbus://a\r\nCCTV-13,tvbus://b",
                  "本地自定义:1{CCTV-1=tvbus://a,CCTV-13=tvbus://b}"},
        ParseCase{"DefaultCategoryTakesLineOfFirstChannel", "\r\n  \r\nCCTV-1,tvbus://x",
                  "我的自定义频道:3{CCTV-1=tvbus://x}"},
        ParseCase{"AddressBeforeName", "tvbus://x,CCTV-1", "我的自定义频道:1{CCTV-1=tvbus://x}"},
        ParseCase{"CommaBeatsEarlierSpace", "a b,tvbus://d", "我的自定义频道:1{a b=tvbus://d}"},
        ParseCase{"CommaBeatsSpaceInsideAddressPart", "x tvbus://a,b",
                  "我的自定义频道:1{b=x tvbus://a}"},
        ParseCase{"FullWidthComma", "name，tvbus://x", "我的自定义频道:1{name=tvbus://x}"},
        ParseCase{"SpaceSeparator", "name tvbus://x", "我的自定义频道:1{name=tvbus://x}"},
        ParseCase{"NoSeparatorStillOpensDefaultCategory", "tvbus://x\nA\nc,tvbus://y",
                  "我的自定义频道:1{} | A:2{c=tvbus://y}"},
        ParseCase{"QuotesRemovedEverywhere", "'Ne\"ws'\n\"c\",tvbus://'q'", "News:1{c=tvbus://q}"},
        ParseCase{"FullWidthSpacesTrimmed", "　体育　\n　五台　,　tvbus://x　",
                  "体育:1{五台=tvbus://x}"},
        ParseCase{"CategoryMayHoldCommas", "Sports, live\nA\nc,http://h/p",
                  "Sports, live:1{} | A:2{c=http://h/p}"},
        ParseCase{"SourcesKeptAsWritten", "c,tvbus://a$HD#tvbus://b",
                  "我的自定义频道:1{c=tvbus://a$HD#tvbus://b}"},
        ParseCase{"EmptyText", "", ""}),
    [](const testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.label); });

// A stray lead byte (0x93, shown as "?") before a line break, a quote or a carriage return
// hides none of them.
TEST(ParseCustomListTest, StrayLeadByteHidesNoLineBreakOrQuote) {
    // Each stray byte shows as "?" in the output, while the newline, quote and carriage return
    // after it still split, strip and trim as usual.
    EXPECT_EQ(Describe(ParseCustomList("A\x93\nb\x93\",tvbus://x\x93\r\n")), "A?:1{b?=tvbus://x?}");
}

// Reports success without opening anything, so tests only count and compare the paths.
class RecordingOpener : public DesktopOpener {
  public:
    bool OpenFile(const std::filesystem::path& file) override {
        opened.push_back(file);
        return true;
    }
    std::vector<std::filesystem::path> opened;
};

TEST(LoadCustomListTest, MissingFileIsCreatedWithTheSampleAndReported) {
    test::TempDir dir;
    test::FakeDialogs dialogs;
    const std::string text = LoadCustomList(dir.Path(), dialogs);

    // Written in UTF-8, what a desktop editor opens it as; read as any list is.
    const std::string sample = DefaultCustomList();
    EXPECT_EQ(test::ReadFile(dir / "tv.txt"), sample);
    EXPECT_TRUE(StartsWith(sample, "本地自定义\nCCTV-1,tvbus://"));
    EXPECT_TRUE(ContainsText(sample, "\nCCTV-13,tvbus://"));
    EXPECT_TRUE(EndsWith(sample, "\n"));
    EXPECT_EQ(text, Gbk(sample));
    EXPECT_EQ(ParseCustomList(text).at(0).name, Gbk("本地自定义"));
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text,
              Gbk("你本地还没有新建\"" + (dir / "tv.txt").string() + "\"文件，已自动创建。"));
    EXPECT_EQ(dialogs.shown[0].caption, Gbk("提示"));
    EXPECT_EQ(dialogs.shown[0].icon, MessageIcon::Information);
    EXPECT_EQ(dialogs.shown[0].buttons, MessageButtons::Ok);
}

// A missing folder makes writing tv.txt fail. The user gets an error dialog, yet the sample is
// still returned, so the list is not left empty.
TEST(LoadCustomListTest, UnwritableFileGivesErrorAndStillTheSample) {
    test::TempDir dir;
    test::FakeDialogs dialogs;
    EXPECT_EQ(LoadCustomList(dir / "no-such-folder", dialogs), Gbk(DefaultCustomList()));
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, Gbk("当前软件无法正常读取自定义列表，请以管理员权限运行！"));
    EXPECT_EQ(dialogs.shown[0].icon, MessageIcon::Error);
}

// Splits each UTF-16 unit into two bytes in the chosen order; for example, 'A' (0x0041) gives
// "\0A" big-endian and "A\0" little-endian.
std::string Utf16Bytes(std::u16string_view text, bool bigEndian) {
    std::string bytes;
    for (const char16_t unit : text) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
}

// Each case writes raw bytes to tv.txt. UTF-8 and both UTF-16 forms come back as GBK with any
// byte-order mark dropped. GBK and ASCII come back unchanged, and no case shows a dialog.
TEST(LoadCustomListTest, DecodesUtf8AndKeepsGbk) {
    const std::string utf8 = "体育\r\n五台,tvbus://x";
    struct Case {
        const char* label;
        std::string bytes;
        std::string expected;
    } cases[] = {
        {"utf-8", utf8, Gbk(utf8)},
        {"gbk", Gbk(utf8), Gbk(utf8)},
        {"ascii", "A\r\nb,tvbus://x", "A\r\nb,tvbus://x"},
        // A cut sequence at the end makes the whole file count as not UTF-8.
        {"lone C3 at end", utf8 + "\xC3", utf8 + "\xC3"},
        // An emoji GBK cannot hold becomes "?"; the rest of the list stays readable.
        {"utf-8 with emoji", utf8 + " 😀", Gbk(utf8) + " ?"},
        {"utf-8 with mark", "\xEF\xBB\xBF" + utf8, Gbk(utf8)},
        {"utf-16le with mark", "\xFF\xFE" + Utf16Bytes(u"体育\r\n五台,tvbus://x", false),
         Gbk(utf8)},
        {"utf-16be with mark", "\xFE\xFF" + Utf16Bytes(u"体育\r\n五台,tvbus://x", true), Gbk(utf8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        test::TempDir dir;
        test::FakeDialogs dialogs;
        test::WriteFile(dir / "tv.txt", c.bytes);
        EXPECT_EQ(LoadCustomList(dir.Path(), dialogs), c.expected);
        EXPECT_TRUE(dialogs.shown.empty());
    }
}

// 32 << 20 is 33554432 bytes, so the resized file is one byte over the limit, with zero bytes
// padding it out; both cases read as "" with no dialog.
TEST(LoadCustomListTest, UnreadableFileGivesNothingSilently) {
    const struct {
        const char* what;
        void (*make)(const std::filesystem::path&);
    } cases[] = {
        {"a folder in its place",
         [](const std::filesystem::path& file) { std::filesystem::create_directory(file); }},
        {"larger than 32 MiB",
         [](const std::filesystem::path& file) {
             test::WriteFile(file, "A\r\nb,tvbus://x\r\n");
             std::filesystem::resize_file(file, (std::uintmax_t{32} << 20) + 1);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        test::FakeDialogs dialogs;
        c.make(dir / "tv.txt");
        EXPECT_EQ(LoadCustomList(dir.Path(), dialogs), "");
        EXPECT_TRUE(dialogs.shown.empty());
    }
}

// The first call writes the sample without a dialog and opens the file. The second finds the
// user's text, leaves it untouched, and opens it again.
TEST(EditCustomListTest, CreatesMissingFileSilentlyAndOpensIt) {
    test::TempDir dir;
    RecordingOpener opener;
    EditCustomList(dir.Path(), opener);
    EXPECT_EQ(test::ReadFile(dir / "tv.txt"), DefaultCustomList());
    ASSERT_EQ(opener.opened.size(), 1u);
    EXPECT_EQ(opener.opened[0], dir / "tv.txt");

    test::WriteFile(dir / "tv.txt", "mine");
    EditCustomList(dir.Path(), opener);
    EXPECT_EQ(test::ReadFile(dir / "tv.txt"), "mine");
    EXPECT_EQ(opener.opened.size(), 2u);
}

}  // namespace
}  // namespace norla
