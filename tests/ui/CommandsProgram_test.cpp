// The shortcuts and the stored options of the real player program, driven from outside.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <filesystem>

#include "tests/support/TempDir.h"

namespace norla {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::WriteFile;

// Runs a tool to completion and returns its trimmed standard output. A tool that fails to start or
// runs past 30 seconds yields an empty string, which callers read as no result; MainWindow() then
// finds no window, for example.
QString Tool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// Keeps a window manager on the display for the length of a test. If the root window already names
// a supporting window manager, nothing is started; otherwise openbox is launched here and stopped
// when the object goes out of scope.
class Desktop {
  public:
    Desktop() {
        // xprop prints "window id" only when the root window carries the _NET_SUPPORTING_WM_CHECK
        // property, which a running EWMH window manager sets.
        if (Tool("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}).contains("window id"))
            return;
        manager_.start("openbox", {});
        manager_.waitForStarted();
        // waitForStarted only says the process exists, so the fixed second gives openbox time to
        // take over the display before the player maps its windows.
        QTest::qWait(1000);
    }
    ~Desktop() {
        // Only a manager this object started is stopped. When one was already running, manager_
        // never started and stays NotRunning.
        if (manager_.state() != QProcess::NotRunning) {
            manager_.terminate();
            manager_.waitForFinished(3000);
        }
    }

  private:
    QProcess manager_;
};

// Each test gets fresh home and config directories. Settings() must come before Start(), which
// points the player at those directories through environment variables. Keys() sends X key events
// to the visible main window, and Close() ends the program with alt+F4 and expects exit code 0.
class CommandsProgramTest : public testing::Test {
  protected:
    CommandsProgramTest() {
        fs::create_directories(home / "codecs");
        fs::create_directories(config / "Norla");
        WriteFile(home / "codecs/mediaplayer.ax", "not a module");
    }

    // extra is appended after the two fixed values, so callers pass whole `"name"=value` lines
    // ending in newlines. Each call rewrites the file, which OptionsSurviveARestart uses to put
    // new stored values in place between two runs.
    void Settings(const std::string& extra) {
        // Loopback only: the update host and the list page are a closed local port.
        WriteFile(config / "Norla/settings.reg",
                  "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Norla]\n"
                  "\"updateurl\"=\"http://127.0.0.1:9\"\n"
                  "\"mobileurl\"=\"http://127.0.0.1:9\"\n" +
                      extra);
    }

    void Start() {
        // Removing the log means LogShows only matches text from this run. Without it, a second
        // Start in the same test would see the previous run's lines at once.
        fs::remove(home / "log.txt");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("NORLA_HOME", QString::fromStdString(home.Path().string()));
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString(config.Path().string()));
        environment.insert("NORLA_LOG", QString::fromStdString((home / "log.txt").string()));
        environment.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
        // The xcb platform keeps the program's windows on the X display that xdotool, xprop and
        // xclip talk to.
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.insert("QT_QUICK_BACKEND", "software");
        player.setProcessEnvironment(environment);
        // The player's standard error goes to the test's own standard error, so its messages show
        // up in the test output.
        player.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        player.start(NORLA_PROGRAM, {});
        ASSERT_TRUE(player.waitForStarted());
        // Up once the start-up tasks have shown their texts.
        ASSERT_TRUE(LogShows("engine: SetConfig 404", 60000)) << Log();
        // The main window is found by its exact title. The extra 1.5 seconds lets it settle before
        // any keys are sent.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !MainWindow().isEmpty(); }, 30000));
        QTest::qWait(1500);
    }

    QString MainWindow() const {
        // xdotool prints one id per matching visible window. Only the first is kept, and empty
        // output gives an empty string.
        return Tool("xdotool", {"search", "--onlyvisible", "--name", "^Norla$"})
            .split('\n')
            .first();
    }

    void Keys(const QString& keys) {
        const QString window = MainWindow();
        // windowactivate --sync waits until the window is active, so the key reaches the player
        // and not whatever had focus. --clearmodifiers releases held modifiers while the keys are
        // typed.
        QProcess::execute("xdotool", {"windowactivate", "--sync", window});
        QProcess::execute("xdotool", {"key", "--clearmodifiers", keys});
    }

    void Close() {
        // alt+F4 is handled by the window manager, which each test keeps running through its
        // Desktop.
        Keys("alt+F4");
        ASSERT_TRUE(player.waitForFinished(20000));
        EXPECT_EQ(player.exitCode(), 0);
    }

    std::string Log() const { return ReadFile(home / "log.txt"); }
    bool LogShows(const std::string& text, int timeoutMs) {
        // Polls the log file, rereading it whole each time, until the text appears or timeoutMs
        // passes.
        return QTest::qWaitFor([&] { return Log().find(text) != std::string::npos; }, timeoutMs);
    }

    test::TempDir home;
    test::TempDir config;
    QProcess player;
};

TEST_F(CommandsProgramTest, CtrlVPlaysTheClipboardAddress) {
    Desktop desktop;
    Settings("");
    Start();
    QProcess clipboard;
    // xclip serves the clipboard for up to five requests and then exits.
    clipboard.start("xclip", {"-selection", "clipboard", "-loops", "5"});
    // The address has leading and trailing spaces and the expected log line has none, so the
    // player must trim what it pastes.
    clipboard.write("  http://127.0.0.1:9/live/one.m3u8 ");
    clipboard.closeWriteChannel();
    // The short wait lets xclip own the selection before ctrl+v asks for it.
    QTest::qWait(300);
    Keys("ctrl+v");
    EXPECT_TRUE(LogShows("play: http://127.0.0.1:9/live/one.m3u8\n", 20000)) << Log();
    // xclip is killed because fewer than five requests may have reached it.
    clipboard.kill();
    clipboard.waitForFinished();
    Close();
}

TEST_F(CommandsProgramTest, CtrlEnterFillsTheScreenAndEscGivesTheWindowBack) {
    Desktop desktop;
    Settings("");
    Start();
    const QString window = MainWindow();
    Keys("ctrl+Return");
    // getdisplaygeometry prints "width height", and section(' ', 0, 0) keeps the width. For "1920
    // 1080" the poll looks for "WIDTH=1920" in the active window's --shell geometry.
    const QString screen = Tool("xdotool", {"getdisplaygeometry"});
    QString active;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            active = Tool("xdotool", {"getactivewindow", "getwindowgeometry", "--shell"});
            // Both must hold: the active window spans the screen width, and the visible window
            // named Norla is no longer the original one.
            return active.contains("WIDTH=" + screen.section(' ', 0, 0)) && MainWindow() != window;
        },
        10000))
        << active.toStdString();
    // Escape is sent without activating any window, so it goes to whatever holds focus while
    // fullscreen.
    QProcess::execute("xdotool", {"key", "Escape"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return MainWindow() == window; }, 10000));
    const QString geometry = Tool("xdotool", {"getwindowgeometry", "--shell", window});
    // The main window comes back at its width of 1024, not at the screen's width.
    EXPECT_TRUE(geometry.contains("WIDTH=1024")) << geometry.toStdString();
    Close();
}

