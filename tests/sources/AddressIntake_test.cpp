/*
 * Tests AddressIntake, which takes a channel's address text, splits it on '#' into sources with
 * optional '$' labels, and decides from the origin and settings whether the text is listed, parsed
 * as a page, searched as music or refused. Results are read back from RecordingSourceActions
 * (clears, menu, switched, pages, begun) and from the PlayRecord title. The fixture plugs in a
 * fetch callback that records every URL and answers music searches with searchReply. Two
 * parameterized suites cover how whole texts are routed and which sources each origin may name.
 * Free tests check the classifiers that work without an intake.
 */
#include "player/sources/AddressIntake.h"

#include <gtest/gtest.h>

#include "player/core/Text.h"
#include "player/sources/ResolveAddress.h"
#include "tests/support/RecordingSourceActions.h"

namespace norla {
namespace {

using test::RecordingSourceActions;

// Shared fixture: one intake wired to recording actions, a play record and a stub fetcher.
class AddressIntakeTest : public testing::Test {
  protected:
    AddressIntakeTest() {
        // The first field is a '|'-separated list of video sites, matched ignoring case and only
        // after a dot in the host, as the route cases show; the first entry of the second field is
        // the search host.
        intake.SetSettings({"a.com|Video.B.com", {"http://search.test", "", "", "", ""}});
    }

    // Lists the intake's current source addresses in order, for comparison with expected vectors.
    std::vector<std::string> Addresses() const {
        std::vector<std::string> addresses;
        for (const SourceEntry& entry : intake.Sources())
            addresses.push_back(entry.address);
        return addresses;
    }

