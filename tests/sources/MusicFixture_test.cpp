/*
 * Runs the whole music search over HTTP against a loopback FixtureServer that serves the search,
 * audio and MV answers. The test checks the query of each of the three requests, including keys
 * built by DigestHex from a hash followed by a salt. It also checks that one song becomes two
 * labelled sources, audio first and MV second, and that source 1 is started.
 */
#include <gtest/gtest.h>

#include "player/core/DeviceIdentity.h"
#include "player/core/Text.h"
#include "player/sources/AddressIntake.h"
#include "tests/support/FixtureServer.h"
#include "tests/support/RecordingSourceActions.h"

namespace norla {
namespace {

using test::RecordingSourceActions;

// The whole search over HTTP, with the music service's UTF-8 answers on loopback.
TEST(MusicFixtureTest, SongFromTheServiceBecomesTwoSources) {
    test::FixtureServer server;
    server.Reply(
        "/new/app/i/search.php",
        R"({"data":{"info":[{"filename":"歌手 - 歌名","hash":"A1","mvhash":"MV123456789"}]}})",
        "application/json; charset=utf-8");
    server.Reply("/i/", R"({"status":1,"url":"http:\/\/127.0.0.1\/a.mp3"})", "application/json");
    server.Reply("/interface/index/", R"({"downurl":"http:\/\/127.0.0.1\/v.mp4"})", "text/html");
    RecordingSourceActions actions;
    PlayRecord record;
    AddressIntake intake(actions, record);
    // No video sites; all three service URLs point at the server, followed by the audio salt and
    // the MV salt.
    intake.SetSettings({"", {server.Url(""), server.Url(""), server.Url(""), "salt", "vsalt"}});

    // The "$$" between singer and song is sent as "-" in the percent-encoded keyword.
    intake.PlayAddress(Gbk("mp3://歌手$$歌名"), "");

    const std::vector<test::RecordedRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].query,
              "cmd=300&pagesize=1&page=1&keyword=%E6%AD%8C%E6%89%8B-%E6%AD%8C%E5%90%8D");
    // The audio key digests the song hash followed by the first salt.
    EXPECT_EQ(requests[1].query, "cmd=4&pid=3&authType=1&hash=A1&key=" + DigestHex("A1salt"));
    // The MV key digests the mvhash followed by the second salt.
    EXPECT_EQ(requests[2].query,
              "cmd=100&hash=MV123456789&key=" + DigestHex("MV123456789vsalt") + "&pid=1&ext=mp4");
    // The title is the filename the search answered, shown in GBK like the rest of the interface
    // text.
    EXPECT_EQ(record.title, Gbk("歌手 - 歌名"));
    ASSERT_EQ(actions.menu.size(), 2u);
    EXPECT_EQ(actions.menu[0].address, "http://127.0.0.1/a.mp3");
    EXPECT_EQ(actions.menu[0].label, Gbk("源1-MP3音频"));
    EXPECT_EQ(actions.menu[1].address, "http://127.0.0.1/v.mp4");
    EXPECT_EQ(actions.menu[1].label, Gbk("源2-MV视频"));
    EXPECT_EQ(actions.switched, std::vector<int32_t>{1});
}

}  // namespace
}  // namespace norla
