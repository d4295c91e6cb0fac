/*
 * Tests ComputeRunPaths, which picks from RunPathInputs where the player keeps its data files and
 * its settings. The run directory comes from the norla home when one is given. Failing that, it is
 * the program folder if that can be written to and the program is not installed. Otherwise it is
 * the XDG data home, when absolute, or ~/.local/share, with norla appended. Settings and the key
 * go in a Norla folder under the XDG config home or ~/.config.
 */
#include "player/core/RunPaths.h"

#include <gtest/gtest.h>

#include "tests/support/TempDir.h"

namespace norla {
namespace {

TEST(RunPathsTest, ChoosesTheRunDirectory) {
    test::TempDir dir;
    RunPathInputs inputs;
    inputs.programFolder = dir.Path();  // writable
    inputs.homeFolder = "/home/viewer";

    EXPECT_EQ(ComputeRunPaths(inputs).runDirectory, dir.Path());

    // A norla home overrides the program folder, and every data file is placed under it.
    inputs.norlaHome = "/srv/norla";
    const RunPaths home = ComputeRunPaths(inputs);
    EXPECT_EQ(home.runDirectory, "/srv/norla");
    EXPECT_EQ(home.channelListFile, "/srv/norla/tv.txt");
    EXPECT_EQ(home.addressListFile, "/srv/norla/urllist.ini");
    EXPECT_EQ(home.tvbusProgram, "/srv/norla/codecs/tvbus");
    EXPECT_EQ(home.forceTvProgram, "/srv/norla/codecs/forceshell");
    EXPECT_EQ(home.parseModuleFile, "/srv/norla/codecs/mediaplayer.ax");

    // A program folder the user cannot write to sends the files to the data folder.
    inputs.norlaHome.reset();
    // A program folder that does not exist is treated like one the user cannot write to.
    inputs.programFolder = dir / "missing";
    EXPECT_EQ(ComputeRunPaths(inputs).runDirectory, "/home/viewer/.local/share/norla");
    inputs.xdgDataHome = "/data";
    EXPECT_EQ(ComputeRunPaths(inputs).runDirectory, "/data/norla");
    // A relative XDG data home is ignored and the home folder default is used instead.
    inputs.xdgDataHome = "relative";  // not absolute: ignored
    EXPECT_EQ(ComputeRunPaths(inputs).runDirectory, "/home/viewer/.local/share/norla");

    // An installed program uses the data folder even when it may write to its own (root may).
    std::filesystem::create_directories(dir / "usr/bin");
    std::filesystem::create_directories(dir / "usr/share/applications");
    inputs.programFolder = dir / "usr/bin";
    EXPECT_EQ(ComputeRunPaths(inputs).runDirectory, dir / "usr/bin");
    // A norla.desktop file under share/applications, beside the program's bin folder, marks the
    // program as installed.
    test::WriteFile(dir / "usr/share/applications/norla.desktop", "[Desktop Entry]\n");
    inputs.xdgDataHome = "/data";
    EXPECT_EQ(ComputeRunPaths(inputs).runDirectory, "/data/norla");
}

TEST(RunPathsTest, SettingsLiveInTheConfigFolder) {
    RunPathInputs inputs;
    inputs.homeFolder = "/home/viewer";
    EXPECT_EQ(ComputeRunPaths(inputs).settingsFile, "/home/viewer/.config/Norla/settings.reg");
    inputs.xdgConfigHome = "/cfg";
    const RunPaths paths = ComputeRunPaths(inputs);
    EXPECT_EQ(paths.settingsFile, "/cfg/Norla/settings.reg");
    EXPECT_EQ(paths.keyFile, "/cfg/Norla/key");
}

}  // namespace
}  // namespace norla
