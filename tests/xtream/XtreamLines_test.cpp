#include "player/xtream/XtreamLines.h"

#include <gtest/gtest.h>

#include "player/core/SettingsStore.h"
#include "player/core/Text.h"
#include "player/sources/PlayRecord.h"
#include "player/xtream/XtreamClient.h"
#include "tests/support/TempDir.h"

namespace norla {
namespace {

TEST(XtreamItemTest, ItemAddressesReadBack) {
    const XtreamItem items[] = {
        {Gbk("我的 IPTV"), XtreamKind::Live, "101", ""},
        {"a/b", XtreamKind::Film, "7", "mkv"},
        {"Panel", XtreamKind::Episode, "4001", "mp4"},
    };
    for (const XtreamItem& item : items) {
        const std::string address = XtreamItemAddress(item);
        SCOPED_TRACE(address);
        const auto back = ParseXtreamItem(address);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->lineName, item.lineName);
        EXPECT_EQ(back->kind, item.kind);
        EXPECT_EQ(back->id, item.id);
        EXPECT_EQ(back->extension, item.extension);
    }
    EXPECT_EQ(XtreamItemAddress(items[1]), "xtream:a/b/movie/7.mkv");
    for (const char* other :
         {"xtream:http://h:8080", "xtream:/live/1", "xtream:P/live/../1", "xtream:P/radio/1",
          "xtream:P/movie/7", "xtream:P/live/", "m3u:P/live/1", "xtream:P/movie/7.m/kv"}) {
        EXPECT_FALSE(ParseXtreamItem(other)) << other;
    }
    // As a link of the channel page names it.
    const auto linked = ParseXtreamItem(Gbk("xtream:演示%20Xtream/live/101"));
    ASSERT_TRUE(linked);
    EXPECT_EQ(linked->lineName, Gbk("演示 Xtream"));
    // What is kept of a link names the line as the list does; other sources stay as they came.
    EXPECT_EQ(
        WithNamedXtreamItems(Gbk("xtream:演示%20Xtream/live/101#http://h/a%20b.m3u8#"
                                 "xtream:演示%20Xtream/movie/7.mp4")),
        Gbk("xtream:演示 Xtream/live/101#http://h/a%20b.m3u8#xtream:演示 Xtream/movie/7.mp4"));
    EXPECT_EQ(WithNamedXtreamItems("xtream:P%20Q/live/7/1797422400/30"),
              "xtream:P%20Q/live/7/1797422400/30");
    EXPECT_TRUE(XtreamLineServer("xtream:http://ann@h:8080"));
    EXPECT_TRUE(XtreamLineServer("xtream:h:8080"));
    EXPECT_FALSE(XtreamLineServer("xtream:P/live/1"));
}

TEST(XtreamItemTest, AccountAndItemLinesWithoutSchemeSeparatorAreChannelsOfTheList) {
    const auto categories = ParseCustomList("P,xtream:h:8080\nQ,xtream:P/live/1\n");
    ASSERT_EQ(categories.size(), 1u);
    ASSERT_EQ(categories[0].entries.size(), 2u);
    EXPECT_EQ(categories[0].entries[1].address, "xtream:P/live/1");
}

TEST(XtreamItemTest, ArchiveRequestsOfLiveItems) {
    struct Case {
        const char* address;
        bool read;
        const char* line;
        const char* id;
        int64_t start;
        int minutes;
    };
    const Case cases[] = {
        {"xtream:P/live/101/1797422400/30", true, "P", "101", 1797422400, 30},
        {"xtream:a/b/live/7/1797422400/90", true, "a/b", "7", 1797422400, 90},
        {"xtream:P%20Q/live/7/1797422400/30", true, "P Q", "7", 1797422400, 30},
        // Begun less than a minute ago; longer than a day.
        {"xtream:P/live/7/1797422400/0", true, "P", "7", 1797422400, 1},
        {"xtream:P/live/7/1797422400/99999", true, "P", "7", 1797422400, 24 * 60},
        {"xtream:P/movie/7.mp4/1797422400/30", false, "", "", 0, 0},
        {"xtream:P/live/7/1797422400", false, "", "", 0, 0},
        {"xtream:P/live/7/0/30", false, "", "", 0, 0},
        {"xtream:P/live/7/-5/30", false, "", "", 0, 0},
        {"xtream:P/live/7/17974224001234/30", false, "", "", 0, 0},
        {"xtream:P/live/7/1797422400/3x", false, "", "", 0, 0},
        {"xtream:P/live/7/1797422400/", false, "", "", 0, 0},
        {"xtream:http://h:8080/live/7/1797422400/30", false, "", "", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        const auto archive = ParseXtreamArchive(c.address);
        ASSERT_EQ(archive.has_value(), c.read);
        // No request reads as an account's line or as the live item itself.
        EXPECT_FALSE(ParseXtreamItem(c.address));
        if (!c.read)
            continue;
        EXPECT_FALSE(XtreamLineServer(c.address));
        EXPECT_EQ(archive->live.lineName, c.line);
        EXPECT_EQ(archive->live.kind, XtreamKind::Live);
        EXPECT_EQ(archive->live.id, c.id);
        EXPECT_EQ(archive->start, c.start);
        EXPECT_EQ(archive->minutes, c.minutes);
    }
}

class XtreamLinesTest : public testing::Test {
  protected:
    std::filesystem::path ListFile() const { return dir_ / "tv.txt"; }
    test::TempDir dir_;
    SettingsStore store_{dir_ / "settings.reg", dir_ / "key"};
};

TEST_F(XtreamLinesTest, TypedPasswordsMoveIntoTheProtectedStore) {
    struct Case {
        const char* name;
        std::string before;
        std::string after;
    };
    const std::string gbkName = Gbk("提供商");
    const Case cases[] = {
        {"utf-8, crlf",
         "直播\r\n提供商,xtream:http://ann:s3cret@tv.example:8080\r\n新闻,http://h/a.m3u8\r\n",
         "直播\r\n提供商,xtream:http://ann@tv.example:8080\r\n新闻,http://h/a.m3u8\r\n"},
        {"gbk, no final break", gbkName + ",xtream:ann:s3cret@tv.example:8080",
         gbkName + ",xtream:http://ann@tv.example:8080"},
        {"export address", "P,xtream:http://tv.example:8080/get.php?username=ann&password=s3cret\n",
         "P,xtream:http://ann@tv.example:8080\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::WriteFile(ListFile(), c.before);
        const PasswordMove move = MoveXtreamPasswords(dir_.Path(), store_);
        EXPECT_EQ(move.moved, 1);
        EXPECT_FALSE(move.failed);
        EXPECT_EQ(test::ReadFile(ListFile()), c.after);
        EXPECT_EQ(store_.ReadProtectedText("xtream:ann@tv.example:8080"), "s3cret");
        EXPECT_EQ(test::ReadFile(store_.File()).find("s3cret"), std::string::npos);
        store_.WriteSettingText("xtream:ann@tv.example:8080", "");
    }
    // Nothing to move: the file is not written.
    const std::string plain = "P,xtream:http://ann@tv.example:8080\nQ,http://h/x\n";
    test::WriteFile(ListFile(), plain);
    EXPECT_EQ(MoveXtreamPasswords(dir_.Path(), store_).moved, 0);
    EXPECT_EQ(test::ReadFile(ListFile()), plain);
}

TEST_F(XtreamLinesTest, ItemsResolveWithTheStoredPasswordAndTheKeptFormat) {
    test::WriteFile(ListFile(), "Panel,xtream:http://ann:p%40ss@tv.example:8080\n");
    ASSERT_EQ(MoveXtreamPasswords(dir_.Path(), store_).moved, 1);
    const auto line = FindXtreamLine(dir_.Path(), store_, "Panel");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->account.password, "p@ss");

    PlayRecord record;
    ASSERT_TRUE(ResolveXtreamItem("xtream:Panel/live/101", dir_.Path(), store_, record));
    EXPECT_EQ(record.address, "http://tv.example:8080/live/ann/p%40ss/101.m3u8");
    EXPECT_EQ(record.uagent, "");

    XtreamKept kept;
    kept.formats = {"ts"};
    kept.browserAgent = true;
    ASSERT_TRUE(WriteXtreamKept(XtreamFolder(dir_.Path(), line->account), kept));
    ASSERT_TRUE(ResolveXtreamItem("xtream:Panel/live/101", dir_.Path(), store_, record));
    EXPECT_EQ(record.address, "http://tv.example:8080/live/ann/p%40ss/101.ts");
    EXPECT_EQ(record.uagent, kBrowserAgent);
    ASSERT_TRUE(ResolveXtreamItem("xtream:Panel/series/4001.mp4", dir_.Path(), store_, record));
    EXPECT_EQ(record.address, "http://tv.example:8080/series/ann/p%40ss/4001.mp4");

    PlayRecord untouched;
    EXPECT_FALSE(ResolveXtreamItem("xtream:Other/live/1", dir_.Path(), store_, untouched));
    EXPECT_FALSE(ResolveXtreamItem("http://h/live/1", dir_.Path(), store_, untouched));
    EXPECT_EQ(untouched.address, "");
}

TEST_F(XtreamLinesTest, KeptStateReadsBack) {
    const auto folder = dir_ / "xtream" / "a";
    XtreamKept kept;
    kept.formats = {"m3u8", "ts"};
    kept.serverOffset = -18000;
    kept.timeshiftForm = 1;
    kept.state = Gbk("有效");
    kept.refreshed = 1797422400;
    ASSERT_TRUE(WriteXtreamKept(folder, kept));
    const XtreamKept back = ReadXtreamKept(folder);
    EXPECT_EQ(back.formats, kept.formats);
    EXPECT_EQ(back.serverOffset, kept.serverOffset);
    EXPECT_EQ(back.timeshiftForm, 1);
    EXPECT_EQ(back.state, kept.state);
    EXPECT_EQ(back.refreshed, kept.refreshed);
    test::WriteFile(folder / "account.json", "{broken");
    EXPECT_EQ(ReadXtreamKept(folder).timeshiftForm, -1);
}

}  // namespace
}  // namespace norla
