/*
 * Tests three pure helpers: byte counts shown as sizes, the text report built from
 * PropertiesValues, and LocalFilePath. Expected texts pass through Gbk before comparison, so they
 * are matched in the converted code page. Report sections use CRLF line ends and two blank lines
 * between sections.
 */
#include "player/playback/PropertiesReport.h"

#include <gtest/gtest.h>

#include <string>

#include "player/core/Text.h"
#include "player/playback/SubtitlesAndLyrics.h"

namespace norla {
namespace {

// One decimal place or two, trailing zeros dropped. For example, 1536 / 1024 = 1.5 gives "1.5 KB",
// and 1234567890 / 1073741824 ≈ 1.1498 gives "1.15 GB". 1048575 bytes is 1023.999 KB, which stays
// in KB and rounds to "1024 KB". Exactly 1024 GB is still shown in GB, and anything past it gives
// the unknown text.
TEST(PropertiesReport, FileSizesKeepTwoPlacesAtMostAndStopAtATerabyte) {
    const struct {
        int64_t bytes;
        const char* shown;
    } cases[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1 KB"},
        {1536, "1.5 KB"},
        {1048575, "1024 KB"},
        {1048576, "1 MB"},
        {1073741824, "1 GB"},
        {1234567890, "1.15 GB"},
        {1024LL * 1073741824, "1024 GB"},
        {1024LL * 1073741824 + 1073741824 / 100, "未知"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatFileSize(c.bytes), Gbk(c.shown)) << c.bytes;
}

// Values that are all empty give one fixed line. The values are positional: state, width, height,
// aspect, frame rate, sound channel, size, UUID, name. The aspect's ';' is shown as ':', and
// "1536" becomes "1.5 KB". A nonempty guide adds its own section at the end.
TEST(PropertiesReport, BuiltFromTheEnginesAnswers) {
    PropertiesValues values;
    EXPECT_EQ(BuildPropertiesReport(values), Gbk("没有任何信息"));

    values = {5, 1280, 720, "16;9", "25.00", "1", "1536", "UUID", "song"};
    EXPECT_EQ(BuildPropertiesReport(values),
              Gbk(" 视频\r\n    分辨率：1280 x 720\r\n    纵横比：16:9\r\n    实时帧率：25.00\r\n"
                  "\r\n\r\n 音频\r\n    声道：左声道\r\n\r\n\r\n 其他\r\n    设备UUID：UUID\r\n"
                  "    文件大小：1.5 KB\r\n    文件名称：song"));

    // The guide's now and next follow, when it knows the channel.
    values.guide = Gbk("    现在：20:00-20:30 新闻联播\r\n");
    EXPECT_TRUE(
        EndsWith(BuildPropertiesReport(values),
                 Gbk("    文件名称：song\r\n\r\n\r\n 节目\r\n    现在：20:00-20:30 新闻联播\r\n")));

    // Missing answers leave their part empty; an unknown size is 0 B.
    values = {1, 0, 0, "", "", "", "abc", "", ""};
    // A size that is not a number ("abc") is shown as 0 B. Channel "1" has its own text. "0" and
    // any unknown value, such as "9", share one text, while "2" and "3" each have their own.
    const std::string report = BuildPropertiesReport(values);
    EXPECT_TRUE(ContainsText(report, Gbk("    纵横比：\r\n")));
    EXPECT_TRUE(ContainsText(report, Gbk("    声道：立体声\r\n")));
    EXPECT_TRUE(ContainsText(report, Gbk("    文件大小：0 B\r\n")));
    const struct {
        const char* channel;
        const char* line;
    } channels[] = {{"0", "立体声"}, {"2", "右声道"}, {"3", "左右混合"}, {"9", "立体声"}};
    for (const auto& c : channels) {
        values.soundChannel = c.channel;
        EXPECT_TRUE(ContainsText(BuildPropertiesReport(values),
                                 Gbk(std::string("    声道：") + c.line + "\r\n")))
            << c.channel;
    }
}

TEST(SubtitlesAndLyrics, OnlyAbsolutePathsAndFileAddressesAreLocal) {
    EXPECT_EQ(LocalFilePath("/m/song.mp3"), "/m/song.mp3");
    EXPECT_EQ(LocalFilePath("file:///m/song.mp3"), "/m/song.mp3");
    EXPECT_EQ(LocalFilePath("FILE:///m/a.mp3"), "/m/a.mp3");
    EXPECT_EQ(LocalFilePath("http://host/m/song.mp3"), "");
    EXPECT_EQ(LocalFilePath("song.mp3"), "");
}

}  // namespace
}  // namespace norla
