// The real player program against a music host that answers one byte a second: the window keeps
// taking input, a channel pasted meanwhile plays, and the song found late is dropped.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTest>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "tests/support/FixtureServer.h"
#include "tests/support/program/PlayerProgram.h"

using namespace Qt::StringLiterals;

namespace norla {
namespace {

namespace fs = std::filesystem;
using test::Desktop;
using test::RunTool;

// Visible windows of the player process (a popup menu adds one).
int VisibleWindows(test::PlayerProgram& player) {
    const QString found = RunTool(u"xdotool"_s, {u"search"_s, u"--onlyvisible"_s, u"--pid"_s,
                                                 QString::number(player.Process().processId())});
    return found.isEmpty() ? 0 : static_cast<int>(found.split(u'\n').size());
}

TEST(SlowHostProgramTest, WindowAnswersAndAChannelPastedDuringASlowMusicSearchPlays) {
    Desktop desktop;
    test::PlayerProgram player;
    const fs::path clip = player.Home() / "clip.mp4";
    ASSERT_EQ(
        QProcess::execute(u"ffmpeg"_s, {u"-loglevel"_s, u"error"_s, u"-y"_s, u"-f"_s, u"lavfi"_s,
                                        u"-i"_s, u"testsrc=size=320x240:rate=25"_s, u"-t"_s,
                                        u"20"_s, u"-c:v"_s, u"libx264"_s, u"-pix_fmt"_s,
                                        u"yuv420p"_s, QString::fromStdString(clip.string())}),
        0);

    test::FixtureServer music;
    auto dripDone = std::make_shared<std::atomic<bool>>(false);
    // A song is found, but its answer comes one byte a second.
    music.On("GET", "/new/app/i/search.php",
             [dripDone](const httplib::Request&, httplib::Response& response) {
                 static const std::string kAnswer = R"({"hash":"A1"})";
                 response.set_chunked_content_provider(
                     "application/json", [dripDone](size_t offset, httplib::DataSink& sink) {
                         std::this_thread::sleep_for(std::chrono::seconds(1));
                         sink.write(kAnswer.data() + offset, 1);
                         if (offset + 1 == kAnswer.size()) {
                             sink.done();
                             dripDone->store(true);
                         }
                         return true;
                     });
             });
    const std::string song = music.Url("/song.mp3");
    music.Reply("/i/", R"({"url":")" + song + R"("})", "application/json");
    player.WriteSettings("\"kgsearchurl\"=\"" + music.Url("") + "\"\n\"kgaudiourl\"=\"" +
                         music.Url("") + "\"\n");

    ASSERT_TRUE(player.Start(u"mp3://singer - song"_s));
    ASSERT_TRUE(player.WaitUntilUp()) << player.Log();
    ASSERT_TRUE(QTest::qWaitFor([&] { return music.RequestCount() > 0; }, 30000)) << player.Log();
    ASSERT_FALSE(dripDone->load()) << "the start-up took longer than the search";

    // The main menu opens while the search drips.
    const QString window = player.MainWindow();
    const int before = VisibleWindows(player);
    RunTool(u"xdotool"_s,
            {u"mousemove"_s, u"--window"_s, window, u"200"_s, u"200"_s, u"click"_s, u"3"_s});
    EXPECT_TRUE(QTest::qWaitFor([&] { return VisibleWindows(player) > before; }, 5000));
    player.Keys(u"Escape"_s);

    const std::string channel = "file://" + clip.string();
    ASSERT_TRUE(player.Paste(QByteArray::fromStdString(channel), "play: " + channel + "\n"))
        << player.Log();
    ASSERT_TRUE(player.LogShows("state: 5", 20000)) << player.Log();
    EXPECT_FALSE(dripDone->load()) << "the channel played only after the search ended";

    // The song found after the newer request began is never played.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dripDone->load(); }, 30000));
    QTest::qWait(2000);
    EXPECT_EQ(player.Log().find("play: " + song), std::string::npos) << player.Log();
    EXPECT_NE(player.Log().find("status: 正在播放中 > clip.mp4"), std::string::npos)
        << player.Log();
    ASSERT_TRUE(player.Close()) << player.Log();
}

}  // namespace
}  // namespace norla
