// M3U playlists through the real player: a playlist named in tv.txt shows as grouped channels
// with what is on from the guide it names, its entries' options reach the stream's host, a dead
// entry fails over to another of the same name, a remote list is kept and shown from its copy while
// the host is down, and a playlist given on the command line is added to tv.txt.
#include <gtest/gtest.h>

#include <QTest>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "player/core/DeviceIdentity.h"
#include "tests/support/FixtureServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/program/PageProbe.h"
#include "tests/support/program/PlayerProgram.h"

using namespace Qt::StringLiterals;

namespace norla {
namespace {

namespace fs = std::filesystem;

const QString kPageShown =
    u"document.readyState == 'complete' && document.getElementById('tvlist')"_s;

QString LinkTo(const QString& hrefPart) {
    return u"document.querySelector(\"a[href*='"_s + hrefPart + u"']\") != null"_s;
}

// The demo's playlist, as its tv.txt names it: options the service checks, and failover.
TEST(PlaylistProgramTest, DemoPlaylistEntriesPlayWithTheirOptionsAndFailOver) {
    test::Desktop desktop;
    test::DemoProfile demo;
    ASSERT_TRUE(demo.Ready()) << demo.Output();
    test::PlayerProgram player;
    test::PageProbe page(player);
    demo.ApplyTo(player);
    ASSERT_TRUE(player.Start());
    ASSERT_TRUE(player.WaitUntilUp()) << player.Log();
    ASSERT_TRUE(page.Attach(u"page.html"_s));
    // Fetched on a worker after the page first showed, then shown again.
    ASSERT_TRUE(page.WaitFor(kPageShown + u" && "_s + LinkTo(u"/live/agent.m3u8"_s), 30000))
        << player.Log();
    EXPECT_TRUE(fs::is_directory(demo.Home() / "lists"));
    // The playlist names the demo's guide: fetched and kept, what is on shows under the channels.
    EXPECT_TRUE(page.WaitFor(u"document.querySelectorAll('a[data-g]').length >= 3"_s, 30000))
        << player.Log();
    EXPECT_FALSE(fs::is_empty(demo.Home() / "guides"));

    // The guarded stream answers 403 unless the entry's user agent and referer come along.
    ASSERT_TRUE(page.ClickChannelLink(u"/live/agent.m3u8|"_s));
    ASSERT_TRUE(player.LogShows("engine: OpenA " + demo.Base() + "/live/agent.m3u8\n", 20000))
        << player.Log();
    EXPECT_TRUE(player.LogShows("state: 5", 30000)) << player.Log();
    EXPECT_TRUE(player.LogShows("status: 正在播放中 > 需要请求头 · ", 20000)) << player.Log();

    // The failover channel: two entries of one name, the first dead.
    QTest::qWait(1200);  // past the page's pause between two link clicks
    ASSERT_TRUE(page.ClickChannelLink(u"/live/dead.m3u8"_s));
    EXPECT_TRUE(player.LogShows("play: " + demo.Base() + "/live/backup.m3u8", 30000))
        << player.Log();
    EXPECT_TRUE(player.Close());
}

TEST(PlaylistProgramTest, RemoteListIsKeptShownFromItsCopyWithTheHostDownAndItsAgentIsSent) {
    test::Desktop desktop;
    auto server = std::make_unique<test::FixtureServer>();
    const std::string address = server->Url("/tv/list.m3u");
    server->Reply("/tv/list.m3u",
                  "#EXTM3U\n"
                  "#EXTINF:-1 group-title=\"Films\",Kept Film\n" +
                      server->Url("/stream/film.mp4") +
                      "\n"
                      "#EXTINF:-1 group-title=\"Films\",Agent Film\n"
                      "#EXTVLCOPT:http-user-agent=ListAgent/2.0 (test)\n"
                      "#EXTVLCOPT:http-referrer=http://lists.test/\n" +
                      server->Url("/stream/agent.mp4") + "\n",
                  "audio/x-mpegurl");
    test::PlayerProgram player;
    test::PageProbe page(player);
    player.WriteSettings("\"ismytv\"=dword:00000001\n");
    test::WriteFile(player.Home() / "tv.txt", "远程,m3u:" + address + "\n");

    ASSERT_TRUE(player.Start());
    ASSERT_TRUE(player.WaitUntilUp()) << player.Log();
    ASSERT_TRUE(page.Attach(u"page.html"_s));
    ASSERT_TRUE(page.WaitFor(kPageShown + u" && "_s + LinkTo(u"/stream/agent.mp4"_s), 30000))
        << player.Log();
    EXPECT_TRUE(page.Evaluate(u"document.body.innerText.includes('远程 · Films')"_s).toBool());

    // The stream's host sees the entry's own user agent and referer.
    ASSERT_TRUE(page.ClickChannelLink(u"/stream/agent.mp4"_s));
    const auto agentRequest = [&server]() -> std::optional<test::RecordedRequest> {
        for (const test::RecordedRequest& request : server->Requests()) {
            if (request.path == "/stream/agent.mp4")
                return request;
        }
        return std::nullopt;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return agentRequest().has_value(); }, 30000)) << player.Log();
    EXPECT_EQ(agentRequest()->Header("User-Agent"), "ListAgent/2.0 (test)");
    EXPECT_EQ(agentRequest()->Header("Referer"), "http://lists.test/");
    ASSERT_TRUE(player.Close());

