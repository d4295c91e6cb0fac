#include "player/core/DiagnosticsLog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "player/core/Text.h"
#include "tests/support/TempDir.h"

namespace norla {
namespace {

// The log shows what the user watched: only the user may read it, whatever the umask.
TEST(DiagnosticsLogTest, AppendsUtf8LinesToAFileOnlyTheUserCanRead) {
    test::TempDir dir;
    const std::filesystem::path log = dir / "norla.log";
    const mode_t oldMask = ::umask(0);
    ::setenv("NORLA_LOG", log.c_str(), 1);
    LogEvent("status", Gbk("正在播放"));
    LogEvent("play", "http://h/a.m3u8");
    ::unsetenv("NORLA_LOG");
    ::umask(oldMask);
    EXPECT_EQ(test::ReadFile(log), "status: 正在播放\nplay: http://h/a.m3u8\n");
    using std::filesystem::perms;
    EXPECT_EQ(std::filesystem::status(log).permissions(), perms::owner_read | perms::owner_write);
}

// NORLA_LOG=- (what --verbose sets) sends the lines to standard error and writes no file "-".
TEST(DiagnosticsLogTest, DashWritesTheLinesToStandardError) {
    test::TempDir dir;
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    ::setenv("NORLA_LOG", "-", 1);
    testing::internal::CaptureStderr();
    LogEvent("status", Gbk("正在播放"));
    LogEvent("http", "GET http://h/api session " + RedactSecret("s3cret"));
    const std::string errors = testing::internal::GetCapturedStderr();
    ::unsetenv("NORLA_LOG");
    std::filesystem::current_path(before);
    EXPECT_EQ(errors, "status: 正在播放\nhttp: GET http://h/api session ***\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "-"));
}

}  // namespace
}  // namespace norla
