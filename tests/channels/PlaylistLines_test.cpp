/*
 * Checks how "m3u:" lines in the user's channel list become channels. ParseCustomList reads the
 * GBK list text into categories. ExpandPlaylists then swaps each playlist line for the playlist's
 * channels, one category per group, and merges channels that share a name. It also gathers guide
 * addresses and keeps all lists together within one channel cap. Further tests cover where a
 * playlist address is kept (PlaylistPlaceOf), fetching and keeping remote copies from a local
 * fixture server, when ChannelPages asks for fetches, and adding lines to tv.txt through
 * AddPlaylistLine and OpenLocalFile. Each test writes its files into its own TempDir, which serves
 * as the run directory.
 */
#include "player/channels/PlaylistLines.h"

#include <gtest/gtest.h>

#include <atomic>

#include "player/channels/ChannelPage.h"
#include "player/core/PlayerSettings.h"
#include "player/core/Text.h"
#include "tests/support/DescribeCategories.h"
#include "tests/support/Fakes.h"
#include "tests/support/FixtureServer.h"
#include "tests/support/TempDir.h"

namespace norla {
namespace {

namespace fs = std::filesystem;

// Short name so these tests read like those in Playlist_test. The expectations show the format:
// each category as "name{title=address,...}", joined by " | ".
std::string Describe(const std::vector<ChannelCategory>& categories) {
    return test::DescribeCategories(categories);
}

// tv.txt as the user writes it (UTF-8), read, parsed and expanded as the page build does.
std::string Expanded(const fs::path& run, const std::string& list,
                     std::vector<std::string>* remote = nullptr) {
    // ParseCustomList takes the list in GBK, so the UTF-8 test text is converted before parsing.
    std::vector<ChannelCategory> categories = ParseCustomList(Gbk(list));
    // ExpandPlaylists rewrites the categories in place. The vector it returns reaches the caller
    // only when remote is given.
    std::vector<std::string> found = ExpandPlaylists(categories, run);
    if (remote != nullptr)
        *remote = std::move(found);
    return Describe(categories);
}

// Two entries are named 一台 in group 新闻, so they must merge into one channel with both addresses in
// order. The second one keeps its "|User-Agent" suffix. The last entry has no group-title and
// lands in a category named after the list line alone.
constexpr const char* kNews =
    "#EXTM3U\n"
    "#EXTINF:-1 group-title=\"新闻\" tvg-logo=\"http://l/1.png\",一台\nhttp://a/1\n"
    "#EXTINF:-1 group-title=\"新闻\",二台\nhttp://a/2\n"
    "#EXTINF:-1 group-title=\"新闻\",一台\nhttp://a/1b|User-Agent=UA\n"
    "#EXTINF:-1,无组\nhttp://a/3\n";

TEST(ExpandPlaylistsTest, LinesBecomeGroupedChannelsWithSameNamesMerged) {
    test::TempDir run;
    test::WriteFile(run / "news.m3u", kNews);
    test::WriteFile(run / "more.m3u8",
                    "#EXTM3U\n#EXTINF:-1 group-title=\"新闻\",一台\nhttp://b/1\n"
                    "#EXTINF:-1 group-title=\"体育\",五台\nhttp://b/5\n");
    // No #EXTM3U header, so this file is refused as a playlist rather than read as one bare
    // address.
    test::WriteFile(run / "not.m3u", "http://a/1\n");
    const std::string news = (run / "news.m3u").string();
    const std::string list =
        "我的\n"
        "本地,http://own/1\n"
        "电视,m3u:" +
        news +
        "\n"
        "电视,m3u:file://" +
        (run / "more.m3u8").string() +
        "\n"
        "坏的,m3u:" +
        (run / "not.m3u").string() +
        "\n"
        "只有列表\n"
        "别名,m3u:" +
        news + "\n";
    // Both 电视 lines feed the same categories, so more.m3u8's 一台 is appended with '#' and 体育
    // follows in first-seen order. The headerless file leaves an empty category marked 不是播放列表. The
    // heading 只有列表 has no channels and disappears. The same news file under 别名 gets categories of
    // its own, without the b/1 source.
    EXPECT_EQ(Expanded(run.Path(), list),
              "我的{本地=http://own/1} | "
              "电视 · 新闻{一台=http://a/1#http://a/1b|User-Agent=UA#http://b/1,二台=http://a/2} | "
              "电视{无组=http://a/3} | 电视 · 体育{五台=http://b/5} | 坏的（不是播放列表）{} | "
              "别名 · 新闻{一台=http://a/1#http://a/1b|User-Agent=UA,二台=http://a/2} | "
              "别名{无组=http://a/3}");
}

TEST(ExpandPlaylistsTest, ThePageKeepsLogosAndGivesPlaylistCategoriesTheirOwnIds) {
    test::TempDir run;
    test::WriteFile(run / "news.m3u", kNews);
    const std::string list =
        "A\na,http://own/1\nB\nb,http://own/2\nTV,m3u:" + (run / "news.m3u").string() + "\n";
    std::vector<ChannelCategory> categories = ParseCustomList(Gbk(list));
    ExpandPlaylists(categories, run.Path());
    // A and B, then the playlist's 新闻 group and its ungrouped TV category. Index 2 is 新闻, whose
    // first entry keeps tvg-logo.
    ASSERT_EQ(categories.size(), 4u);
    EXPECT_EQ(categories[2].entries[0].logo, "http://l/1.png");
    // Each category opens and closes its own block of the page.
    int32_t counter = 0;
    const std::string page = BuildChannelPageText(categories, false, counter);
    for (const ChannelCategory& category : categories) {
        // Categories made from one playlist line still need distinct line values. When find equals
        // rfind the id occurs at most once, and the next check rules out zero.
        const std::string id = "id=\"mt" + std::to_string(category.line + kCategoryIdOffset) + "\"";
        EXPECT_EQ(page.find(id), page.rfind(id)) << id;
        EXPECT_NE(page.find(id), std::string::npos) << id;
    }
}

// Guide lines and playlists' guides are gathered once each in order; a guide line is no channel.
TEST(ExpandPlaylistsTest, GuidesComeFromGuideLinesAndPlaylistHeaders) {
    test::TempDir run;
    test::WriteFile(run / "a.m3u",
                    "#EXTM3U url-tvg=\"http://g/a.xml,http://g/b.xml.gz\"\n"
                    "#EXTINF:-1 tvg-id=\"one.id\" tvg-name=\"One\",一台\nhttp://a/1\n");
    test::WriteFile(run / "b.m3u",
                    "#EXTM3U x-tvg-url=\"http://g/b.xml.gz\"\n"
                    "#EXTINF:-1,二台\nhttp://a/2\n");
    const std::string list =
        "节目单\n指南,epg:/data/guide.xml\n电视\nA,m3u:" + (run / "a.m3u").string() +
        "\nB,m3u:" + (run / "b.m3u").string() + "\n本地,http://own/1\n再一个,epg: http://g/a.xml\n";
    std::vector<ChannelCategory> categories = ParseCustomList(Gbk(list));
    std::vector<std::string> guides;
    ExpandPlaylists(categories, run.Path(), &guides);
    EXPECT_EQ(guides,
              (std::vector<std::string>{"/data/guide.xml", "http://g/a.xml", "http://g/b.xml.gz"}));
    EXPECT_EQ(Describe(categories),
              "电视{本地=http://own/1} | A{一台=http://a/1} | B{二台=http://a/2}");
    EXPECT_EQ(categories[1].entries[0].tvgId, "one.id");
    EXPECT_EQ(categories[1].entries[0].tvgName, "One");
}

TEST(PlaylistPlaceTest, AddressesNameAFileOrAKeptCopy) {
    // Only used to build the path of a remote copy; nothing is read from it.
    const fs::path run = "/run/norla";
    EXPECT_EQ(PlaylistPlaceOf("m3u:/home/u/a b.m3u", run)->file, "/home/u/a b.m3u");
    EXPECT_EQ(PlaylistPlaceOf("m3u:file:///home/u/a%20b.m3u", run)->file, "/home/u/a b.m3u");
    const auto remote = PlaylistPlaceOf("m3u:HTTPS://h/l.m3u?x=1", run);
    ASSERT_TRUE(remote);
    EXPECT_TRUE(remote->remote);
    // The http(s) scheme is matched in any case. A remote list lives as a kept copy under
    // run/lists, with a file name derived from the address.
    EXPECT_EQ(remote->file, run / "lists" / "384844fc080fc9bce4c18da505e1e81c");
    // No m3u: prefix, a relative path, an unknown scheme or an empty address each give no place at
    // all.
    for (const char* none : {"http://h/l.m3u", "m3u:relative.m3u", "m3u:ftp://h/l.m3u", "m3u:"})
        EXPECT_FALSE(PlaylistPlaceOf(none, run)) << none;
}

// Fixture with a running FixtureServer and its /list.m3u address. The server is held in a
// unique_ptr so a test can reset it and take the host down. It is declared before address, so it
// exists when address is set from it.
class RemotePlaylistTest : public testing::Test {
  protected:
    std::string Fetch() {
        // The result is printed as its number so a failed EXPECT_EQ shows a readable value.
        return std::to_string(static_cast<int>(FetchPlaylistCopy(address, run.Path(), {})));
    }
    std::string Shown() {
        PlayerSettings settings;
        test::FakeDialogs dialogs;
        // A fresh ChannelPages on every call reads tv.txt and any kept copy from disk. Before the
        // first Fetch it shows nothing.
        ChannelPages pages(settings, {run.Path(), "http://127.0.0.1:9"}, dialogs);
        pages.BuildChannelPage();
        std::string names;
        for (const ChannelEntry& entry : pages.ShownChannels())
            names += (names.empty() ? "" : ",") + ToUtf8(entry.name);
        return names;
    }

