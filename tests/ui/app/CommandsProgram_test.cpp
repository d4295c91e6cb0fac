// The shortcuts and the stored options of the real player program, driven from outside.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTest>

#include "tests/support/program/PlayerProgram.h"

using namespace Qt::StringLiterals;

namespace norla {
namespace {

using test::Desktop;
using test::ReadFile;
using test::RunTool;

class CommandsProgramTest : public testing::Test {
  protected:
    void Start() {
        ASSERT_TRUE(player.Start());
        // Up once the start-up tasks have shown their texts.
        ASSERT_TRUE(player.WaitUntilUp()) << player.Log();
    }
    void Close() {
        ASSERT_TRUE(player.Close()) << player.Log();
        EXPECT_EQ(player.Process().exitCode(), 0);
    }
    std::string Log() const { return player.Log(); }
    std::string Settings() const { return ReadFile(player.Config() / "Norla/settings.reg"); }

    test::PlayerProgram player;
};

TEST_F(CommandsProgramTest, CtrlVPlaysTheClipboardAddress) {
    Desktop desktop;
    Start();
    EXPECT_TRUE(player.Paste("  http://127.0.0.1:9/live/one.m3u8 ",
                             "play: http://127.0.0.1:9/live/one.m3u8\n"))
        << Log();
    Close();
}

TEST_F(CommandsProgramTest, CtrlEnterFillsTheScreenAndEscGivesTheWindowBack) {
    Desktop desktop;
    Start();
    const QString window = player.MainWindow();
    // Out of the centre, so that coming back centred shows.
    RunTool(u"xdotool"_s, {u"windowmove"_s, u"--sync"_s, window, u"0"_s, u"0"_s});
    player.Keys(u"ctrl+Return"_s);
    const QString screen = RunTool(u"xdotool"_s, {u"getdisplaygeometry"_s});
    QString active;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            active =
                RunTool(u"xdotool"_s, {u"getactivewindow"_s, u"getwindowgeometry"_s, u"--shell"_s});
            // The main window itself covers the screen.
            return active.contains(u"WIDTH="_s + screen.section(u' ', 0, 0)) &&
                   active.contains(u"WINDOW="_s + window);
        },
        10000))
        << active.toStdString();
    // Escape acts only while the full-screen window is up, so it is safe to press again when a
    // busy display dropped the first press.
    bool back = false;
    for (int attempt = 0; attempt < 4 && !back; ++attempt) {
        RunTool(u"xdotool"_s, {u"key"_s, u"Escape"_s});
        back = QTest::qWaitFor([&] { return player.MainWindowGeometry().width() == 1024; }, 5000);
    }
    ASSERT_TRUE(back);
    // Centred on the screen, give or take the window manager's frame, once the desktop has given
    // the window its normal size back.
    QRect geometry;
    const auto centred = [&] {
        geometry = player.MainWindowGeometry();
        const int left = (screen.section(u' ', 0, 0).toInt() - 1024) / 2;
        const int top = (screen.section(u' ', 1, 1).toInt() - geometry.height()) / 2;
        return std::abs(geometry.x() - left) <= 30 && std::abs(geometry.y() - top) <= 30;
    };
    EXPECT_TRUE(QTest::qWaitFor(centred, 5000)) << geometry.x() << "," << geometry.y() << " "
                                                << geometry.width() << "x" << geometry.height();
    EXPECT_EQ(geometry.width(), 1024);
    Close();
}

TEST_F(CommandsProgramTest, OptionsSurviveARestart) {
    Desktop desktop;
    Start();
    Close();
    const std::string first = Settings();
    for (const char* value :
         {"\"hard\"=dword:00000001", "\"quality\"=dword:00000001", "\"sound\"=dword:0000271b",
          "\"ratio\"=dword:00002721", "\"volume\"=dword:0000005f"})
        EXPECT_NE(first.find(value), std::string::npos) << value << "\n" << first;

    player.WriteSettings(
        "\"sound\"=dword:0000271c\n\"quality\"=dword:00000000\n\"hard\"=dword:00000000\n"
        "\"ratio\"=dword:0000271f\n\"volume\"=dword:00000028\n");
    Start();
    // The stored options are applied one after another once the engine exists; the start is
    // known to be up at the first of them, so each is waited for.
    for (const char* line : {"engine: SetConfig 404 1", "engine: SetConfig 305 0",
                             "engine: SetConfig 209 0", "engine: SetConfig 204 4;3"})
        EXPECT_TRUE(player.LogShows(line, 5000)) << line << "\n" << Log();
    Close();
    const std::string second = Settings();
    for (const char* value :
         {"\"hard\"=dword:00000000", "\"quality\"=dword:00000000", "\"sound\"=dword:0000271c",
          "\"ratio\"=dword:0000271f", "\"volume\"=dword:00000028"})
        EXPECT_NE(second.find(value), std::string::npos) << value << "\n" << second;
}

}  // namespace
}  // namespace norla
