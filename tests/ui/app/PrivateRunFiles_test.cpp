// Files of an older install that hold the user's addresses are the user's alone after a start;
// the rest of the run directory is left as it was.
#include "player/ui/app/PrivateRunFiles.h"

#include <gtest/gtest.h>

#include "tests/support/TempDir.h"

namespace norla {
namespace {

namespace fs = std::filesystem;

TEST(PrivateRunFilesTest, AnOlderInstallsListsAreTightened) {
    test::TempDir run;
    RunPathInputs inputs;
    inputs.norlaHome = run.Path().string();
    const RunPaths paths = ComputeRunPaths(inputs);
    for (const char* folder : {"lists", "guides"}) {
        fs::create_directory(run / folder);
        fs::permissions(run / folder, fs::perms(0755));
        test::WriteFile(run / folder / "0123abcd", "copy");
    }
    const char* files[] = {"tv.txt",         "favorites.txt",   "urllist.ini",
                           "lists/0123abcd", "guides/0123abcd", "mpv.conf"};
    for (const char* name : files) {
        if (!fs::exists(run / name))
            test::WriteFile(run / name, "http://user:password@iptv.example/1.ts\n");
        fs::permissions(run / name, fs::perms(0644));
    }

    EXPECT_TRUE(MakeRunFilesPrivate(paths));
    for (const char* name : files) {
        const fs::perms expected =
            std::string_view(name) == "mpv.conf" ? fs::perms(0644) : fs::perms(0600);
        EXPECT_EQ(fs::status(run / name).permissions(), expected) << name;
    }
    EXPECT_EQ(fs::status(run / "lists").permissions(), fs::perms(0700));
    EXPECT_EQ(fs::status(run / "guides").permissions(), fs::perms(0700));
}

}  // namespace
}  // namespace norla
