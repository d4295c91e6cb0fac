/*
 * Tests that Reminders keeps its list in a private file under a temporary directory. Adding
 * refuses duplicates and reminders that have already begun. A reload drops reminders that have
 * passed and rewrites the file. TakeDue removes due reminders once, and a file with broken lines
 * keeps only its readable ones.
 */
#include "player/reminders/Reminders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "player/core/AtomicFile.h"
#include "player/core/Text.h"
#include "tests/support/TempDir.h"

namespace norla {
namespace {

// A fixed clock, so every start time in these tests is an offset from it.
constexpr int64_t kNow = 1797422400;

Reminder At(int64_t start, const char* channel, const char* title) {
    // Each reminder lasts 1800 seconds, and its address is derived from the channel: At(kNow +
    // 600, ...) ends at kNow + 2400, as checked below.
    return {start, start + 1800, Gbk(channel), Gbk(title), Gbk("http://h/" + std::string(channel))};
}

TEST(Reminders, KeptPrivateAcrossARestartWithoutThoseThatPassed) {
    test::TempDir run;
    {
        Reminders reminders(run.Path(), kNow);
        EXPECT_TRUE(reminders.Add(At(kNow + 600, "一台", "新闻\t联播"), kNow));
        EXPECT_TRUE(reminders.Add(At(kNow + 60, "二台", "早场"), kNow));
        EXPECT_TRUE(reminders.Add(At(kNow + 7200, "三台", "电影"), kNow));
        // Same channel and start as the first reminder, so it is refused even though the title
        // differs.
        EXPECT_FALSE(reminders.Add(At(kNow + 600, "一台", "again"), kNow));  // there already
        // A start equal to now counts as begun and is refused; a reminder must start after the
        // given time.
        EXPECT_FALSE(reminders.Add(At(kNow, "四台", "begun"), kNow));
        EXPECT_EQ(reminders.NextStart(), kNow + 60);
    }
    struct stat info {};
    ASSERT_EQ(stat((run / "reminders.txt").c_str(), &info), 0);
    // Only the permission bits are compared: the file must be readable and writable by its owner
    // alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Closed until after the first had begun: it is dropped, and from the file too.
    Reminders later(run.Path(), kNow + 300);
    ASSERT_EQ(later.All().size(), 2u);
    // The tab in the title comes back as a space, since the saved line separates its fields with
    // tabs.
    EXPECT_EQ(later.All()[0], (Reminder{kNow + 600, kNow + 2400, Gbk("一台"), Gbk("新闻 联播"),
                                        Gbk("http://h/一台")}));
    EXPECT_TRUE(later.Has(Gbk("三台"), kNow + 7200));
    // A fresh instance reads the file again, which shows the passed reminder was dropped from disk
    // and not just from memory.
    EXPECT_EQ(Reminders(run.Path(), kNow + 300).All().size(), 2u);
    // Due ones are taken out once.
    const std::vector<Reminder> due = later.TakeDue(kNow + 600);
    ASSERT_EQ(due.size(), 1u);
    EXPECT_EQ(due[0].title, Gbk("新闻 联播"));
    EXPECT_TRUE(later.TakeDue(kNow + 600).empty());
    EXPECT_EQ(later.NextStart(), kNow + 7200);
    // Taking a reminder out also rewrites the file, leaving only the one at kNow + 7200.
    EXPECT_EQ(Reminders(run.Path(), kNow + 300).All().size(), 1u);
}

TEST(Reminders, ABrokenFileKeepsItsGoodLines) {
    test::TempDir run;
    const std::string good =
        std::to_string(kNow + 60) + "\t" + std::to_string(kNow + 120) + "\tA\tB\thttp://h/a\n";
    ASSERT_TRUE(WriteFileAtomically(run / "reminders.txt",
                                    "junk\n1\t2\n" + good + "x\ty\tA\tB\tC\n", 0600));
    Reminders reminders(run.Path(), kNow);
    ASSERT_EQ(reminders.All().size(), 1u);
    EXPECT_EQ(reminders.All()[0].address, "http://h/a");
    // The file now holds only what was kept.
    EXPECT_EQ(ReadFileContent(run / "reminders.txt").bytes, good);
}

}  // namespace
}  // namespace norla
