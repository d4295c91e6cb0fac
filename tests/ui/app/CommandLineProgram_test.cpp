// The player's command line, driven through the real program: what it plays, what it prints,
// and a second start handing its words to the running player.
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
using test::RunTool;

// --help and --version answer without a display; an unknown option is a usage error.
TEST(CommandLineProgramTest, HelpAndVersionNeedNoDisplay) {
    struct Case {
        QStringList arguments;
        int exitCode;
        QString output;  // the start of standard output
    };
    const Case cases[] = {
        {{u"--help"_s}, 0, u"Usage: norla [OPTION]... [ADDRESS|FILE|PLAYLIST]..."_s},
        {{u"http://127.0.0.1:9/a.m3u8"_s, u"-V"_s}, 0, u"norla 1."_s},
        {{u"--bogus"_s}, 2, u""_s},
    };
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& name : {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"QT_QPA_PLATFORM"_s})
        environment.remove(name);
    for (const Case& c : cases) {
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(QString::fromUtf8(NORLA_PROGRAM), c.arguments);
        ASSERT_TRUE(program.waitForFinished(20000)) << c.arguments.join(u' ').toStdString();
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), c.exitCode) << c.arguments.join(u' ').toStdString();
        const QString output = QString::fromUtf8(program.readAllStandardOutput());
        EXPECT_TRUE(c.output.isEmpty() ? output.isEmpty() : output.startsWith(c.output))
            << c.arguments.join(u' ').toStdString() << ": " << output.toStdString();
        if (c.exitCode != 0) {
            EXPECT_TRUE(program.readAllStandardError().contains("unknown option --bogus"));
        }
    }
}

// A relative file plays once the player is up; a later start hands its address to this player,
// ends with success, and brings the minimized window back.
TEST(CommandLineProgramTest, AFilePlaysAndASecondStartHandsOverItsAddress) {
    Desktop desktop;
    test::TempDir folder;
    const fs::path clip = folder / "clip.mp4";
    ASSERT_EQ(
        QProcess::execute(u"ffmpeg"_s, {u"-loglevel"_s, u"error"_s, u"-y"_s, u"-f"_s, u"lavfi"_s,
                                        u"-i"_s, u"testsrc=size=160x120:rate=25"_s, u"-t"_s,
                                        u"30"_s, u"-c:v"_s, u"libx264"_s, u"-pix_fmt"_s,
                                        u"yuv420p"_s, QString::fromStdString(clip.string())}),
        0);
    test::PlayerProgram player;
    player.Process().setWorkingDirectory(QString::fromStdString(folder.Path().string()));
    ASSERT_TRUE(player.Start({}, {u"clip.mp4"_s}));
    ASSERT_TRUE(player.WaitUntilUp()) << player.Log();
    ASSERT_TRUE(player.LogShows("play: file://" + clip.string(), 30000)) << player.Log();
    ASSERT_TRUE(player.LogShows("state: 5", 30000)) << player.Log();

    const QString window = player.MainWindow();
    ASSERT_FALSE(window.isEmpty());
    RunTool(u"xdotool"_s, {u"windowminimize"_s, u"--sync"_s, window});
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.MainWindow().isEmpty(); }, 10000));

    const std::string address = "http://127.0.0.1:9/second.m3u8";
    EXPECT_EQ(player.StartAgain({QString::fromStdString(address)}), 0);
    EXPECT_TRUE(player.LogShows("play: " + address, 30000)) << player.Log();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !player.MainWindow().isEmpty(); }, 10000));
    EXPECT_EQ(player.Process().state(), QProcess::Running);
    EXPECT_TRUE(player.Close());
}

// --verbose sends the diagnostics log to standard error instead of NORLA_LOG's file; the
// player's warnings go there too, under their category.
TEST(CommandLineProgramTest, VerboseLogsToStandardError) {
    Desktop desktop;
    test::PlayerProgram player;
    player.CaptureErrors();
    const std::string address = "http://127.0.0.1:9/verbose.m3u8";
    ASSERT_TRUE(player.Start({}, {u"--verbose"_s, QString::fromStdString(address)}));
    QByteArray errors;
    const bool shown = QTest::qWaitFor(
        [&] {
            errors += player.Process().readAllStandardError();
            return errors.contains("\nplay: " + QByteArray::fromStdString(address)) &&
                   errors.contains("norla.engine: playback ended");
        },
        60000);
    EXPECT_TRUE(shown) << errors.toStdString();
    EXPECT_TRUE(errors.contains("\nstatus: "));
    EXPECT_EQ(player.Log(), "");
    EXPECT_TRUE(player.Close());
}

}  // namespace
}  // namespace norla
