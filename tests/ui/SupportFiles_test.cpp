/*
 * Checks how ExtractSupportFiles lays out the player's home: it creates the codecs folder and
 * writes each of three support files from a resource reader, but only where the file is missing,
 * so existing files are kept even when empty. The fixture's reader records each resource path it
 * is asked for and returns that path behind a fixed prefix, so a test can tell written files from
 * kept ones by content or by the record. A dangling symlink makes a name unwritable. The failure
 * cases show that a failed mpv.conf still lets logo.png be written but stops input.conf, a failed
 * logo.png also stops input.conf, and both make the call return false.
 */
#include "player/ui/SupportFiles.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/TempDir.h"

namespace norla {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

class SupportFilesTest : public testing::Test {
  protected:
    bool Extract() {
        return ExtractSupportFiles(home.Path(), [this](const char* resource) {
            read.emplace_back(resource);
            return std::string("carried ") + resource;
        });
    }
    // A name that exists as nothing and cannot be written (root may write anywhere else).
    void MakeUnwritable(const char* name) {
        // The link points into a folder that doesn't exist, so fs::exists is false for the name,
        // yet writing through it fails.
        fs::create_symlink(home / "missing-folder/file", home / name);
    }
    bool Exists(const char* name) const { return fs::exists(home / name); }

    TempDir home;
    std::vector<std::string> read;
};

TEST_F(SupportFilesTest, WritesMissingFilesAndTheCodecsFolder) {
    ASSERT_TRUE(Extract());
    EXPECT_TRUE(fs::is_directory(home / "codecs"));
    EXPECT_EQ(ReadFile(home / "mpv.conf"), "carried :/engine/mpv.conf");
    EXPECT_EQ(ReadFile(home / "logo.png"), "carried :/logo.png");
    EXPECT_EQ(ReadFile(home / "input.conf"), "carried :/engine/input.conf");
}

TEST_F(SupportFilesTest, KeepsFilesThatExistEvenWhenEmpty) {
    WriteFile(home / "mpv.conf", "");
    WriteFile(home / "logo.png", "old");
    ASSERT_TRUE(Extract());
    EXPECT_EQ(ReadFile(home / "mpv.conf"), "");
    EXPECT_EQ(ReadFile(home / "logo.png"), "old");
    // Only the missing file's resource was read; the two existing files were never asked for.
    EXPECT_EQ(read, std::vector<std::string>{":/engine/input.conf"});
}

TEST_F(SupportFilesTest, FailedFirstFileStillWritesTheSecondButNotTheThird) {
    MakeUnwritable("mpv.conf");
    EXPECT_FALSE(Extract());
    EXPECT_TRUE(Exists("logo.png"));
    EXPECT_FALSE(Exists("input.conf"));
}

TEST_F(SupportFilesTest, FailedSecondFileStopsTheStart) {
    MakeUnwritable("logo.png");
    EXPECT_FALSE(Extract());
    EXPECT_TRUE(Exists("mpv.conf"));
    EXPECT_FALSE(Exists("input.conf"));
}

TEST(SupportResourcesTest, TheProgramCarriesAllThreeFiles) {
    // Reads each resource through the real ReadResource, so the program itself must carry all
    // three.
    for (const SupportFile& file : {kEngineConfigFile, kLogoFile, kEngineInputFile})
        EXPECT_FALSE(ReadResource(file.resource).empty()) << file.name;
}

}  // namespace
}  // namespace norla
