// Starts the real player program under the test display and drives it from outside.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTest>

#include <filesystem>

#include "tests/support/TempDir.h"
#include "tests/support/program/PlayerProgram.h"

namespace norla {
namespace {

namespace fs = std::filesystem;
using test::Desktop;
using test::ReadFile;
using test::RunTool;
using test::WriteFile;

// home and config are references bound to the player's directories. They are declared after player
// so that player exists when they are initialized, and they stay valid as long as it does.
class NorlaProgramTest : public testing::Test {
  protected:
    std::string Log() const { return player.Log(); }
    bool LogShows(const std::string& text, int timeoutMs) {
        return player.LogShows(text, timeoutMs);
    }

    test::PlayerProgram player;
    const std::filesystem::path& home = player.Home();
    const std::filesystem::path& config = player.Config();
};

TEST_F(NorlaProgramTest, PlaysALocalFileAndStoresTheVolumeOnClose) {
    Desktop desktop;
    const fs::path clip = home / "clip.mp4";
    // ffmpeg renders a six-second 320x240 test pattern as H.264 into the player's home. Its file
    // URL is then passed to Start so the player opens it at launch.
    ASSERT_EQ(
        QProcess::execute("ffmpeg", {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                     "testsrc=size=320x240:rate=25", "-t", "6", "-c:v", "libx264",
                                     "-pix_fmt", "yuv420p", QString::fromStdString(clip.string())}),
        0);
    ASSERT_TRUE(player.Start("file://" + QString::fromStdString(clip.string())));

    ASSERT_TRUE(LogShows("play: file://" + clip.string(), 60000)) << Log();
    // The status text is checked only after the play line and then the state line have appeared.
    ASSERT_TRUE(LogShows("state: 5", 20000)) << Log();
    EXPECT_NE(Log().find("status: 正在播放中 > clip.mp4"), std::string::npos) << Log();
    // The support files the player wrote for itself.
    EXPECT_TRUE(fs::exists(home / "mpv.conf"));
    EXPECT_TRUE(fs::exists(home / "logo.png"));
    EXPECT_TRUE(fs::exists(home / "input.conf"));

    // The video is drawn inside the player area, not in a window of the engine's own.
    EXPECT_TRUE(RunTool("xdotool", {"search", "--name", " - mpv$"}).trimmed().isEmpty());

    // A screenshot larger than 1000 bytes rules out an empty or near-empty image.
    EXPECT_GT(fs::file_size(player.Screenshot("norla-playing.png")), 1000u);

    ASSERT_FALSE(player.MainWindow().isEmpty());
    ASSERT_TRUE(player.Close()) << Log();
    EXPECT_EQ(player.Process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(player.Process().exitCode(), 0);
    // The volume written on close is the same stored value CommandsProgram_test expects after a
    // run with no stored options.
    EXPECT_NE(ReadFile(config / "Norla/settings.reg").find("\"volume\"=dword:0000005f"),
              std::string::npos);
}

TEST_F(NorlaProgramTest, UnwritableSupportFileEndsSilentlyWithoutAWindow) {
    // mpv.conf is a dangling link into a folder that doesn't exist, so writing it fails. The
    // program then exits with code 0 before any engine or status line is logged; logo.png is still
    // written and input.conf is not.
    fs::create_symlink(home / "missing-folder/mpv.conf", home / "mpv.conf");
    ASSERT_TRUE(player.Start());
    ASSERT_TRUE(player.Process().waitForFinished(20000));
    EXPECT_EQ(player.Process().exitCode(), 0);
    EXPECT_TRUE(fs::exists(home / "logo.png"));
    EXPECT_FALSE(fs::exists(home / "input.conf"));
    EXPECT_EQ(Log().find("status:"), std::string::npos);
    EXPECT_EQ(Log().find("engine:"), std::string::npos);
}

}  // namespace
}  // namespace norla
