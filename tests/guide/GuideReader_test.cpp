/*
 * Checks guide reading in layers. ParseGuideTime turns XMLTV times with optional offsets into Unix
 * seconds, and ReadGuide matches asked channels to guide channels and keeps programmes within a
 * time window. GuideReader does the same from pieces fed in any sizes before Finish. A fault ends
 * the reading but keeps what came before it, and limits bound a tag's size, the programmes per
 * channel and a title's length; programme details are packed into one field and read back with
 * DetailsOf.
 */
#include "player/guide/GuideReader.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "player/guide/GuideTime.h"
#include "tests/support/Compress.h"
#include "tests/support/TempDir.h"

namespace norla {
namespace {

// 2026-12-16 12:00:00 UTC.
constexpr int64_t kNoon = 1797422400;

TEST(GuideTime, ReadsTimesWithTheirOffsets) {
    struct Case {
        const char* text;
        std::optional<int64_t> expected;
    };
    // 20:00 at +0800 and 07:00 at -0500 both give kNoon, so the offset is taken off the written
    // clock time; rejected are a time without minutes, month 13, minute 60, a two-digit offset,
    // empty text and words.
    const Case cases[] = {
        {"20261216200000 +0800", kNoon},
        {"20261216120000", kNoon},  // no offset: UTC
        {"20261216120000 +0000", kNoon},
        {"20261216070000 -0500", kNoon},
        {"20261216173000 +0530", kNoon},
        {"202612161200 +0000", kNoon},  // no seconds
        {"20261217000000 +1200", kNoon},
        {"20260101000000", int64_t{1767225600}},
        {"2026121612", std::nullopt},
        {"2026121612000x", kNoon},  // what follows the time is no offset
        {"20261316120000", std::nullopt},
        {"20261216126000", std::nullopt},
        {"20261216120000 +08", std::nullopt},
        {"", std::nullopt},
        {"now", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseGuideTime(c.text), c.expected) << c.text;
}

// Sets TZ to several zones, calling tzset so each takes effect, and restores the old value at the
// end; an explicit offset fixes the instant whatever the local zone.
TEST(GuideTime, DoesNotDependOnTheLocalZone) {
    const char* old = std::getenv("TZ");
    const std::string kept = old != nullptr ? old : "";
    for (const char* zone : {"Asia/Shanghai", "America/New_York", "UTC"}) {
        setenv("TZ", zone, 1);
        tzset();
        EXPECT_EQ(ParseGuideTime("20261216200000 +0800"), kNoon) << zone;
    }
    if (old != nullptr)
        setenv("TZ", kept.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

// "HHMM" on 2026-12-16 UTC as a guide time.
std::string At(const char* hhmm) {
    // For example At("1130") gives 11:30:00 on the test day with a +0000 offset.
    return std::string("20261216") + hhmm + "00 +0000";
}

// Every programme built here has the description "x", which a later test reads back.
std::string Show(const char* channel, const char* start, const char* stop, const char* title) {
    return std::string("<programme start=\"") + At(start) + "\" stop=\"" + At(stop) +
           "\" channel=\"" + channel + "\"><title lang=\"zh\">" + title +
           "</title><desc>x</desc></programme>\n";
}

// Of the cctv1.cn programmes, "Gone" ends at 10:00, before kNoon, and is dropped; "Unseen" belongs
// to a channel nobody asks for.
const std::string kGuide =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv generator-info-name=\"t\">\n"
    "<channel id=\"cctv1.cn\"><display-name lang=\"zh\">CCTV-1 综合</display-name>"
    "<display-name>CCTV1</display-name></channel>\n"
    "<channel id=\"hunan\"><display-name>湖南卫视</display-name></channel>\n"
    "<channel id=\"news\"><display-name>News 24</display-name></channel>\n"
    "<channel id=\"other\"><display-name>Other</display-name></channel>\n" +
    Show("cctv1.cn", "0900", "1000", "Gone") + Show("cctv1.cn", "1130", "1230", "朝闻天下") +
    Show("cctv1.cn", "1230", "1300", "新闻30分") + Show("hunan", "1100", "1300", "快乐大本营") +
    Show("news", "1145", "1215", "Headlines") + Show("other", "1145", "1215", "Unseen") + "</tv>\n";

// Per channel asked for, the titles it got (UTF-8), "-" for none.
std::vector<std::string> Titles(const GuideRead& read) {
    // One entry per asked channel, in order, with titles joined by commas.
    std::vector<std::string> out;
    for (size_t i = 0; i < read.guide.listOf.size(); ++i) {
        const ProgrammeList* list = read.guide.ListOf(i);
        std::string titles;
        for (const Programme& p : list != nullptr ? *list : ProgrammeList{})
            titles += (titles.empty() ? "" : ",") + p.title;
        out.push_back(titles.empty() ? "-" : titles);
    }
    return out;
}

// Each entry gives an id, a tvg-name and a name, in that order, as the comments on the right show.
const std::vector<GuideChannel> kChannels = {
    {"cctv1.cn", "", "Some name"},     // by id
    {"", "CCTV1", "CCTV1 HD"},         // by tvg-name, against any display name
    {"", "", "  湖南卫视 "},           // by name, spaces ignored
    {"", "", "news24"},                // case and spaces ignored
    {"hunan", "", "News 24"},          // the id wins over the name
    {"missing", "nothing", "Nobody"},  // looks as it did
};

TEST(GuideReader, MatchesChannelsByIdThenTvgNameThenName) {
    const GuideRead read = ReadGuide(kGuide, kChannels, kNoon);
    EXPECT_TRUE(read.complete) << read.fault;
    // The second row matches through the display name CCTV1, the third and fourth by name with
    // spaces and case ignored, the fifth by its id despite its name, and the last finds nothing.
    EXPECT_EQ(Titles(read),
              (std::vector<std::string>{"朝闻天下,新闻30分", "朝闻天下,新闻30分", "快乐大本营",
                                        "Headlines", "快乐大本营", "-"}));
    // Channels of one guide channel share one list; the unasked one is not kept.
    EXPECT_EQ(read.guide.lists.size(), 3u);
}

TEST(GuideReader, KeepsOnlyNowToADayAhead) {
    // Around kNoon: "Ends now" stops at kNoon and is gone, "Within a day" starts a minute short of
    // a day ahead and stays, "A day ahead" starts exactly a day ahead and is dropped, as are a bad
    // start and a stop before its start.
    const std::string guide =
        "<tv>" + Show("c", "0800", "1000", "Over") + Show("c", "1100", "1200", "Ends now") +
        Show("c", "1200", "1300", "On now") +
        "<programme start=\"20261217115900 +0000\" stop=\"20261217130000 +0000\" "
        "channel=\"c\"><title>Within a day</title></programme>"
        "<programme start=\"20261217120000 +0000\" stop=\"20261217130000 +0000\" "
        "channel=\"c\"><title>A day ahead</title></programme>"
        "<programme start=\"20261216130000 +0000\" channel=\"c\"><title>No stop</title>"
        "</programme><programme start=\"bad\" channel=\"c\"><title>Bad</title></programme>"
        "<programme start=\"20261216150000 +0000\" stop=\"20261216140000 +0000\" "
        "channel=\"c\"><title>Backwards</title></programme></tv>";
    const GuideRead read = ReadGuide(guide, {{"c", "", ""}}, kNoon);
    ASSERT_TRUE(read.complete) << read.fault;
    const ProgrammeList& list = *read.guide.ListOf(0);
    ASSERT_EQ(Titles(read)[0], "On now,No stop,Within a day");
    // A programme without a stop ends where the next begins.
    EXPECT_EQ(list[1].stop, list[2].start);
    // "No stop" starts at 13:00 and takes the next programme's start as its stop. Before the first
    // programme, ProgrammesAt gives no now and the first programme as next.
    const NowAndNext at = ProgrammesAt(list, kNoon + 60);
    ASSERT_NE(at.now, nullptr);
    EXPECT_EQ(at.now->title, "On now");
    EXPECT_EQ(at.next->title, "No stop");
    EXPECT_EQ(ProgrammesAt(list, kNoon - 60).next, &list[0]);
    EXPECT_EQ(ProgrammesAt(list, kNoon - 60).now, nullptr);
}

TEST(GuideReader, ReadsGzipAndPiecesAlike) {
    const std::vector<std::string> plain = Titles(ReadGuide(kGuide, kChannels, kNoon));
    EXPECT_EQ(Titles(ReadGuide(test::Compress(kGuide), kChannels, kNoon)), plain);
    // Any cut between pieces reads the same.
    GuideReader reader(kChannels, kNoon);
    // Seven-byte pieces cut through tags, attributes and three-byte UTF-8 characters alike.
    for (size_t at = 0; at < kGuide.size(); at += 7)
        ASSERT_TRUE(reader.Feed(std::string_view(kGuide).substr(at, 7)));
    EXPECT_EQ(Titles(reader.Finish()), plain);

    test::TempDir dir;
    test::WriteFile(dir / "guide.xml", kGuide);
    test::WriteFile(dir / "guide.xml.gz", test::Compress(kGuide));
    EXPECT_EQ(Titles(ReadGuideFile(dir / "guide.xml", kChannels, kNoon)), plain);
    EXPECT_EQ(Titles(ReadGuideFile(dir / "guide.xml.gz", kChannels, kNoon)), plain);
    // A missing file is incomplete, yet the guide still has one slot per asked channel.
    const GuideRead missing = ReadGuideFile(dir / "none.xml", kChannels, kNoon);
    EXPECT_FALSE(missing.complete);
    EXPECT_EQ(missing.guide.listOf.size(), kChannels.size());
}

TEST(GuideReader, ABrokenGuideKeepsWhatCameBeforeTheFault) {
    // cut is where cctv1.cn's 12:30 programme begins; stopping 40 bytes later ends inside its
    // start tag, so only the 11:30 programme is kept.
    const size_t cut = kGuide.find("<programme start=\"" + At("1230"));
    struct Case {
        const char* what;
        std::string bytes;
        std::string first;  // titles of the first channel
    };
    // A gzip stream cut at 300 bytes gives nothing for the first channel, like a page that is no
    // guide or no bytes at all; every case must still report a fault.
    const Case cases[] = {
        {"cut off", kGuide.substr(0, cut + 40), "朝闻天下"},
        {"gzip cut off", test::Compress(kGuide).substr(0, 300), "-"},
        {"bad markup", kGuide.substr(0, cut) + "<programme <<</tv>", "朝闻天下"},
        {"not a guide", "<html><body>404</body></html>", "-"},
        {"empty", "", "-"},
    };
    for (const Case& c : cases) {
        const GuideRead read = ReadGuide(c.bytes, kChannels, kNoon);
        EXPECT_FALSE(read.complete) << c.what;
        EXPECT_FALSE(read.fault.empty()) << c.what;
        EXPECT_EQ(Titles(read)[0], c.first) << c.what;
    }
}

// The parser holds an unfinished tag whole: an endless one ends the reading instead of the
// memory; long texts between tags are fine.
TEST(GuideReader, AnEndlessTagEndsTheReading) {
    const std::string before = "<tv>" + Show("c", "1200", "1300", "Before");
    // 6 << 20 is 6 MiB of 'x' inside an unfinished start tag.
    const std::string endless =
        before + "<programme channel=\"" + std::string(size_t{6} << 20, 'x');
    const GuideRead read = ReadGuide(endless, {{"c", "", ""}}, kNoon);
    EXPECT_FALSE(read.complete);
    // The earlier complete programme survives the fault.
    EXPECT_EQ(read.fault, "a token longer than a guide has");
    EXPECT_EQ(Titles(read)[0], "Before");

    // The same 6 MiB as text between tags does not hit the limit.
    const std::string longText =
        before + "<desc>" + std::string(size_t{6} << 20, 'x') + "</desc></tv>";
    EXPECT_TRUE(ReadGuide(longText, {{"c", "", ""}}, kNoon).complete);
}

TEST(GuideReader, BoundsWhatOneChannelKeeps) {
    std::string guide = "<tv>";
    // Programme i starts i seconds after 12:00:00, split into hours, minutes and seconds; none has
    // a stop, and each title is 1000 bytes.
    for (int i = 0; i < 1000; ++i) {
        char start[32];
        std::snprintf(start, sizeof start, "20261216%02d%02d%02d +0000", 12 + i / 3600,
                      (i / 60) % 60, i % 60);
        guide += std::string("<programme start=\"") + start + "\" channel=\"c\"><title>" +
                 std::string(1000, 'x') + "</title></programme>";
    }
    guide += "</tv>";
    const GuideRead read = ReadGuide(guide, {{"c", "", ""}}, kNoon);
    ASSERT_TRUE(read.complete) << read.fault;
    // Only kMostProgrammesPerChannel of the thousand are kept, and each title is shortened.
    EXPECT_EQ(read.guide.ListOf(0)->size(), kMostProgrammesPerChannel);
    EXPECT_LT(read.guide.ListOf(0)->front().title.size(), 1000u);

    // The cap falls inside a three-byte character: its first byte becomes a space.
    std::string title;
    // 200 three-byte characters make 600 bytes; the kept title is 400 bytes, 133 whole characters
    // (399 bytes) plus a space where the 134th began, so no broken character is left.
    for (int i = 0; i < 200; ++i)
        title += "频";
    const GuideRead cut = ReadGuide("<tv>" + Show("c", "1200", "1300", title.c_str()) + "</tv>",
                                    {{"c", "", ""}}, kNoon);
    EXPECT_EQ(cut.guide.ListOf(0)->front().title, title.substr(0, 399) + " ");
}

}  // namespace
}  // namespace norla

namespace norla {
namespace {

TEST(GuideReader, KeepsTheArchivesPastAndEachProgrammesDetails) {
    // The fourth argument reaches three hours back, to 09:00: the morning programme ends then and
    // is dropped, while News from 10:00 stays.
    const std::string guide =
        "<tv>" + Show("c", "0800", "0900", "Yesterday's morning") +
        "<programme start=\"20261216100000 +0000\" stop=\"20261216110000 +0000\" channel=\"c\" "
        "catchup-id=\"arc/77\"><title>News</title><sub-title>Evening</sub-title>"
        "<desc>  </desc><desc>The day's news.</desc><category>News</category>"
        "<category>Talk</category><episode-num system=\"onscreen\">Ep. 5</episode-num>"
        "<episode-num system=\"xmltv_ns\">1.4/10.</episode-num></programme>"
        "<programme start=\"20261216110000 +0000\" stop=\"20261216113000 +0000\" channel=\"c\">"
        "<title>Show</title><episode-num system=\"onscreen\">S01 E02</episode-num></programme>" +
        Show("c", "1200", "1300", "On now") + "</tv>";
    // Three hours back: the morning at 08:00 is over before that.
    const GuideRead read = ReadGuide(guide, {{"c", "", ""}}, kNoon, 3 * 3600);
    ASSERT_TRUE(read.complete) << read.fault;
    ASSERT_EQ(Titles(read)[0], "News,Show,On now");
    const ProgrammeList& list = *read.guide.ListOf(0);
    const ProgrammeDetails news = DetailsOf(list[0]);
    EXPECT_EQ(news.subTitle, "Evening");
    // The blank first description is passed over for the next one.
    EXPECT_EQ(news.description, "The day's news.");
    // Of two categories the first is kept.
    EXPECT_EQ(news.category, "News");
    // In "1.4/10." the season 1 and episode 4 are zero-based, so they show as S2E5.
    EXPECT_EQ(news.episode, "S2E5");  // xmltv_ns counts from 0 and wins over onscreen
    EXPECT_EQ(news.catchupId, "arc/77");
    const ProgrammeDetails show = DetailsOf(list[1]);
    EXPECT_EQ(show.episode, "S01 E02");
    EXPECT_EQ(show.catchupId, "");
    EXPECT_EQ(DetailsOf(list[2]).description, "x");
    // Without a past, only what is on from now.
    EXPECT_EQ(Titles(ReadGuide(guide, {{"c", "", ""}}, kNoon))[0], "On now");
}

TEST(ProgrammeDetails, PackAndUnpackEveryField) {
    // The description carries the 0x1F mark, which comes back as a space.
    const ProgrammeDetails details{"sub", "desc\x1Fwith mark", "", "E1", "id"};
    Programme p{0, 0, "t", PackDetails(details)};
    const ProgrammeDetails back = DetailsOf(p);
    EXPECT_EQ(back.subTitle, "sub");
    EXPECT_EQ(back.description, "desc with mark");
    EXPECT_EQ(back.category, "");
    EXPECT_EQ(back.episode, "E1");
    EXPECT_EQ(back.catchupId, "id");
    // Details with every field empty pack to an empty string.
    EXPECT_EQ(PackDetails({}), "");
}

}  // namespace
}  // namespace norla
