/*
 * Tests UrlHistory, which loads a CRLF-separated address list from a file into Items with the
 * clear entry last, and Save, which writes the given address first and rewrites the file. Save
 * also sets the last address and the record's title, and Confirm saves only addresses with a
 * scheme. Select reports whether an index picked an entry, nothing or the clear entry, and picking
 * the clear entry deletes the file. Each test gets its own temporary folder, and the crash test
 * interrupts Save through SetBeforeCommitForTest before the new list replaces the old one.
 */
#include "player/sources/UrlHistory.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "player/core/Text.h"
#include "tests/support/KilledChild.h"
#include "tests/support/TempDir.h"

namespace norla {
namespace {

class UrlHistoryTest : public testing::Test {
  protected:
    test::TempDir dir;
    // The history path inside the temporary folder; nothing exists there until a test or Save
    // writes it.
    std::filesystem::path file = dir / "urllist.ini";
    PlayRecord record;
    std::string lastAddress;
};

TEST_F(UrlHistoryTest, MissingFileGivesOnlyTheClearEntry) {
    UrlHistory history(file);
    history.Load();
    EXPECT_EQ(history.Items(), std::vector<std::string>{ClearHistoryEntry()});
    EXPECT_EQ(ToUtf8(ClearHistoryEntry()), "清空历史记录...");
}

TEST_F(UrlHistoryTest, LoadKeepsFileOrderTrimsAndKeepsEmptyLines) {
    // Spaces around an address are trimmed, and the empty line is kept as an item of its own.
    test::WriteFile(file, " http://a \r\n\r\nhttp://b");
    UrlHistory history(file);
    history.Load();
    EXPECT_EQ(history.Items(),
              (std::vector<std::string>{"http://a", "", "http://b", ClearHistoryEntry()}));
}

TEST_F(UrlHistoryTest, SavePutsAddressFirstWithoutDuplicateOrEmptyLines) {
    test::WriteFile(file, "http://a\r\n\r\nhttp://b\r\nhttp://c");
    UrlHistory history(file);
    history.Load();
    EXPECT_TRUE(history.Save("http://b", record, lastAddress));
    EXPECT_EQ(test::ReadFile(file), "http://b\r\nhttp://a\r\nhttp://c");
    EXPECT_EQ(lastAddress, "http://b");
    EXPECT_EQ(record.title, "http://b");
}

TEST_F(UrlHistoryTest, AddressTypedWithSpacesKeepsTheOldCopy) {
    test::WriteFile(file, "http://a\r\nhttp://b");
    UrlHistory history(file);
    history.Load();
    // The typed address is trimmed before it is written and stored, yet the old copy is not taken
    // as a duplicate and stays at the end.
    EXPECT_TRUE(history.Save("  http://b ", record, lastAddress));
    EXPECT_EQ(test::ReadFile(file), "http://b\r\nhttp://a\r\nhttp://b");
    EXPECT_EQ(lastAddress, "http://b");
}

TEST_F(UrlHistoryTest, KeepsTheNewAddressAndTheFirstThousandEntries) {
    std::string text;
    for (int i = 1; i <= 1200; ++i)
        text += (i > 1 ? "\r\n" : "") + ("http://h/" + std::to_string(i));
    test::WriteFile(file, text);
    UrlHistory history(file);
    history.Load();
    ASSERT_TRUE(history.Save("http://new", record, lastAddress));
    const std::vector<std::string> lines = SplitText(test::ReadFile(file), "\r\n");
    ASSERT_EQ(lines.size(), 1001u);
    EXPECT_EQ(lines.front(), "http://new");
    EXPECT_EQ(lines[1], "http://h/1");
    EXPECT_EQ(lines.back(), "http://h/1000");
}

TEST_F(UrlHistoryTest, WritesCodePage936AndNeverTheClearEntry) {
    UrlHistory history(file);
    history.Load();
    // The bytes from Gbk are written unchanged and come back the same on reload.
    const std::string address = Gbk("http://h/频道.m3u8");
    ASSERT_TRUE(history.Save(address, record, lastAddress));
    EXPECT_EQ(test::ReadFile(file), address);
    history.Load();
    EXPECT_EQ(history.Items(), (std::vector<std::string>{address, ClearHistoryEntry()}));
    // No temporary file is left beside the history, and only the user may read it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
    using std::filesystem::perms;
    EXPECT_EQ(std::filesystem::status(file).permissions(), perms::owner_read | perms::owner_write);
}

TEST_F(UrlHistoryTest, UnwritableFilePlaysNothingAndKeepsNoHalfFile) {
    std::filesystem::create_directory(file);  // a folder where the file should be
    UrlHistory history(file);
    history.Load();
    // Save fails when a folder stands at the path, the folder stays, and no temporary file is left
    // beside it.
    EXPECT_FALSE(history.Save("http://a", record, lastAddress));
    EXPECT_TRUE(std::filesystem::is_directory(file));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);

