// Starts the real player program under the test display and drives it from outside.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTest>

#include <filesystem>

#include "tests/support/TempDir.h"
#include "tests/support/program/PlayerProgram.h"

using namespace Qt::StringLiterals;

namespace norla {
namespace {

namespace fs = std::filesystem;
using test::Desktop;
using test::ReadFile;
using test::RunTool;
using test::WriteFile;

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
    ASSERT_EQ(
        QProcess::execute(u"ffmpeg"_s, {u"-loglevel"_s, u"error"_s, u"-y"_s, u"-f"_s, u"lavfi"_s,
                                        u"-i"_s, u"testsrc=size=320x240:rate=25"_s, u"-t"_s, u"6"_s,
                                        u"-c:v"_s, u"libx264"_s, u"-pix_fmt"_s, u"yuv420p"_s,
                                        QString::fromStdString(clip.string())}),
        0);
    ASSERT_TRUE(player.Start(u"file://"_s + QString::fromStdString(clip.string())));

    ASSERT_TRUE(LogShows("play: file://" + clip.string(), 60000)) << Log();
    ASSERT_TRUE(LogShows("state: 5", 20000)) << Log();
    // The status follows the report in the same turn of the player's event loop.
    EXPECT_TRUE(LogShows("status: 正在播放中 > clip.mp4", 5000)) << Log();
    // The support files the player wrote for itself.
    EXPECT_TRUE(fs::exists(home / "mpv.conf"));
    EXPECT_TRUE(fs::exists(home / "logo.png"));
    EXPECT_TRUE(fs::exists(home / "input.conf"));

    // The video is drawn inside the player area, not in a window of the engine's own.
    EXPECT_TRUE(
        RunTool(u"xdotool"_s, {u"search"_s, u"--name"_s, u" - mpv$"_s}).trimmed().isEmpty());

    EXPECT_GT(fs::file_size(player.Screenshot("norla-playing.png")), 1000u);

    ASSERT_FALSE(player.MainWindow().isEmpty());
    ASSERT_TRUE(player.Close()) << Log();
    EXPECT_EQ(player.Process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(player.Process().exitCode(), 0);
    EXPECT_NE(ReadFile(config / "Norla/settings.reg").find("\"volume\"=dword:0000005f"),
              std::string::npos);
}

// A run directory the player cannot write ends the start before any window: the reason goes to
// standard error and, with a display, into a message box; the exit code tells a script it failed.
TEST_F(NorlaProgramTest, UnwritableRunDirectoryEndsWithAMessageAndAFailureCode) {
    Desktop desktop;
    test::TempDir elsewhere;
    const fs::path runDirectory = elsewhere / "not-a-folder";
    WriteFile(runDirectory, "");  // a file where the run directory should be
    player.UseProfile(runDirectory, config, elsewhere / "log.txt");
    player.CaptureErrors();
    // A Return whose release got lost when an earlier box vanished mid-press would repeat into
    // this box and close it before it is seen.
    RunTool(u"xdotool"_s, {u"keyup"_s, u"Return"_s});
    ASSERT_TRUE(player.Start());

    const QString pid = QString::number(player.Process().processId());
    QString box;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            box = RunTool(u"xdotool"_s, {u"search"_s, u"--onlyvisible"_s, u"--pid"_s, pid})
                      .split(u'\n')
                      .first();
            return !box.isEmpty();
        },
        30000))
        << "running: " << (player.Process().state() == QProcess::Running)
        << " stderr: " << player.Process().readAllStandardError().toStdString();
    EXPECT_TRUE(player.MainWindow().isEmpty());
    const QString errors = QString::fromUtf8(player.Process().readAllStandardError());
    // Answering the box ends the program; asked again when a busy display drops the key.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            RunTool(u"xdotool"_s, {u"windowactivate"_s, u"--sync"_s, box}, 5000);
            RunTool(u"xdotool"_s, {u"key"_s, u"--window"_s, box, u"Return"_s});
            return player.Process().waitForFinished(3000);
        },
        30000));
    RunTool(u"xdotool"_s, {u"keyup"_s, u"Return"_s});
    EXPECT_EQ(player.Process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(player.Process().exitCode(), 1);
    const QString allErrors = errors + QString::fromUtf8(player.Process().readAllStandardError());
    EXPECT_TRUE(allErrors.contains(u"norla: 无法在运行目录中写入播放器的支持文件"_s))
        << allErrors.toStdString();
    EXPECT_TRUE(allErrors.contains(QString::fromStdString(runDirectory.string())));
    EXPECT_EQ(Log().find("engine:"), std::string::npos);
}

// Without a screen there is no box to wait for: the message and the failure code only.
TEST_F(NorlaProgramTest, UnwritableSupportFileWithoutADisplayStillReportsTheFailure) {
    fs::create_symlink(home / "missing-folder/mpv.conf", home / "mpv.conf");
    player.SetEnvironment(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    player.CaptureErrors();
    ASSERT_TRUE(player.Start());
    ASSERT_TRUE(player.Process().waitForFinished(20000));
    EXPECT_EQ(player.Process().exitCode(), 1);
    EXPECT_TRUE(QString::fromUtf8(player.Process().readAllStandardError())
                    .contains(u"norla: 无法在运行目录中写入播放器的支持文件"_s));
    // The second file is still written, the third is not, and nothing else ran.
    EXPECT_TRUE(fs::exists(home / "logo.png"));
    EXPECT_FALSE(fs::exists(home / "input.conf"));
    EXPECT_EQ(Log().find("status:"), std::string::npos);
    EXPECT_EQ(Log().find("engine:"), std::string::npos);
}

}  // namespace
}  // namespace norla
