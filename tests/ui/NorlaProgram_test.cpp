// Starts the real player program under the test display and drives it from outside.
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
using test::TempDir;
using test::WriteFile;

// Runs a helper program to its end; its standard output.
QString RunTool(const QString& program, const QStringList& arguments, int timeoutMs = 30000) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// A window manager lets the window take focus and be closed as on a desktop; one is started
// when the display has none.
class WindowManager {
  public:
    WindowManager() {
        const QString check = RunTool("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"});
        if (check.contains("window id"))
            return;
        process_.start("openbox", {});
        process_.waitForStarted();
        QTest::qWait(1000);
    }
    ~WindowManager() {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            process_.waitForFinished(3000);
        }
    }

  private:
    QProcess process_;
};

class NorlaProgramTest : public testing::Test {
  protected:
    NorlaProgramTest() {
        fs::create_directories(home / "codecs");
        fs::create_directories(config / "Norla");
        // Loopback only: the update host and the list page are a closed local port.
        WriteFile(config / "Norla/settings.reg",
                  "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Norla]\n"
                  "\"updateurl\"=\"http://127.0.0.1:9\"\n"
                  "\"mobileurl\"=\"http://127.0.0.1:9\"\n");
        // A module file that is not one: no module is loaded and no error box is shown.
        WriteFile(home / "codecs/mediaplayer.ax", "not a module");
    }

    void Start(const QString& autoplay = {}) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("NORLA_HOME", QString::fromStdString(home.Path().string()));
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString(config.Path().string()));
        environment.insert("NORLA_LOG", QString::fromStdString((home / "log.txt").string()));
        environment.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.insert("QT_QUICK_BACKEND", "software");
        if (!autoplay.isEmpty())
            environment.insert("NORLA_AUTOPLAY", autoplay);
        player.setProcessEnvironment(environment);
        player.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        player.start(NORLA_PROGRAM, {});
        ASSERT_TRUE(player.waitForStarted());
    }

    std::string Log() const { return ReadFile(home / "log.txt"); }

    bool LogShows(const std::string& text, int timeoutMs) {
        return QTest::qWaitFor([&] { return Log().find(text) != std::string::npos; }, timeoutMs);
    }

    TempDir home;
    TempDir config;
    QProcess player;
};

TEST_F(NorlaProgramTest, PlaysALocalFileAndStoresTheVolumeOnClose) {
    WindowManager windowManager;
    const fs::path clip = home / "clip.mp4";
    ASSERT_EQ(
        QProcess::execute("ffmpeg", {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                     "testsrc=size=320x240:rate=25", "-t", "6", "-c:v", "libx264",
                                     "-pix_fmt", "yuv420p", QString::fromStdString(clip.string())}),
        0);
    Start("file://" + QString::fromStdString(clip.string()));

    ASSERT_TRUE(LogShows("play: file://" + clip.string(), 60000)) << Log();
    ASSERT_TRUE(LogShows("state: 5", 20000)) << Log();
    EXPECT_NE(Log().find("status: 正在播放中 > clip.mp4"), std::string::npos) << Log();
    // The support files the player wrote for itself.
    EXPECT_TRUE(fs::exists(home / "mpv.conf"));
    EXPECT_TRUE(fs::exists(home / "logo.png"));
    EXPECT_TRUE(fs::exists(home / "input.conf"));

    // The video is drawn inside the player area, not in a window of the engine's own.
    EXPECT_TRUE(RunTool("xdotool", {"search", "--name", " - mpv$"}).trimmed().isEmpty());

    const QString shot = QString::fromStdString(fs::current_path() / "norla-playing.png");
    QProcess::execute("import", {"-window", "root", shot});
    EXPECT_GT(fs::file_size(shot.toStdString()), 1000u);

    const QString window =
        RunTool("xdotool", {"search", "--onlyvisible", "--name", "^Norla$"}).split('\n').first();
    ASSERT_FALSE(window.isEmpty());
    QProcess::execute("xdotool", {"windowactivate", "--sync", window});
    QProcess::execute("xdotool", {"key", "--clearmodifiers", "alt+F4"});
    ASSERT_TRUE(player.waitForFinished(20000));
    EXPECT_EQ(player.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(player.exitCode(), 0);
    EXPECT_NE(ReadFile(config / "Norla/settings.reg").find("\"volume\"=dword:0000005f"),
              std::string::npos);
}

TEST_F(NorlaProgramTest, UnwritableSupportFileEndsSilentlyWithoutAWindow) {
    fs::create_symlink(home / "missing-folder/mpv.conf", home / "mpv.conf");
    Start();
    ASSERT_TRUE(player.waitForFinished(20000));
    EXPECT_EQ(player.exitCode(), 0);
    EXPECT_TRUE(fs::exists(home / "logo.png"));
    EXPECT_FALSE(fs::exists(home / "input.conf"));
    EXPECT_EQ(Log().find("status:"), std::string::npos);
    EXPECT_EQ(Log().find("engine:"), std::string::npos);
}

}  // namespace
}  // namespace norla