    // A parent folder that does not exist also makes Save fail.
    UrlHistory missingFolder(dir / "gone" / "urllist.ini");
    missingFolder.Load();
    EXPECT_FALSE(missingFolder.Save("http://a", record, lastAddress));
}

// The player dies between writing the new list and putting it in place: the next run reads the
// old list whole and can still add to it.
TEST_F(UrlHistoryTest, CrashBeforeTheRenameLeavesTheOldListWhole) {
    test::WriteFile(file, "http://old\r\nhttp://older");
    // DiesAtKillPoint reports whether the body died at the kill point that was handed to the
    // history before Save.
    ASSERT_TRUE(test::DiesAtKillPoint([&](const test::KillPoint& kill) {
        UrlHistory history(file);
        history.Load();
        history.SetBeforeCommitForTest(kill);
        history.Save("http://new", record, lastAddress);
    }));
    EXPECT_EQ(test::ReadFile(file), "http://old\r\nhttp://older");

    UrlHistory next(file);
    next.Load();
    // A new history reads the untouched old list and saves on top of it, so nothing left by the
    // killed run blocks the write.
    ASSERT_TRUE(next.Save("http://new", record, lastAddress));
    EXPECT_EQ(test::ReadFile(file), "http://new\r\nhttp://old\r\nhttp://older");
}

TEST_F(UrlHistoryTest, ConfirmSavesOnlyAddressesWithScheme) {
    UrlHistory history(file);
    history.Load();
    // A plain path is refused without creating the file or setting the last address.
    EXPECT_FALSE(history.Confirm("/home/user/a.mp4", record, lastAddress));
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(lastAddress, "");
    EXPECT_TRUE(history.Confirm("rtmp://h/live", record, lastAddress));
    EXPECT_EQ(test::ReadFile(file), "rtmp://h/live");
}

TEST_F(UrlHistoryTest, SelectingTheClearEntryDeletesTheFile) {
    test::WriteFile(file, "http://a\r\nhttp://b");
    UrlHistory history(file);
    history.Load();
    // Indices 0 and 1 are the two file lines, 2 is the clear entry and 7 is past the end.
    EXPECT_EQ(history.Select(0), UrlHistory::Selection::Entry);
    EXPECT_EQ(history.Select(7), UrlHistory::Selection::None);
    EXPECT_EQ(history.Select(2), UrlHistory::Selection::Cleared);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(history.Items(), std::vector<std::string>{ClearHistoryEntry()});
    // Nothing left to delete: the list stays as it is.
    EXPECT_EQ(history.Select(0), UrlHistory::Selection::ClearFailed);
    EXPECT_EQ(history.Items(), std::vector<std::string>{ClearHistoryEntry()});
}

TEST(ClipboardPrefillTest, UsesOnlyAddresses) {
    // Clipboard text is trimmed and kept only when it reads as an address; plain words and empty
    // text give nothing.
    EXPECT_EQ(ClipboardPrefill("  http://h/a.m3u8 "), "http://h/a.m3u8");
    EXPECT_EQ(ClipboardPrefill("just some words"), std::nullopt);
    EXPECT_EQ(ClipboardPrefill(""), std::nullopt);
}

}  // namespace
}  // namespace norla
