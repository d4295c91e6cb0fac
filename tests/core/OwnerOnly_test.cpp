// Files of an older install that others could read are tightened to the owner alone; links are
// never followed, so a link planted in the run directory cannot change another file's mode.
#include <gtest/gtest.h>

#include <filesystem>

#include "player/core/AtomicFile.h"
#include "tests/support/TempDir.h"

namespace norla {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::WriteFile;

// symlink_status reads a link's own mode, so a link's target is never what gets checked.
fs::perms Mode(const fs::path& path) {
    return fs::symlink_status(path).permissions();
}

// Read and write for the owner only, with nothing for group or others.
constexpr fs::perms kOwnerFile = fs::perms::owner_read | fs::perms::owner_write;

TEST(OwnerOnlyTest, TightensAFileAFolderAndTheFilesInIt) {
    TempDir home;
    WriteFile(home / "tv.txt", "a,http://u:p@h/x\n");
    // Modes that group and others can read, so that tightening them can be seen.
    fs::permissions(home / "tv.txt", fs::perms(0644));
    fs::create_directory(home / "lists");
    fs::permissions(home / "lists", fs::perms(0755));
    WriteFile(home / "lists" / "copy", "#EXTM3U\n");
    fs::permissions(home / "lists" / "copy", fs::perms(0664));

    EXPECT_TRUE(MakeOwnerOnly(home / "tv.txt"));
    EXPECT_TRUE(MakeOwnerOnly(home / "lists"));
    EXPECT_EQ(Mode(home / "tv.txt"), kOwnerFile);
    // The folder becomes 0700 and the file inside it 0600.
    EXPECT_EQ(Mode(home / "lists"), fs::perms::owner_all);
    EXPECT_EQ(Mode(home / "lists" / "copy"), kOwnerFile);
}

TEST(OwnerOnlyTest, LeavesLinksMissingPathsAndPrivateFilesAlone) {
    TempDir home;
    TempDir elsewhere;
    WriteFile(elsewhere / "shared.txt", "x");
    fs::permissions(elsewhere / "shared.txt", fs::perms(0644));
    // One link at the top and one inside a folder both point at the same outside file; neither
    // call may change that file's mode.
    fs::create_symlink(elsewhere / "shared.txt", home / "favorites.txt");
    fs::create_directory(home / "guides");
    fs::create_symlink(elsewhere / "shared.txt", home / "guides" / "linked");
    WriteFile(home / "private", "x");
    fs::permissions(home / "private", fs::perms(0400));

    EXPECT_TRUE(MakeOwnerOnly(home / "favorites.txt"));
    EXPECT_TRUE(MakeOwnerOnly(home / "guides"));
    // A path that does not exist counts as success.
    EXPECT_TRUE(MakeOwnerOnly(home / "missing"));
    EXPECT_TRUE(MakeOwnerOnly(home / "private"));
    EXPECT_EQ(Mode(elsewhere / "shared.txt"), fs::perms(0644));
    // A read-only file stays read-only: tightening removes permission bits and never adds write.
    EXPECT_EQ(Mode(home / "private"), fs::perms::owner_read);
}

}  // namespace
}  // namespace norla