    test::TempDir run;
    std::unique_ptr<test::FixtureServer> server = std::make_unique<test::FixtureServer>();
    std::string address = server->Url("/list.m3u");
};

TEST_F(RemotePlaylistTest, KeptCopyShowsAtOnceAndWithTheHostDown) {
    test::WriteFile(run / "tv.txt", "远程,m3u:" + address + "\n");
    // Before any fetch: the line is known as remote, and shows nothing yet.
    EXPECT_EQ(Shown(), "");

    server->Reply("/list.m3u", "#EXTM3U\n#EXTINF:-1,One\nhttp://a/1\n", "audio/x-mpegurl");
    EXPECT_EQ(Fetch(), std::to_string(static_cast<int>(PlaylistFetch::Replaced)));
    EXPECT_EQ(Shown(), "One");
    // Fetching the same text again leaves the copy as it is and reports Unchanged.
    EXPECT_EQ(Fetch(), std::to_string(static_cast<int>(PlaylistFetch::Unchanged)));

    // A newer copy replaces the kept one; an answer that is no list does not.
    server->Reply("/list.m3u", "#EXTM3U\n#EXTINF:-1,One\nhttp://a/1\n#EXTINF:-1,Two\nhttp://a/2\n");
    EXPECT_EQ(Fetch(), std::to_string(static_cast<int>(PlaylistFetch::Replaced)));
    server->Reply("/list.m3u", "<html>maintenance</html>", "text/html");
    EXPECT_EQ(Fetch(), std::to_string(static_cast<int>(PlaylistFetch::Refused)));
    server->Reply("/list.m3u", "", "text/plain", 500);
    EXPECT_EQ(Fetch(), std::to_string(static_cast<int>(PlaylistFetch::Failed)));
    // Neither the HTML answer nor the 500 touched the copy, so both channels still show.
    EXPECT_EQ(Shown(), "One,Two");

    server.reset();
    // With the host gone the fetch fails, but the kept copy stays on disk and still fills the
    // page.
    EXPECT_EQ(Fetch(), std::to_string(static_cast<int>(PlaylistFetch::Failed)));
    EXPECT_EQ(Shown(), "One,Two");
    EXPECT_TRUE(fs::exists(PlaylistCopyPath(run.Path(), address)));
}

// A kept copy is read as the network's: its local entries and local guide are not taken.
TEST_F(RemotePlaylistTest, AKeptCopyShowsNothingLocalAndNamesNoLocalGuide) {
    test::WriteFile(run / "tv.txt", "远程,m3u:" + address + "\n");
    server->Reply("/list.m3u",
                  "#EXTM3U url-tvg=\"/home/u/private.xml\"\n#EXTINF:-1,Secret\nfile:///home/u/a\n"
                  "#EXTINF:-1,Path\n/home/u/b.ts\n#EXTINF:-1,One\nhttp://a/1\n");
    EXPECT_EQ(Fetch(), std::to_string(static_cast<int>(PlaylistFetch::Replaced)));
    EXPECT_EQ(Shown(), "One");
    std::vector<ChannelCategory> categories = ParseCustomList(Gbk("远程,m3u:" + address + "\n"));
    std::vector<std::string> guides;
    ExpandPlaylists(categories, run.Path(), &guides);
    EXPECT_TRUE(guides.empty());
}

// A list past the channel cap is refused, its copy removed, and the page says which one.
TEST_F(RemotePlaylistTest, AListPastTheCapIsNotKept) {
    test::WriteFile(run / "tv.txt", "远程,m3u:" + address + "\n");
    server->Reply("/list.m3u", "#EXTM3U\n#EXTINF:-1,One\nhttp://a/1\n");
    EXPECT_EQ(Fetch(), std::to_string(static_cast<int>(PlaylistFetch::Replaced)));
    std::string bomb = "#EXTM3U\n";
    // kMostChannels + 1 bare address lines: one entry past the cap.
    for (size_t i = 0; i <= kMostChannels; ++i)
        bomb += "http://a\n";
    server->Reply("/list.m3u", bomb);
    EXPECT_EQ(Fetch(), std::to_string(static_cast<int>(PlaylistFetch::TooLarge)));
    // A refused list also deletes the copy kept from the earlier good fetch, so One no longer
    // shows.
    EXPECT_FALSE(fs::exists(PlaylistCopyPath(run.Path(), address)));
    EXPECT_EQ(Shown(), "");
}

// The list file's own channels count first, then each playlist in turn takes what is left; one
// that would pass the cap is refused whole, a later smaller one may still fit.
TEST(ExpandPlaylistsTest, AllListsTogetherStayWithinTheChannelCap) {
    test::TempDir run;
    const auto entries = [](size_t count, const std::string& prefix) {
        std::string text = "#EXTM3U\n";
        for (size_t i = 0; i < count; ++i)
            text += "#EXTINF:-1," + prefix + std::to_string(i) + "\nhttp://h/" + std::to_string(i) +
                    "\n";
        return text;
    };
    // Worked numbers: the own line uses 1, and big takes kMostChannels - 2, leaving 1. two (2
    // entries) is refused whole and its heading marked. one (1 entry) fits, for exactly
    // kMostChannels in total.
    test::WriteFile(run / "big.m3u", entries(kMostChannels - 2, "b"));
    test::WriteFile(run / "two.m3u", entries(2, "t"));
    test::WriteFile(run / "one.m3u", entries(1, "o"));
    const std::string list = "我的\n本地,http://own/1\n大,m3u:" + (run / "big.m3u").string() +
                             "\n二,m3u:" + (run / "two.m3u").string() +
                             "\n一,m3u:" + (run / "one.m3u").string() + "\n";
    std::vector<ChannelCategory> categories = ParseCustomList(Gbk(list));
    std::vector<std::string> tooLarge;
    // The fifth argument collects the names of refused lines in GBK. The guide and fourth outputs
    // are not wanted here.
    ExpandPlaylists(categories, run.Path(), nullptr, nullptr, &tooLarge);
    size_t channels = 0;
    std::string headings;
    for (const ChannelCategory& category : categories) {
        channels += category.entries.size();
        headings += ToUtf8(category.name) + ";";
    }
    EXPECT_EQ(channels, kMostChannels);
    EXPECT_EQ(headings, "我的;大;二（播放列表太大）;一;");
    EXPECT_EQ(tooLarge, std::vector<std::string>{Gbk("二")});
}

TEST_F(RemotePlaylistTest, PagesAskForTheRemotePlaylistsOnShowAndRefreshButNotOnARebuild) {
    // The remote address appears twice and one local playlist is missing. Only remote addresses
    // are asked for, each once.
    test::WriteFile(run / "tv.txt", "远程,m3u:" + address + "\n远程,m3u:" + address +
                                        "\n本地,m3u:/nonexistent/x.m3u\n");
    PlayerSettings settings;
    test::FakeDialogs dialogs;
    ChannelPages pages(settings, {run.Path(), "http://127.0.0.1:9"}, dialogs);
    std::vector<std::vector<std::string>> asked;
    pages.SetPlaylistFetch([&](const std::vector<std::string>& list) { asked.push_back(list); });
    pages.ShowLocalChannelPage();
    pages.ShowLocalChannelPage(false);
    pages.RefreshChannelPage();
    // Show and refresh each ask once. The call with false is the rebuild and must not ask.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], std::vector<std::string>{address});
    EXPECT_EQ(asked[1], asked[0]);
    // With mytv at 0, a refresh asks for nothing.
    settings.mytv = 0;
    pages.RefreshChannelPage();
    EXPECT_EQ(asked.size(), 2u);
}

TEST(AddPlaylistLineTest, AddsOneLineNamedAfterTheFileInTheListsEncoding) {
    test::TempDir run;
    const std::string path = (run / "我的,列表.m3u").string();
    // The list uses CRLF and has no final newline. The added line must start on a line of its own
    // and keep CRLF.
    test::WriteFile(run / "tv.txt", "频道\r\na,http://h/a");
    EXPECT_EQ(AddPlaylistLine(run.Path(), Gbk(path)), PlaylistLineResult::Added);
    EXPECT_EQ(AddPlaylistLine(run.Path(), Gbk(path)), PlaylistLineResult::AlreadyListed);
    EXPECT_EQ(test::ReadFile(run / "tv.txt"),
              "频道\r\na,http://h/a\r\n我的 列表,m3u:" + path + "\r\n");

    // A GBK list stays GBK; a missing one is made with the line alone.
    test::WriteFile(run / "tv.txt", Gbk("频道\na,http://h/a\n"));
    EXPECT_EQ(AddPlaylistLine(run.Path(), Gbk(path)), PlaylistLineResult::Added);
    EXPECT_EQ(test::ReadFile(run / "tv.txt"),
              Gbk("频道\na,http://h/a\n我的 列表,m3u:" + path + "\n"));
    fs::remove(run / "tv.txt");
    // The file need not exist to be added; only the list file is written.
    EXPECT_EQ(AddPlaylistLine(run.Path(), "/x/y.m3u"), PlaylistLineResult::Added);
    EXPECT_EQ(test::ReadFile(run / "tv.txt"), "y,m3u:/x/y.m3u\n");
    // The file named another way is the same playlist.
    EXPECT_EQ(AddPlaylistLine(run.Path(), "/x/./y.m3u"), PlaylistLineResult::AlreadyListed);
}

TEST(OpenLocalFileTest, ChannelListsAreListedStreamsAndMediaPlayAndOthersAreRefused) {
    test::TempDir run;
    test::WriteFile(run / "tv.txt", "a,http://h/a\n");
    // The extension is matched in any case. kNews is a channel list, so opening it adds a line to
    // tv.txt.
    test::WriteFile(run / "list.M3U", kNews);
    // An HLS media playlist is played as a stream, not listed.
    test::WriteFile(run / "stream.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\ns0.ts\n");
    test::WriteFile(run / "songs.m3u", "/music/a.mp3\n/music/b.mp3\n");
    const auto open = [&](const std::string& name) {
        return OpenLocalFile(run.Path(), Gbk((run / name).string())).what;
    };
    EXPECT_EQ(open("list.M3U"), OpenedFile::ListAdded);
    EXPECT_EQ(open("list.M3U"), OpenedFile::AlreadyListed);
    EXPECT_EQ(open("stream.m3u8"), OpenedFile::Media);
    EXPECT_EQ(open("film.mp4"), OpenedFile::Media);  // not read at all: it need not exist
    // The header-less list of songs reads as NotPlaylist and is refused.
    EXPECT_EQ(OpenLocalFile(run.Path(), Gbk((run / "songs.m3u").string())).kind,
              PlaylistKind::NotPlaylist);
    EXPECT_EQ(open("songs.m3u"), OpenedFile::Refused);
    EXPECT_EQ(open("missing.m3u"), OpenedFile::Refused);
    EXPECT_EQ(test::ReadFile(run / "tv.txt"),
              "a,http://h/a\nlist,m3u:" + (run / "list.M3U").string() + "\n");
    fs::remove(run / "tv.txt");
    fs::create_directory(run / "tv.txt");  // unwritable list
    test::WriteFile(run / "other.m3u", kNews);
    // With tv.txt a directory the line cannot be written, so the open fails rather than being
    // refused.
    EXPECT_EQ(open("other.m3u"), OpenedFile::Failed);
}

}  // namespace
}  // namespace norla

