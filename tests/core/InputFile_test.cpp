// Files are read through close-on-exec descriptors, with the stream calls the readers used.
#include "player/core/InputFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/TempDir.h"

namespace norla {
namespace {

using test::TempDir;
using test::WriteFile;

// The descriptor the process holds for `file`, or -1.
int OpenDescriptorOf(const std::filesystem::path& file) {
    // Walks the /proc/self/fd links to find the descriptor open on the file; this works only on
    // Linux.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        // The error_code form stops a descriptor that has already closed, such as the directory
        // iterator's own, from throwing.
        std::error_code error;
        if (std::filesystem::read_symlink(entry.path(), error) == file)
            return std::stoi(entry.path().filename().string());
    }
    return -1;
}

TEST(InputFileTest, IsCloseOnExecAndReadsToTheEnd) {
    TempDir home;
    WriteFile(home / "tv.txt", "abcdef");
    InputFile in(home / "tv.txt");
    ASSERT_TRUE(static_cast<bool>(in));
    const int fd = OpenDescriptorOf(home / "tv.txt");
    ASSERT_GE(fd, 0);
    // Close-on-exec keeps the descriptor from leaking into programs the player starts later.
    EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC);

    char buffer[4];
    EXPECT_TRUE(static_cast<bool>(in.read(buffer, 4)));
    EXPECT_EQ(in.gcount(), 4);
    // Only 2 of the 4 bytes remain, so the stream reports failure without being bad, and gcount
    // gives the short count.
    EXPECT_FALSE(static_cast<bool>(in.read(buffer, 4)));  // the end: a short read
    EXPECT_EQ(in.gcount(), 2);
    EXPECT_EQ(std::string(buffer, 2), "ef");
    EXPECT_FALSE(in.bad());
}

TEST(InputFileTest, MissingFilesAndFoldersFail) {
    TempDir home;
    std::filesystem::create_directory(home / "folder");
    // A missing file and a folder both leave the stream bad with nothing read.
    for (const char* name : {"missing", "folder"}) {
        InputFile in(home / name);
        char buffer[4];
        in.read(buffer, 4);
        EXPECT_FALSE(static_cast<bool>(in)) << name;
        EXPECT_TRUE(in.bad()) << name;
        EXPECT_EQ(in.gcount(), 0) << name;
    }
}

}  // namespace
}  // namespace norla