// The first run starts with no stored options, and Close writes the defaults, which are checked as
// literal lines. The second run's stored values must reach the engine as SetConfig log lines and
// be written back unchanged on close.
TEST_F(CommandsProgramTest, OptionsSurviveARestart) {
    Desktop desktop;
    Settings("");
    Start();
    Close();
    const std::string first = ReadFile(config / "Norla/settings.reg");
    for (const char* value :
         {"\"hard\"=dword:00000001", "\"quality\"=dword:00000001", "\"sound\"=dword:0000271b",
          "\"ratio\"=dword:00002721", "\"volume\"=dword:0000005f"})
        EXPECT_NE(first.find(value), std::string::npos) << value << "\n" << first;

    Settings(
        "\"sound\"=dword:0000271c\n\"quality\"=dword:00000000\n\"hard\"=dword:00000000\n"
        "\"ratio\"=dword:0000271f\n\"volume\"=dword:00000028\n");
    Start();
    // The log is read once, right after Start has already seen the "engine: SetConfig 404" text.
    const std::string log = Log();
    EXPECT_NE(log.find("engine: SetConfig 404 1"), std::string::npos) << log;
    EXPECT_NE(log.find("engine: SetConfig 305 0"), std::string::npos) << log;
    EXPECT_NE(log.find("engine: SetConfig 209 0"), std::string::npos) << log;
    EXPECT_NE(log.find("engine: SetConfig 204 4;3"), std::string::npos) << log;
    Close();
    // Close is what writes the file, so it is read only after the process has ended.
    const std::string second = ReadFile(config / "Norla/settings.reg");
    for (const char* value :
         {"\"hard\"=dword:00000000", "\"quality\"=dword:00000000", "\"sound\"=dword:0000271c",
          "\"ratio\"=dword:0000271f", "\"volume\"=dword:00000028"})
        EXPECT_NE(second.find(value), std::string::npos) << value << "\n" << second;
}

}  // namespace
}  // namespace norla