namespace norla {
namespace {

// Four same-named entries merge into one channel. Catch-up comes from the first source that names
// a catchup attribute: the third, since tvg-shift alone does not count. catchupSource 2 is that
// source's zero-based place in the '#'-joined address.
TEST(ExpandPlaylistsTest, AMergedChannelTakesTheFirstSourceThatNamesCatchup) {
    test::TempDir run;
    test::WriteFile(run / "a.m3u",
                    "#EXTM3U\n#EXTINF:-1 tvg-shift=\"2\",One\nhttp://a/1\n"
                    "#EXTINF:-1,One\nhttp://a/2\n"
                    "#EXTINF:-1 catchup=\"shift\",One\nhttp://a/3\n"
                    "#EXTINF:-1 catchup=\"xc\",One\nhttp://a/4\n");
    std::vector<ChannelCategory> categories =
        ParseCustomList("L\nlist,m3u:" + (run / "a.m3u").string() + "\n");
    ExpandPlaylists(categories, run.Path());
    ASSERT_EQ(categories.size(), 1u);
    const ChannelEntry& one = categories[0].entries.at(0);
    EXPECT_EQ(one.address, "http://a/1#http://a/2#http://a/3#http://a/4");
    ASSERT_NE(one.catchup, nullptr);
    EXPECT_EQ(one.catchup->mode, CatchupMode::Shift);
    EXPECT_EQ(one.catchupSource, 2);
}

}  // namespace
}  // namespace norla