    // The host is gone: the next start shows the kept copy at once.
    server.reset();
    ASSERT_TRUE(player.Start());
    ASSERT_TRUE(player.WaitUntilUp()) << player.Log();
    ASSERT_TRUE(page.Attach(u"page.html"_s));
    ASSERT_TRUE(page.WaitFor(kPageShown, 30000));
    EXPECT_TRUE(page.Evaluate(LinkTo(u"/stream/film.mp4"_s)).toBool()) << player.Log();
    EXPECT_TRUE(player.Close());
}

// Lists from the network are outside input: one names local files and a local guide, another
// has more channels than a page may; neither gets through, and the status line names the second.
TEST(PlaylistProgramTest, RemoteListsNameNothingLocalAndAListPastTheCapIsRefused) {
    test::Desktop desktop;
    test::FixtureServer server;
    test::TempDir local;
    test::WriteFile(local / "private.ts", "secret");
    test::WriteFile(local / "private.xml",
                    "<tv><programme start=\"20200101000000\" stop=\"20990101000000\" "
                    "channel=\"net\"><title>Private</title></programme></tv>");
    server.Reply("/tv/list.m3u",
                 "#EXTM3U url-tvg=\"" + (local / "private.xml").string() +
                     "\"\n"
                     "#EXTINF:-1 tvg-id=\"net\",Secret\nfile://" +
                     (local / "private.ts").string() +
                     "\n"
                     "#EXTINF:-1 tvg-id=\"net\",Path\n" +
                     (local / "private.ts").string() +
                     "\n"
                     "#EXTINF:-1 tvg-id=\"net\",Net\nhttp://127.0.0.1:9/net.m3u8\n",
                 "audio/x-mpegurl");
    std::string bomb = "#EXTM3U\n";
    for (size_t i = 0; i <= 200000; ++i)
        bomb += "http://127.0.0.1:9/a\n";
    server.Reply("/tv/big.m3u", bomb, "audio/x-mpegurl");
    test::PlayerProgram player;
    test::PageProbe page(player);
    player.WriteSettings("\"ismytv\"=dword:00000001\n");
    test::WriteFile(player.Home() / "tv.txt", "远程,m3u:" + server.Url("/tv/list.m3u") +
                                                  "\n大列表,m3u:" + server.Url("/tv/big.m3u") +
                                                  "\n");

    ASSERT_TRUE(player.Start());
    ASSERT_TRUE(player.WaitUntilUp()) << player.Log();
    ASSERT_TRUE(page.Attach(u"page.html"_s));
    ASSERT_TRUE(page.WaitFor(kPageShown + u" && "_s + LinkTo(u"/net.m3u8"_s), 30000))
        << player.Log();
    EXPECT_TRUE(player.LogShows("status: 列表过大，未载入：大列表", 30000)) << player.Log();
    EXPECT_FALSE(fs::exists(player.Home() / "lists" / DigestHex(server.Url("/tv/big.m3u"))));
    EXPECT_FALSE(page.Evaluate(LinkTo(u"private.ts"_s)).toBool());
    EXPECT_FALSE(page.Evaluate(u"document.querySelectorAll('a[data-g]').length > 0"_s).toBool());
    EXPECT_TRUE(player.Close());
}

TEST(PlaylistProgramTest, APlaylistOnTheCommandLineIsAddedToTheListAndShown) {
    test::Desktop desktop;
    test::TempDir folder;
    const fs::path list = folder / "家庭 频道.m3u8";
    test::WriteFile(list,
                    "\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:-1 group-title=\"新闻\",本地新闻\r\n"
                    "http://127.0.0.1:9/news.m3u8\r\n");
    test::PlayerProgram player;
    test::PageProbe page(player);
    player.WriteSettings("\"ismytv\"=dword:00000001\n");
    test::WriteFile(player.Home() / "tv.txt", "频道\na,http://127.0.0.1:9/a.m3u8\n");
    ASSERT_TRUE(player.Start({}, {QString::fromStdString(list.string())}));
    ASSERT_TRUE(player.WaitUntilUp()) << player.Log();
    ASSERT_TRUE(page.Attach(u"page.html"_s));
    ASSERT_TRUE(page.WaitFor(kPageShown + u" && "_s + LinkTo(u"/news.m3u8"_s), 30000))
        << player.Log();
    // Text of a category not laid out yet is left out of innerText: wait for it.
    EXPECT_TRUE(page.WaitFor(u"document.body.innerText.includes('家庭 频道 · 新闻')"_s, 10000));
    EXPECT_EQ(test::ReadFile(player.Home() / "tv.txt"),
              "频道\na,http://127.0.0.1:9/a.m3u8\n家庭 频道,m3u:" + list.string() + "\n");
    EXPECT_EQ(player.Log().find("play: file://"), std::string::npos) << player.Log();

    // Handed over by a second start: listed once, nothing plays.
    EXPECT_EQ(player.StartAgain({QString::fromStdString(list.string())}), 0);
    QTest::qWait(1500);
    EXPECT_EQ(test::ReadFile(player.Home() / "tv.txt"),
              "频道\na,http://127.0.0.1:9/a.m3u8\n家庭 频道,m3u:" + list.string() + "\n");
    EXPECT_EQ(player.Log().find("play: file://"), std::string::npos) << player.Log();
    EXPECT_TRUE(player.Close());
}

}  // namespace
}  // namespace norla
