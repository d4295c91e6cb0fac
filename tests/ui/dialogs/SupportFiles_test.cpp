#include "player/ui/dialogs/SupportFiles.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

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

// The run directory the player makes holds the user's lists: nobody else may look into it.
TEST_F(SupportFilesTest, ARunDirectoryThePlayerMakesIsPrivate) {
    const fs::path made = home / "data/norla";
    ASSERT_TRUE(ExtractSupportFiles(made, [](const char*) { return std::string("carried"); }));
    EXPECT_EQ(fs::status(made).permissions(), fs::perms::owner_all);
    EXPECT_TRUE(fs::is_regular_file(made / "mpv.conf"));
}

TEST_F(SupportFilesTest, KeepsFilesThatExistEvenWhenEmpty) {
    WriteFile(home / "mpv.conf", "");
    WriteFile(home / "logo.png", "old");
    ASSERT_TRUE(Extract());
    EXPECT_EQ(ReadFile(home / "mpv.conf"), "");
    EXPECT_EQ(ReadFile(home / "logo.png"), "old");
    EXPECT_EQ(read, std::vector<std::string>{":/engine/input.conf"});
}

// Earlier installs wrote a video output line; it goes, and the user's own lines stay as they were.
TEST_F(SupportFilesTest, AnOlderConfigurationLosesItsVideoOutputLineOnly) {
    WriteFile(home / "mpv.conf", "# mine\ncache=yes\nvo=gpu,xv,x11\n  vo = x11\nhwdec=no\n");
    fs::permissions(home / "mpv.conf", fs::perms::owner_read | fs::perms::owner_write,
                    fs::perm_options::replace);
    ASSERT_TRUE(Extract());
    EXPECT_EQ(ReadFile(home / "mpv.conf"), "# mine\ncache=yes\nhwdec=no\n");
    EXPECT_EQ(fs::status(home / "mpv.conf").permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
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

// A disk that fills part way through a file: the write fails and leaves no cut or empty file,
// so the next start writes it again instead of keeping it as the user's own.
TEST_F(SupportFilesTest, FullDiskLeavesNoCutFileBehind) {
    // The file size limit stands in for the full disk: writes past it fail (EFBIG).
    const sighandler_t oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit tight = old;
    tight.rlim_cur = 8;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
    const bool extracted = Extract();
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(extracted);
    EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(home.Path()), {}),
              std::vector<fs::path>{home / "codecs"});
    ASSERT_TRUE(Extract());
    EXPECT_EQ(ReadFile(home / "mpv.conf"), "carried :/engine/mpv.conf");
}

TEST(SupportResourcesTest, TheProgramCarriesAllThreeFiles) {
    for (const SupportFile& file : {kEngineConfigFile, kLogoFile, kEngineInputFile})
        EXPECT_FALSE(ReadResource(file.resource).empty()) << file.name;
}

}  // namespace
}  // namespace norla