    RecordingSourceActions actions;
    PlayRecord record;
    std::vector<std::string> fetched;
    std::string searchReply;  // what the music search answers
    // Search URLs get searchReply, which is empty unless a test sets it, so by default no song is
    // found; any other URL gets a JSON answer naming a loopback song.
    AddressIntake intake{actions, record, [this](std::string_view url) {
                             fetched.emplace_back(url);
                             if (ContainsText(url, "search.php"))
                                 return searchReply;
                             return std::string(R"({"url":"http://127.0.0.1/song.mp3"})");
                         }};
};

TEST_F(AddressIntakeTest, LabelledSourcesFillTheMenuAndStartSourceOne) {
    // Two '#'-separated sources, each with a '$' label; the menu labels number them from 1 and
    // append the label, and source 1 is started.
    intake.PlayAddress(Gbk("tvbus://a$高清#tvbus://b$备用"), Gbk("频道"));
    EXPECT_EQ(record.title, Gbk("频道"));
    EXPECT_EQ(actions.clears, 1);
    ASSERT_EQ(actions.menu.size(), 2u);
    EXPECT_EQ(actions.menu[0].label, Gbk("源1-高清"));
    EXPECT_EQ(SourceMenuId(actions.menu[1].index), 1002);
    EXPECT_EQ(actions.menu[1].label, Gbk("源2-备用"));
    EXPECT_EQ(actions.switched, std::vector<int32_t>{1});
    EXPECT_EQ(Addresses(), (std::vector<std::string>{"tvbus://a", "tvbus://b"}));
}

TEST_F(AddressIntakeTest, AddressWithoutSourcesEmptiesTheListAndPlaysNothing) {
    // A single unlabelled source is played as source 1.
    intake.PlayAddress("tvbus://a", "");
    // Text with no scheme clears the list a second time and starts nothing, yet still becomes the
    // record's title.
    intake.PlayAddress("no scheme here", "");
    EXPECT_EQ(actions.clears, 2);
    EXPECT_TRUE(actions.menu.empty());
    EXPECT_TRUE(intake.Sources().empty());
    EXPECT_EQ(actions.switched, std::vector<int32_t>{1});
    EXPECT_EQ(record.title, "no scheme here");
}

// One routing case: a test name, the whole address text, and the page expected to be sent for
// parsing (empty when none) and the resulting list.
struct RouteCase {
    const char* name;
    std::string address;
    std::string parsedPage;  // what parse_site is asked, empty when it is not
    std::vector<std::string> listed;
};

class AddressRouteTest : public AddressIntakeTest, public testing::WithParamInterface<RouteCase> {};

// None of these cases reach the fetcher, so the music search is never involved.
TEST_P(AddressRouteTest, Routes) {
    const RouteCase& c = GetParam();
    intake.PlayAddress(c.address, "");
    EXPECT_EQ(record.title, c.address);
    EXPECT_EQ(actions.pages,
              c.parsedPage.empty() ? std::vector<std::string>{} : std::vector{c.parsedPage});
    EXPECT_EQ(Addresses(), c.listed);
    EXPECT_TRUE(fetched.empty());
}

// The list expected after any parse in these cases; it is what the recording actions answer for a
// page by default.
const std::vector<std::string> kParsed = {"http://parsed/a.m3u8", "http://parsed/b.m3u8"};

INSTANTIATE_TEST_SUITE_P(
    Cases, AddressRouteTest,
    testing::Values(
        RouteCase{"HtmlIgnoringCase", "http://h/page.HTML", "http://h/page.HTML", kParsed},
        RouteCase{"Shtml", "http://h/a.shtml?x=1", "http://h/a.shtml?x=1", kParsed},
        RouteCase{"VideoSite", "https://www.a.com/video/x1", "https://www.a.com/video/x1", kParsed},
        RouteCase{"VideoSiteIgnoringCase", "https://m.VIDEO.b.com/Video/7",
                  "https://m.VIDEO.b.com/Video/7", kParsed},
        RouteCase{"SiteWithoutDotBefore", "https://a.com/video/x1", "", {"https://a.com/video/x1"}},
        RouteCase{"VodPrefixTrimmed", "vod:  http://h/p?id=1 ", "http://h/p?id=1", kParsed},
        RouteCase{"VodWithoutScheme", "vod:page.html", "", {}},
        RouteCase{"MediaFile", "http://h/movie.mp4", "", {"http://h/movie.mp4"}},
        // The whole text is classified, not each source.
        RouteCase{"HtmlAmongSources", "http://h/a.mp4#http://h/b.html",
                  "http://h/a.mp4#http://h/b.html", kParsed}),
    [](const testing::TestParamInfo<RouteCase>& info) { return info.param.name; });

// What may play at start before the parse module and the P2P engines are set up: only text
// whose every source is plain media with nothing to resolve.
TEST(PlaysWithoutStartupTasksTest, OnlyPlainMediaInEverySource) {
    for (const char* plain : {"http://h/live/1.m3u8", "https://h/a.mp4$HD#rtsp://h/cam",
                              "file:///home/u/clip.mp4", "https://a.com/video/x1"})
        EXPECT_TRUE(PlaysWithoutStartupTasks(plain, "a.com")) << plain;
    // Pages, video sites, vod:, music, P2P schemes, service ids, engine protocols, a bare path,
    // empty text and a line feed all wait.
    for (const char* waiting :
         {"http://h/page.html", "http://h/a.m3u8#http://h/b.shtml", "https://www.a.com/video/x1",
          "vod:http://h/p?id=1", "mp3://singer - song", "p2p://h/1", "tvbus://a", "sop://a",
          "vjms://a", "http://h/a.m3u8#tvbus://a", "norla://code/999", "edl://a.mkv,0,10",
          "/home/u/clip.mp4", "", "http://h/a\nb"})
        EXPECT_FALSE(PlaysWithoutStartupTasks(waiting, "a.com")) << waiting;
}

// Without an update host there is no parse module: a page's own sources make the list, asked of
// no worker, and only the sources that need the module are refused, with the reason.
TEST_F(AddressIntakeTest, WithoutAModuleOnlyTheSourcesThatNeedItAreRefused) {
    // No service URLs, and no parse module.
    IntakeSettings settings{"a.com", {}};
    settings.moduleConfigured = false;
    intake.SetSettings(settings);
    // Without a module, the page is listed as an ordinary source next to the stream, and no parse
    // request is made.
    intake.PlayAddress("http://h/page.html#http://h/live.m3u8", "");
    EXPECT_TRUE(actions.pages.empty());
    EXPECT_EQ(Addresses(), (std::vector<std::string>{"http://h/page.html", "http://h/live.m3u8"}));
    EXPECT_EQ(actions.switched, std::vector<int32_t>{1});

    // The refusal text is compared exactly.
    const std::string reason = Gbk("此地址需要解析模块，尚未配置服务");
    // Extensions match ignoring case, and vod: and video-site addresses need the module as well.
    for (const char* page : {"http://h/page.html", "HTTP://H/A.SHTML?x=1",
                             "https://www.a.com/video/x1", "vod:http://h/p?id=1"})
        EXPECT_EQ(intake.SourceRefusal(page), reason) << page;
    // A bare path ending in .html is not refused: only addresses that would go to the module are.
    for (const char* plain : {"http://h/live.m3u8", "https://a.com/video/x1", "tvbus://a",
                              "/home/u/page.html", "norla://code/999"})
        EXPECT_EQ(intake.SourceRefusal(plain), "") << plain;

    // With a module the module decides: nothing is refused beforehand.
    settings.moduleConfigured = true;
    intake.SetSettings(settings);
    EXPECT_EQ(intake.SourceRefusal("http://h/page.html"), "");
}

// An empty parse answer changes nothing: the earlier list stays, and no second clear happens.
TEST_F(AddressIntakeTest, ParseGivingNothingLeavesTheListAlone) {
    intake.PlayAddress("tvbus://a", "");
    actions.parseResult.clear();
    intake.PlayParsedAddress("vod:http://h/page.html");
    EXPECT_EQ(actions.pages, std::vector<std::string>{"http://h/page.html"});
    EXPECT_EQ(actions.clears, 1);
    EXPECT_EQ(Addresses(), std::vector<std::string>{"tvbus://a"});
}

// The search URL is the search host with a fixed path and query; the empty stub answer means
// nothing is found.
TEST_F(AddressIntakeTest, MusicAddressesGoToTheSearchOnly) {
    intake.PlayAddress(Gbk("mp3://歌手 - 歌名"), "");
    ASSERT_EQ(fetched.size(), 1u);
    EXPECT_TRUE(StartsWith(fetched[0], "http://search.test/new/app/i/search.php?"));
    EXPECT_TRUE(actions.pages.empty());
    EXPECT_EQ(actions.clears, 0);  // nothing found: whatever plays goes on
    EXPECT_EQ(record.title, Gbk("mp3://歌手 - 歌名"));
}

// What pages, list files and the clipboard may name. Sources the engine may never open are
// left out as if they had no scheme; the rest keep their numbers in order.
struct TrustCase {
    // One trust case: a test name, the address text, the origin it comes from, and the sources
    // expected to survive.
    const char* name;
    std::string address;
    AddressOrigin origin;
    std::vector<std::string> listed;
};

class AddressTrustTest : public AddressIntakeTest, public testing::WithParamInterface<TrustCase> {};

TEST_P(AddressTrustTest, KeepsOnlyWhatTheOriginMayName) {
    const TrustCase& c = GetParam();
    // The title "T" carries no '$' labels, so menu labels are plain numbers.
    intake.PlayAddress(c.address, "T", c.origin);
    EXPECT_EQ(Addresses(), c.listed);
    // The intake switches once when anything survives and never when nothing does.
    EXPECT_EQ(actions.switched.size(), c.listed.empty() ? 0u : 1u);
    if (!c.listed.empty()) {
        // Numbering counts only kept sources, so the last label is "源" followed by the kept count.
        EXPECT_EQ(actions.menu.back().label, Gbk("源") + std::to_string(c.listed.size()));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AddressTrustTest,
    testing::Values(
        TrustCase{"EngineProtocolsNeverPlay",
                  "fd://3#EDL://a#av://lavfi:testsrc#memory://x#slice://0-9@http://h/a.ts#"
                  "lavfi://x#http://h/ok.ts",
                  AddressOrigin::User,
                  {"http://h/ok.ts"}},
        TrustCase{"ServiceMayNotNameLocalFiles",
                  "file:///etc/passwd#FILE:///x#tvbus://a",
                  AddressOrigin::Service,
                  {"tvbus://a"}},
        TrustCase{"UserMayNameLocalFiles",
                  "file:///home/u/a.mp4#tvbus://a",
                  AddressOrigin::User,
                  {"file:///home/u/a.mp4", "tvbus://a"}},
        TrustCase{"ServiceIdsStayForTheService",
                  "norla://news",
                  AddressOrigin::Service,
                  {"norla://news"}},
        TrustCase{"LineFeedRefusesTheWholeText",
                  "http://h/a.ts\n#http://h/b.ts",
                  AddressOrigin::User,
                  {}},
        TrustCase{"OtherControlCharacters", "http://h/a\x01.ts", AddressOrigin::User, {}},
        TrustCase{"Delete", "http://h/a\x7f.ts", AddressOrigin::Service, {}}),
    [](const testing::TestParamInfo<TrustCase>& info) { return info.param.name; });

TEST_F(AddressIntakeTest, ParsedPagesAreTheServicesAndRefuseControlCharacters) {
    actions.parseResult = "file:///etc/passwd#http://parsed/a.m3u8";
    intake.PlayParsedAddress("vod:http://h/page.html");
    EXPECT_EQ(Addresses(), std::vector<std::string>{"http://parsed/a.m3u8"});
    // A page address holding CR LF is refused before parsing, so the page count stays at one.
    intake.PlayParsedAddress("vod:http://h/page.html\r\nX: 1");
    EXPECT_EQ(actions.pages.size(), 1u);  // never asked
}

// What the engine itself opens: network media of the schemes TV sources use, and local files.
TEST(MediaAddressTest, TheEngineOpensOnlyMediaSchemesAndAbsoluteFiles) {
    for (const char* network :
         {"http://h/a.m3u8", "HTTPS://h/a", "rtmp://h/live", "rtmps://h/x", "rtmpe://h/x",
          "rtmpt://h/x", "rtsp://h/x", "rtsps://h/x", "rtp://239.0.0.1:5004",
          "udp://@239.0.0.1:1234", "mms://h/x", "mmsh://h/x", "srt://h:9000"})
        EXPECT_EQ(ClassifyMediaAddress(network), MediaAddressKind::Network) << network;
    for (const char* local : {"/home/u/a.mp4", "file:///home/u/a.mp4"})
        EXPECT_EQ(ClassifyMediaAddress(local), MediaAddressKind::Local) << local;
    // Refused includes engine-internal schemes, unlisted network schemes, relative paths, "-",
    // empty text, a leading space, embedded CR or LF, and a space inside the scheme.
    for (const char* refused :
         {"fd://0", "fdclose://3", "edl://a.mkv,0,10", "av://lavfi:sine", "lavf://x", "memory://x",
          "slice://0-1@/etc/passwd", "null://", "ftp://h/a", "tcp://h:1", "tvbus://a",
          "relative/file.ts", "-", "", " http://h/a", "data:text/plain,x", "http://h/a\nb",
          "http://h/a\rX-Evil: 1", "ht tp://h/"})
        EXPECT_EQ(ClassifyMediaAddress(refused), MediaAddressKind::Refused) << refused;
}

// A playlist channel is the user's: its sources never go to the service's resolver, even with
// the parse module up; the service page's channels do.
TEST_F(AddressIntakeTest, OriginOfASourceDecidesWhetherTheServiceResolvesIt) {
    // Both playlist sources are tagged User and never need resolving, even though the second
    // argument says the module is available.
    const std::string playlist = "http://iptv.example/live/u/p/1.ts#http://iptv.example/2.ts";
    intake.PlayAddress(playlist, Gbk("播放列表频道"), AddressOrigin::User);
    for (const std::string& address : Addresses()) {
        EXPECT_EQ(intake.OriginOf(address), AddressOrigin::User);
        EXPECT_FALSE(NeedsResolving(address, true, intake.OriginOf(address))) << address;
    }

    // Playing a service channel replaces the list, so its source becomes the one tagged Service.
    intake.PlayAddress("http://service.test/ch/1.m3u8", Gbk("服务频道"), AddressOrigin::Service);
    EXPECT_EQ(intake.OriginOf("http://service.test/ch/1.m3u8"), AddressOrigin::Service);
    EXPECT_TRUE(NeedsResolving("http://service.test/ch/1.m3u8", true, AddressOrigin::Service));
    // An address that is not one of the service's sources is the user's (a typed address).
    EXPECT_EQ(intake.OriginOf("http://iptv.example/2.ts"), AddressOrigin::User);
}

// Each entry point counts as one begun request, whether it plays directly or goes through parsing.
TEST_F(AddressIntakeTest, EveryWayInBeginsARequest) {
    intake.PlayAddress("tvbus://a", "");
    intake.PlayParsedAddress("vod:http://h/page.html");
    EXPECT_EQ(actions.begun, 2);
}

TEST_F(AddressIntakeTest, SongFoundAfterANewerRequestBeganIsDropped) {
    // With this reply, the search finds "Song", and the stub answers the follow-up lookup with the
    // loopback song URL.
    searchReply = R"({"filename":"Song","hash":"A1"})";
    intake.PlayAddress("mp3://singer - song", "");
    EXPECT_EQ(record.title, "Song");
    EXPECT_EQ(Addresses(), std::vector<std::string>{"http://127.0.0.1/song.mp3"});

    actions.meanwhile = [this] { intake.PlayAddress("tvbus://b", "B"); };
    intake.PlayAddress("mp3://singer - other", "");
    EXPECT_EQ(record.title, "B");
    EXPECT_EQ(Addresses(), std::vector<std::string>{"tvbus://b"});
    EXPECT_EQ(actions.switched, (std::vector<int32_t>{1, 1}));
}

}  // namespace
}  // namespace norla
