// A first start, driven through the real program: without a configured service the player
// says nothing and plays what the command line names at once; with an update host that fails,
// the parse module's box shows but holds nothing.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTest>

#include <filesystem>
#include <string>

#include "tests/support/TempDir.h"
#include "tests/support/program/PlayerProgram.h"

using namespace Qt::StringLiterals;

namespace norla {
namespace {

namespace fs = std::filesystem;
using test::Desktop;
using test::RunTool;

const std::string kStartupEnded = "status: 欢迎使用“Norla”";

class FirstStartProgramTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(QProcess::execute(
                      u"ffmpeg"_s,
                      {u"-loglevel"_s, u"error"_s, u"-y"_s, u"-f"_s, u"lavfi"_s, u"-i"_s,
                       u"testsrc=size=160x120:rate=25"_s, u"-t"_s, u"30"_s, u"-c:v"_s, u"libx264"_s,
                       u"-pix_fmt"_s, u"yuv420p"_s, QString::fromStdString(clip)}),
                  0);
        // A fresh install: no module file, so a failed update has nothing to fall back on.
        fs::remove(player.Home() / "codecs/mediaplayer.ax");
    }

    // The visible window of the module's box ("错误"), empty when none shows.
    QString ModuleBox() {
        return RunTool(u"xdotool"_s,
                       {u"search"_s, u"--all"_s, u"--onlyvisible"_s, u"--pid"_s,
                        QString::number(player.Process().processId()), u"--name"_s, u"^错误$"_s})
            .split(u'\n')
            .first();
    }

    // The command-line file was asked to play before `later` happened.
    bool PlayedBefore(const std::string& later) const {
        const std::string log = player.Log();
        const size_t play = log.find("play: file://" + clip);
        return play != std::string::npos && play < log.find(later);
    }

    Desktop desktop;
    test::TempDir folder;
    const std::string clip = (folder / "clip.mp4").string();
    test::PlayerProgram player;
};

TEST_F(FirstStartProgramTest, WithoutAServiceNoBoxShowsAndTheFilePlaysAtOnce) {
    fs::remove(player.Config() / "Norla/settings.reg");  // every host a placeholder
    ASSERT_TRUE(player.Start({}, {QString::fromStdString(clip)}));
    ASSERT_TRUE(player.LogShows(kStartupEnded, 60000)) << player.Log();
    EXPECT_TRUE(player.LogShows("state: 5", 30000)) << player.Log();
    EXPECT_TRUE(PlayedBefore(kStartupEnded)) << player.Log();

    // Nothing asked the update host, and no box came; the window is the user's.
    EXPECT_EQ(player.Log().find("update.norla.invalid"), std::string::npos) << player.Log();
    EXPECT_TRUE(ModuleBox().isEmpty());
    ASSERT_TRUE(player.WaitUntilUp()) << player.Log();
    EXPECT_TRUE(ModuleBox().isEmpty());

    // A web page fails as a source, saying why, and the channel's next source plays.
    const std::string next = "http://127.0.0.1:9/next.m3u8";
    EXPECT_TRUE(player.Paste(QByteArray::fromStdString("http://127.0.0.1:9/page.html#" + next),
                             "status: 此地址需要解析模块，尚未配置服务"))
        << player.Log();
    EXPECT_TRUE(player.LogShows("play: " + next, 10000)) << player.Log();
    EXPECT_EQ(player.Log().find("play: http://127.0.0.1:9/page.html"), std::string::npos);
    EXPECT_TRUE(player.Close()) << player.Log();
}

TEST_F(FirstStartProgramTest, AFailingUpdateHostShowsTheBoxWithoutHoldingPlayback) {
    // The loopback update host's port is closed.
    ASSERT_TRUE(player.Start({}, {QString::fromStdString(clip)}));
    QString box;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !(box = ModuleBox()).isEmpty(); }, 60000))
        << player.Log();
    // The file was asked to play before the update began, and plays while the box shows.
    EXPECT_TRUE(PlayedBefore("http: GET http://127.0.0.1:9/urlparse/config.json")) << player.Log();
    EXPECT_TRUE(player.LogShows("state: 5", 30000)) << player.Log();
    EXPECT_TRUE(player.LogShows(kStartupEnded, 30000)) << player.Log();

    // The window behind the box still takes the user's keys.
    const std::string pasted = "http://127.0.0.1:9/pasted.m3u8";
    EXPECT_TRUE(player.Paste(QByteArray::fromStdString(pasted), "play: " + pasted)) << player.Log();
    EXPECT_EQ(ModuleBox(), box);

    RunTool(u"xdotool"_s, {u"windowactivate"_s, u"--sync"_s, box}, 5000);
    RunTool(u"xdotool"_s, {u"key"_s, u"--window"_s, box, u"Return"_s});
    EXPECT_TRUE(QTest::qWaitFor([&] { return ModuleBox().isEmpty(); }, 10000));
    RunTool(u"xdotool"_s, {u"keyup"_s, u"Return"_s});
    EXPECT_TRUE(player.Close()) << player.Log();
}

}  // namespace
}  // namespace norla
