/*
 * Tests LogEvent, which writes "name: text" lines either to the file named by NORLA_LOG or, when
 * that is "-", to standard error. Each test sets the variable before logging and unsets it before
 * asserting, so a failed expectation cannot leave logging switched on for later tests. The file is
 * created with owner-only permissions. GBK text is logged as UTF-8. Credentials found in addresses
 * are masked by HideAddressCredentials before the line is written.
 */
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
    // With the umask at zero, an owner-only result can only come from the logger setting the mode
    // itself, not from an inherited mask.
    const mode_t oldMask = ::umask(0);
    ::setenv("NORLA_LOG", log.c_str(), 1);
    // The GBK input appears in the file as UTF-8.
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
    // The test moves into the temp folder so that a stray file named "-" would land where the
    // final check looks for it.
    std::filesystem::current_path(dir.Path());
    ::setenv("NORLA_LOG", "-", 1);
    testing::internal::CaptureStderr();
    LogEvent("status", Gbk("正在播放"));
    // RedactSecret replaces the value with "***" before the line reaches LogEvent.
    LogEvent("http", "GET http://h/api session " + RedactSecret("s3cret"));
    const std::string errors = testing::internal::GetCapturedStderr();
    ::unsetenv("NORLA_LOG");
    std::filesystem::current_path(before);
    EXPECT_EQ(errors, "status: 正在播放\nhttp: GET http://h/api session ***\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "-"));
}

TEST(DiagnosticsLogTest, CredentialsInAddressesAreHidden) {
    struct Case {
        const char* text;
        const char* shown;
    };
    // Masked forms: the two path segments after live, movie, series or timeshift; username and
    // password query values; and user info before '@'. Left alone: paths without a file after the
    // two segments, '@' outside an address, other query names, and text that merely ends in
    // "password".
    const Case cases[] = {
        {"OpenA http://h:8080/live/ann/pw/101.m3u8", "OpenA http://h:8080/live/***/***/101.m3u8"},
        {"http://h/movie/a%40b/p%2F/7.mkv done", "http://h/movie/***/***/7.mkv done"},
        {"http://h/series/u/p/9.mp4", "http://h/series/***/***/9.mp4"},
        {"http://h/timeshift/u/p/60/2026-12-16:20-00/1.ts",
         "http://h/timeshift/***/***/60/2026-12-16:20-00/1.ts"},
        {"GET http://h/player_api.php?username=ann&password=pw&action=x",
         "GET http://h/player_api.php?username=***&password=***&action=x"},
        {"mpv: Opening http://ann:pw@h:80/x failed", "mpv: Opening http://***@h:80/x failed"},
        // Nothing to hide.
        {"http://h/live/public.m3u8", "http://h/live/public.m3u8"},
        {"http://h/live/a/b/", "http://h/live/a/b/"},
        {"mail ann@h; http://h/a?x=1&user=2", "mail ann@h; http://h/a?x=1&user=2"},
        {"keypassword=1", "keypassword=1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HideAddressCredentials(c.text), c.shown) << c.text;

    test::TempDir dir;
    ::setenv("NORLA_LOG", (dir / "log").c_str(), 1);
    // LogEvent applies the same masking itself, so callers need not mask addresses first.
    LogEvent("engine", "OpenA http://h/live/ann/pw/1.ts");
    ::unsetenv("NORLA_LOG");
    EXPECT_EQ(test::ReadFile(dir / "log"), "engine: OpenA http://h/live/***/***/1.ts\n");
}

}  // namespace
}  // namespace norla
