/*
 * Pins down the number-to-text rules of the download window. FormatSize takes kilobytes and shows
 * less than 1024 as whole KB. It shows up to and including 1048576 in MB with two decimals and a
 * thousands separator, and anything above in GB. TransferSpeed and DescribeProgress turn byte
 * counts and times into the numbers and texts shown while downloading.
 */
#include "updater/DownloadMath.h"

#include <gtest/gtest.h>

namespace norla::quillet {
namespace {

// 1234567890 KB divided by 1048576 is about 1177.376, shown as "1,177.38 GB".
TEST(DownloadMathTest, FormatSize) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0 KB"},
        {1023, "1023 KB"},
        {1024, "1.00 MB"},
        {1536, "1.50 MB"},
        {1152, "1.12 MB"},  // 1.125: the tie goes to the even hundredth
        {1165, "1.14 MB"},  // 1.1376…
        {1048575, "1,024.00 MB"},
        {1048576, "1,024.00 MB"},  // exactly 1 GB is still shown in MB
        {1048577, "1.00 GB"},
        {1572864, "1.50 GB"},
        {1234567890, "1,177.38 GB"},
    };
    for (const auto& [kilobytes, text] : cases) {
        EXPECT_EQ(FormatSize(kilobytes), QString::fromUtf8(text)) << kilobytes;
    }
}

// The elapsed time (now minus start) is rounded half to even to whole seconds. When it is zero or
// negative the result is 1025; otherwise the count is divided by it and rounded half to even. For
// example, 5003 over 2 s is 2501.5, giving 2502.
TEST(DownloadMathTest, SpeedCountsWholeSecondsAndStartsAt1025) {
    struct Case {
        std::int64_t received;
        std::int64_t start;
        double now;
        std::int64_t speed;
    };
    const Case cases[] = {
        {5000, 100, 100.0, 1025}, {5000, 100, 100.5, 1025},  // 0.5 s rounds to 0
        {5000, 100, 101.5, 2500},                            // 1.5 s rounds to 2
        {5000, 100, 102.5, 2500},                            // 2.5 s rounds to 2
        {5001, 100, 102.0, 2500},                            // 2500.5 rounds to even
        {5003, 100, 102.0, 2502},                            // 2501.5 rounds to even
        {5000, 86399, 3.0, 1025},  // past midnight the elapsed time is negative
        {0, 100, 105.0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TransferSpeed(c.received, c.start, c.now), c.speed)
            << c.received << " bytes at " << c.now;
    }
}

// Percent is received*100/announced rounded half to even: 1 of 200 gives 0.5, so 0, and 3 of 200
// gives 1.5, so 2. Byte counts become KB the same way: 2560 bytes is 2.5 KB, shown as "2 KB".
// Speeds become Kb/s by dividing by 1024: 1536 gives 2 and 3<<20 gives 3072.
TEST(DownloadMathTest, ProgressTexts) {
    struct Case {
        std::int64_t received, announced, speed;
        int percent;
        const char* status;
        const char* size;
        const char* got;
        const char* rate;
    };
    const Case cases[] = {
        // No announced size: the percent stays 0 and the size "0 KB".
        {512, 0, 1025, 0, "正在下载Tool,已完成 0 %", "0 KB", "0 KB", "1 Kb/s"},
        {2560, 10240, 0, 25, "正在下载Tool,已完成 25 %", "10 KB", "2 KB", "0 Kb/s"},
        {1, 200, 1536, 0, "正在下载Tool,已完成 0 %", "0 KB", "0 KB", "2 Kb/s"},
        {3, 200, 2560, 2, "正在下载Tool,已完成 2 %", "0 KB", "0 KB", "2 Kb/s"},
        {1073741824, 1073741824, 3 << 20, 100, "正在下载Tool,已完成 100 %", "1,024.00 MB",
         "1,024.00 MB", "3072 Kb/s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.received);
        const ProgressView view =
            DescribeProgress(QStringLiteral("Tool"), c.received, c.announced, c.speed);
        EXPECT_EQ(view.percent, c.percent);
        EXPECT_EQ(view.status, QString::fromUtf8(c.status));
        EXPECT_EQ(view.size, QString::fromUtf8(c.size));
        EXPECT_EQ(view.received, QString::fromUtf8(c.got));
        EXPECT_EQ(view.speed, QString::fromUtf8(c.rate));
    }
}

}  // namespace
}  // namespace norla::quillet
