/*
 * Checks the channel list page: BuildChannelPageText turns a plain list text into an HTML page
 * with a fixed function block, a favorites block and one block per category. It numbers each link
 * from a counter the caller keeps. ChannelPages adds settings, a folder of list files and a
 * browser: it shows the local or server page, toggles favorites by link number, rereads playlists
 * on each build and forwards scripts, refreshes and search reads. The fake browser records each
 * call in order, so tests can see what reached the page and when.
 */
#include "player/channels/ChannelPage.h"

#include <gtest/gtest.h>

#include "player/core/PlayerSettings.h"
#include "player/core/Text.h"
#include "player/platform/ChannelBrowser.h"
#include "tests/support/Fakes.h"
#include "tests/support/TempDir.h"

namespace norla {
namespace {

// Records every call as a text line; ReadScript answers at once with answer, and page holds the
// last written HTML.
class FakeChannelBrowser : public ChannelBrowser {
  public:
    void WritePage(std::string_view html, std::string_view baseUrl) override {
        calls.push_back("write " + std::string(baseUrl));
        page = html;
    }
    void Navigate(std::string_view address) override {
        calls.push_back("navigate " + std::string(address));
    }
    void Refresh() override { calls.push_back("refresh"); }
    void RunScript(std::string_view script) override {
        calls.push_back("script " + std::string(script));
    }
    void ReadScript(std::string_view script, std::function<void(std::string)> done) override {
        calls.push_back("read " + std::string(script));
        done(answer);
    }
    std::vector<std::string> calls;
    std::string answer;
    std::string page;
};

// Counts overlapping hits too, since each search restarts one character after the previous hit.
size_t Count(std::string_view text, std::string_view what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The list part of a page: between the closed function block and the three closing lines.
std::string ListPart(const std::string& page) {
    // The function block is the first to close with this sequence, so the list part starts after
    // its first occurrence and ends before the last closing run that precedes the page's script.
    const std::string start = "</div></div>\r\n";
    const size_t from = page.find(start) + start.size();
    const size_t to = page.rfind("\r\n</div>\r\n</div>\r\n</div>\r\n<script");
    return page.substr(from, to - from);
}

// An empty list still gives a full page whose function block has just the chlist link and the
// login link, and uses no link numbers.
TEST(BuildChannelPageTextTest, EmptyListGivesFunctionBlockOnly) {
    int32_t counter = 0;
    const std::string page = BuildChannelPageText("", false, counter);
    EXPECT_TRUE(StartsWith(page, "<html>\r\n<head>\r\n"));
    EXPECT_TRUE(EndsWith(page, "</body>\r\n</html>\r\n"));
    // Every newline must belong to a CRLF pair.
    EXPECT_EQ(Count(page, "\n"), Count(page, "\r\n"));
    EXPECT_EQ(ListPart(page), "");
    EXPECT_EQ(Count(page, "<a id="), 2u);
    EXPECT_TRUE(ContainsText(page, Gbk("<a id=\"channel_8050004\" href=\"#user://chlist\" "
                                       "style=\"color:#FF5809\">切到内置列表</a>")));
    EXPECT_TRUE(ContainsText(page, "<div class=\"boxmain\" id=\"m8050001\">"));
    // No channels, so the caller's counter is left untouched.
    EXPECT_EQ(counter, 0);
}

// Logged out, the page offers the login link with id 8050005; logged in, the userinfo link with id
// 8050006; never both.
TEST(BuildChannelPageTextTest, SignInOrUserCenterLink) {
    int32_t counter = 0;
    const std::string out = BuildChannelPageText("", false, counter);
    const std::string in = BuildChannelPageText("", true, counter);
    EXPECT_TRUE(
        ContainsText(out, Gbk("<a id=\"channel_8050005\" href=\"#user://login\">我要登录</a>")));
    EXPECT_FALSE(ContainsText(out, "user://userinfo"));
    EXPECT_TRUE(
        ContainsText(in, Gbk("<a id=\"channel_8050006\" href=\"#user://userinfo\">个人中心</a>")));
    EXPECT_FALSE(ContainsText(in, "user://login"));
}

TEST(BuildChannelPageTextTest, BlocksAndLinks) {
    int32_t counter = 0;
    // Worked list: c1 comes before any category, so it lands in the default block 19189. Blank
    // lines are skipped, and the line without a comma opens the next block, 19193. A '#' between
    // sources becomes '|$|' inside Play().
    const std::string list = Gbk("c1,tvbus://a#tvbus://b\n\n\n\n体育\nc2,http://x/y\nc3,tvbus://z");
    const std::string page = BuildChannelPageText(list, false, counter);
    EXPECT_EQ(
        ListPart(page),
        Gbk("<div class=\"box\">\r\n<div class=\"boxtop\" id=\"mt19189\" "
            "onclick=\"setmenu('19189');\">我的自定义频道</div>\r\n"
            "<div class=\"boxmain\" id=\"m19189\" style=\"display:none\">\r\n"
            "<a id=\"channel_1\" href=\"#open('c1').Play('tvbus://a|$|tvbus://b').Num('1')\" "
            "onclick=\"clickplay(1)\">c1</a><a class=\"s\" href=\"#user://favorite/1\">☆</a>\r\n"
            "</div></div>\r\n"
            "<div class=\"box\">\r\n<div class=\"boxtop\" id=\"mt19193\" "
            "onclick=\"setmenu('19193');\">体育</div>\r\n"
            "<div class=\"boxmain\" id=\"m19193\" style=\"display:none\">\r\n"
            "<a id=\"channel_2\" href=\"#open('c2').Play('http://x/y').Num('2')\" "
            "onclick=\"clickplay(2)\">c2</a><a class=\"s\" href=\"#user://favorite/2\">☆</a>\r\n"
            "<a id=\"channel_3\" href=\"#open('c3').Play('tvbus://z').Num('3')\" "
            "onclick=\"clickplay(3)\">c3</a><a class=\"s\" href=\"#user://favorite/3\">☆</a>\r\n"));
    // One link number per channel from the shared counter: three channels leave it at 3.
    EXPECT_EQ(counter, 3);
}

// '@id' becomes the block number in a category name and the link number in a channel name; the
// counter is raised before use, so 41 gives link 42.
TEST(BuildChannelPageTextTest, NamesGoInBeforeIds) {
    int32_t counter = 41;
    const std::string page = BuildChannelPageText("cat @id\nn@id,tvbus://a", false, counter);
    EXPECT_TRUE(ContainsText(page, "onclick=\"setmenu('19189');\">cat 19189</div>"));
    EXPECT_TRUE(ContainsText(page,
                             "href=\"#open('n42').Play('tvbus://a').Num('42')\" "
                             "onclick=\"clickplay(42)\">n42</a>"));
}

// '<', '>' and '&' are escaped in names and addresses, so list text cannot add markup.
TEST(BuildChannelPageTextTest, MarkupInNamesIsEscaped) {
    int32_t counter = 0;
    const std::string page = BuildChannelPageText(
        "<script>alert(1)</script>\n<b>x</b>&co,http://h/?a=1&b=<2>", false, counter);
    EXPECT_EQ(Count(page, "<script"), 2u);  // the page's own scripts only
    EXPECT_FALSE(ContainsText(page, "<b>"));
    EXPECT_TRUE(ContainsText(page, ">&lt;script&gt;alert(1)&lt;/script&gt;</div>"));
    EXPECT_TRUE(ContainsText(page,
                             "href=\"#open('&lt;b&gt;x&lt;/b&gt;&amp;co')"
                             ".Play('http://h/?a=1&amp;b=&lt;2&gt;').Num('1')\""));
    // A stray lead byte (0x93) in front of "<" pairs with nothing: the "<" is escaped all the
    // same, in a category name and in a channel's name and address.
    const std::string stray = BuildChannelPageText(
        "\x93<img src=x onerror=alert(1)>\n\x93<b>,http://h/\x93<x", false, counter);
    // The tags must also be absent after conversion to UTF-8, and the raw address keeps the stray
    // byte while its '<' is escaped.
    EXPECT_FALSE(ContainsText(ToUtf8(stray), "<img"));
    EXPECT_FALSE(ContainsText(ToUtf8(stray), "<b>"));
    EXPECT_TRUE(ContainsText(stray, ".Play('http://h/\x93&lt;x')"));
}

// The favorites come first, open, with filled stars; the same channel in its own category has
// a filled star too, and both count among the shown channels in page order.
TEST(BuildChannelPageTextTest, FavoritesFirst) {
    int32_t counter = 0;
    std::vector<ChannelEntry> shown;
    // The favorite's id 0 is ignored: its link number comes from the counter like any other, so it
    // is link 1 and its twin in A is link 3.
    const std::vector<ChannelEntry> favorites{{0, "b", "tvbus://2#tvbus://3", {}}};
    const std::string page = BuildChannelPageText("A\na,tvbus://1\nb,tvbus://2#tvbus://3", false,
                                                  counter, &shown, favorites);
    // Unlike a category block, the favorites block uses the boxtopj class and has no display:none,
    // and its star is filled.
    EXPECT_TRUE(StartsWith(
        ListPart(page),
        Gbk("<div class=\"box\">\r\n<div class=\"boxtopj\" id=\"mt8050002\" "
            "onclick=\"setmenu('8050002');\">收藏</div>\r\n"
            "<div class=\"boxmain\" id=\"m8050002\">\r\n"
            "<a id=\"channel_1\" href=\"#open('b').Play('tvbus://2|$|tvbus://3').Num('1')\" "
            "onclick=\"clickplay(1)\">b</a><a class=\"s\" href=\"#user://favorite/1\">★</a>\r\n"
            "</div></div>\r\n")));
    EXPECT_TRUE(ContainsText(page, Gbk("a</a><a class=\"s\" href=\"#user://favorite/2\">☆</a>")));
    EXPECT_TRUE(ContainsText(page, Gbk("b</a><a class=\"s\" href=\"#user://favorite/3\">★</a>")));
    // shown lists each link in page order, favorite included, with the address in its '#' form
    // rather than the link's '|$|' form.
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].id, 1);
    EXPECT_EQ(shown[0].address, "tvbus://2#tvbus://3");
    EXPECT_EQ(shown[2].name, "b");
}

class ChannelPagesTest : public testing::Test {
  protected:
    // pages is declared last, so dir, dialogs, settings and browser exist before it is built from
    // them and outlive it.
    ChannelPagesTest() : pages(settings, {dir.Path(), "https://m.example.invalid/"}, dialogs) {
        // A CRLF list file with three channels in one category.
        test::WriteFile(dir / "tv.txt", "A\r\na,tvbus://1\r\nb,tvbus://2\r\nc,tvbus://3");
        pages.SetBrowser(&browser);
    }
    test::TempDir dir;
    test::FakeDialogs dialogs;
    PlayerSettings settings;
    FakeChannelBrowser browser;
    ChannelPages pages;
};

// The counter lives in ChannelPages, so the second build numbers 4 to 6 and ShownChannels then
// follows the newest page.
TEST_F(ChannelPagesTest, RebuiltPageContinuesTheNumbering) {
    const std::string first = pages.BuildChannelPage();
    const std::string second = pages.BuildChannelPage();
    for (const char* id : {"channel_1\"", "channel_2\"", "channel_3\""}) {
        EXPECT_TRUE(ContainsText(first, id));
        EXPECT_FALSE(ContainsText(second, id));
    }
    for (const char* id : {"channel_4\"", "channel_5\"", "channel_6\""})
        EXPECT_TRUE(ContainsText(second, id));
    EXPECT_EQ(pages.LinkCounter(), 6);
    // The shown channels follow the newest page, with that page's link numbers.
    ASSERT_EQ(pages.ShownChannels().size(), 3u);
    EXPECT_EQ(pages.ShownChannels()[0].id, 4);
    EXPECT_EQ(pages.ShownChannels()[2].name, "c");
    EXPECT_EQ(pages.ShownChannels()[2].address, "tvbus://3");
}

// The guide's seam: its link markup goes into the links, its markup ends each local page, made for
// that page's channels; a refresh of the local page asks for the guides again, and its scripts
// reach only the local page.
TEST_F(ChannelPagesTest, APageAdditionEndsEachLocalPageAndRefreshAsksForTheGuides) {
    // A line whose address starts with 'epg:' is no channel but a guide address, so only ids 1 and
    // 2 are shown.
    test::WriteFile(dir / "tv.txt", "A\na,tvbus://1\nguide,epg:http://g/e.xml\nb,tvbus://2\n");
    std::vector<int32_t> ids;
    // The addition receives the page's shown channels, and its markup goes just before the closing
    // body tag.
    pages.SetPageAddition([&ids](const std::vector<ChannelEntry>& shown) {
        ids.clear();
        for (const ChannelEntry& channel : shown)
            ids.push_back(channel.id);
        return std::string("<p id=\"added\"></p>");
    });
    // Link attributes are keyed by link number; only channel_2 gets this one, right after its id
    // attribute.
    pages.SetLinkAttributes([](const std::vector<ChannelEntry>& shown) {
        return std::unordered_map<int32_t, std::string>{{shown.at(1).id, " data-g=\"x\""}};
    });
    int refreshes = 0;
    pages.SetRefreshHandler([&refreshes] { ++refreshes; });
    pages.ShowLocalChannelPage(false);
    EXPECT_TRUE(EndsWith(browser.page, "<p id=\"added\"></p></body>\r\n</html>\r\n"));
    // Only that channel's link gets the markup, inside its start tag.
    EXPECT_NE(browser.page.find("<a id=\"channel_2\" data-g=\"x\" href="), std::string::npos);
    EXPECT_NE(browser.page.find("<a id=\"channel_1\" href="), std::string::npos);
    EXPECT_EQ(browser.page.find("data-g", browser.page.find("data-g") + 1), std::string::npos);
    EXPECT_EQ(ids, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(pages.GuideAddresses(), std::vector<std::string>{"http://g/e.xml"});
    // With the local page shown, a refresh goes to the refresh handler instead of the browser, and
    // a script reaches the browser.
    pages.RefreshChannelPage();
    EXPECT_EQ(refreshes, 1);
    pages.RunLocalPageScript("guideShow({})");
    EXPECT_EQ(browser.calls.back(), "script guideShow({})");

    // Once the server page is shown, a refresh reaches the browser and the script is dropped, so
    // the last call stays 'refresh' and the handler count stays 1.
    pages.ShowServerChannelPage();
    pages.RefreshChannelPage();
    pages.RunLocalPageScript("guideShow({})");
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(browser.calls.back(), "refresh");
}

// The seam of other sources (accounts): their categories and guides join the page's, and the
// page asks for them anew when it is shown with its fetches and, forced, on a refresh.
TEST_F(ChannelPagesTest, AListExpansionAddsCategoriesAndGuidesAndIsRefreshed) {
    std::vector<bool> refreshes;
    // The expansion adds a category and a guide on each build; the second callback asks the
    // sources to refresh, forced only from RefreshChannelPage.
    pages.SetListExpansion(
        [](std::vector<ChannelCategory>& categories, std::vector<std::string>& guides) {
            categories.push_back({"X", 1 << 25, {{0, "x", "tvbus://9", {}}}});
            guides.push_back("http://g/x.xml");
            return true;
        },
        [&refreshes](bool forced) { refreshes.push_back(forced); });
    // Shown with false, the page builds without asking for a refresh; the default show asks
    // unforced, and a refresh in local mode asks forced.
    pages.ShowLocalChannelPage(false);
    EXPECT_TRUE(refreshes.empty());
    ASSERT_EQ(pages.ShownChannels().size(), 4u);
    EXPECT_EQ(pages.ShownChannels()[3].address, "tvbus://9");
    EXPECT_EQ(pages.GuideAddresses(), std::vector<std::string>{"http://g/x.xml"});
    pages.ShowLocalChannelPage();
    settings.mytv = 1;
    pages.RefreshChannelPage();
    EXPECT_EQ(refreshes, (std::vector<bool>{false, true}));
}

TEST_F(ChannelPagesTest, ListModeAndAddresses) {
    // In server mode the start page is the base address with list.html.
    EXPECT_EQ(pages.StartPageAddress(), "https://m.example.invalid/list.html");

    // A session id counts as logged in, so the local page gets the userinfo link; showing it sets
    // mytv to 1 and the start page to about:blank.
    settings.sessionId = "s";
    pages.ShowLocalChannelPage();
    EXPECT_EQ(settings.mytv, 1);
    EXPECT_EQ(pages.StartPageAddress(), "about:blank");
    EXPECT_TRUE(ContainsText(browser.page, "user://userinfo"));
    EXPECT_TRUE(ContainsText(browser.page, "channel_3\""));

    pages.ShowServerChannelPage();
    EXPECT_EQ(settings.mytv, 0);
    pages.RefreshChannelPage();
    pages.MarkPlayFailed();
    // The local page is written with kWrittenPageBase and the server page navigated to; the
    // refresh and the failure mark each reach the browser once.
    EXPECT_EQ(browser.calls,
              (std::vector<std::string>{"write " + std::string(kWrittenPageBase),
                                        "navigate https://m.example.invalid/list.html", "refresh",
                                        "navigate javascript:playError('#FF0000')"}));
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(ChannelPagesTest, AStarTogglesTheChannelOfThatLinkAndShowsThePageAgain) {
    pages.ShowLocalChannelPage();
    // Link 2 is b: the favorites file gets its header line and b, and the page is written again,
    // two writes in all.
    pages.ToggleFavorite(2);
    EXPECT_EQ(test::ReadFile(dir / "favorites.txt"), "收藏\nb,tvbus://2\n");
    EXPECT_EQ(browser.calls.size(), 2u);
    EXPECT_TRUE(ContainsText(browser.page, Gbk(">收藏</div>")));
    // The new page numbers its links anew: the favorite is link 4, its twin in "A" link 6.
    ASSERT_EQ(pages.ShownChannels().size(), 4u);
    // The rebuild numbers from 4: favorite b is 4, then a, b and c in A are 5, 6 and 7.
    EXPECT_EQ(pages.ShownChannels()[0].id, 4);

    pages.ToggleFavorite(2);  // a link of the old page: nothing
    EXPECT_EQ(browser.calls.size(), 2u);
    // Link 6 is b's twin in A, so it removes the favorite: the file keeps only its header line and
    // the favorites block goes.
    pages.ToggleFavorite(6);
    EXPECT_EQ(test::ReadFile(dir / "favorites.txt"), "收藏\n");
    EXPECT_FALSE(ContainsText(browser.page, Gbk(">收藏</div>")));
    EXPECT_TRUE(dialogs.shown.empty());
}

// A playlist channel made of two entries of one name keeps both sources, and each source its
// own options, in the favorites file, and reads back as the same channel.
TEST_F(ChannelPagesTest, AStarredPlaylistChannelKeepsEverySourceWithItsOptions) {
    // Two World entries of one group merge into one channel; the first source keeps its options
    // after '|', and the sources are joined with '#'.
    test::WriteFile(dir / "list.m3u",
                    "#EXTM3U\n#EXTINF:-1 group-title=\"News\",World\n"
                    "#EXTVLCOPT:http-user-agent=Box/1.0\nhttp://h/one.m3u8\n"
                    "#EXTINF:-1 group-title=\"News\",World\nhttp://h/two.m3u8\n");
    test::WriteFile(dir / "tv.txt", "Mine,m3u:" + (dir / "list.m3u").string() + "\n");
    pages.ShowLocalChannelPage();
    ASSERT_EQ(pages.ShownChannels().size(), 1u);
    const ChannelEntry world = pages.ShownChannels()[0];
    ASSERT_TRUE(ContainsText(world.address, "http://h/one.m3u8|"));
    ASSERT_TRUE(ContainsText(world.address, "#http://h/two.m3u8"));

    // The favorites file stores the whole address, options and both sources, so the favorite reads
    // back equal to the original, whose star is then filled.
    pages.ToggleFavorite(world.id);
    EXPECT_EQ(test::ReadFile(dir / "favorites.txt"), "收藏\nWorld," + world.address + "\n");
    ASSERT_EQ(pages.ShownChannels().size(), 2u);
    EXPECT_EQ(pages.ShownChannels()[0].address, world.address);
    EXPECT_TRUE(ContainsText(browser.page, Gbk("World</a><a class=\"s\" href=\"#user://favorite/") +
                                               std::to_string(pages.ShownChannels()[1].id) +
                                               Gbk("\">★</a>")));
}

// Each build reads the playlist anew into tables kept from the build before: nothing of an
// earlier playlist may show in a later page, and same names still merge after a refused read.
TEST_F(ChannelPagesTest, RebuildsShowOnlyThePlaylistAsItIsNow) {
    // The same playlist comes first and last: after a changed read and a refused one, the two
    // Worlds merge again and nothing of Reel remains.
    const std::string two =
        "#EXTM3U\n#EXTINF:-1 group-title=\"News\",World\nhttp://h/1\n"
        "#EXTINF:-1 group-title=\"News\",World\nhttp://h/2\n"
        "#EXTINF:-1 group-title=\"Sport\",Ball\nhttp://h/3\n";
    const struct {
        std::string playlist;
        std::string shown;
    } builds[] = {
        {two, "World=http://h/1#http://h/2|Ball=http://h/3"},
        {"#EXTM3U\n#EXTINF:-1 group-title=\"Film\",Reel\nhttp://h/4\n", "Reel=http://h/4"},
        {"not a playlist\n", ""},
        {two, "World=http://h/1#http://h/2|Ball=http://h/3"},
    };
    test::WriteFile(dir / "tv.txt", "Mine,m3u:" + (dir / "list.m3u").string() + "\n");
    // Each build rereads the playlist from disk into the kept tables.
    for (const auto& build : builds) {
        test::WriteFile(dir / "list.m3u", build.playlist);
        pages.BuildChannelPage();
        std::string shown;
        for (const ChannelEntry& entry : pages.ShownChannels())
            shown += (shown.empty() ? "" : "|") + entry.name + "=" + entry.address;
        EXPECT_EQ(shown, build.shown) << build.playlist;
    }
}

TEST_F(ChannelPagesTest, AFavoriteThatCannotBeSavedIsReported) {
    std::filesystem::create_directory(dir / "favorites.txt");  // in the way of the file
    pages.ShowLocalChannelPage();
    // Saving fails, so one error dialog is shown and the page is not written again: only the first
    // write is recorded.
    pages.ToggleFavorite(1);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].icon, MessageIcon::Error);
    EXPECT_EQ(browser.calls.size(), 1u);
}

// The guide reads the search field of the local page only; another page has no search of ours.
TEST_F(ChannelPagesTest, TheSearchTextComesFromTheLocalPageOnly) {
    std::vector<std::string> read;
    const auto keep = [&read](std::string text) { read.push_back(std::move(text)); };
    browser.answer = Gbk("新闻");
    // Before any page, and with the server page, the callback gets an empty text and no read
    // reaches the browser; with the local page it gets the browser's answer.
    pages.ReadSearchText(keep);  // no page built yet
    pages.ShowLocalChannelPage(false);
    pages.ReadSearchText(keep);
    EXPECT_EQ(browser.calls.back().rfind("read ", 0), 0u);
    pages.ShowServerChannelPage();
    pages.ReadSearchText(keep);
    EXPECT_EQ(read, (std::vector<std::string>{"", Gbk("新闻"), ""}));
    EXPECT_EQ(browser.calls.back().rfind("read ", 0), std::string::npos);
}

TEST_F(ChannelPagesTest, NothingReachesAMissingBrowser) {
    // With no browser set, the fake that was set before must record nothing from any call.
    pages.SetBrowser(nullptr);
    pages.ShowLocalChannelPage();
    pages.ShowServerChannelPage();
    pages.RefreshChannelPage();
    pages.MarkPlayFailed();
    EXPECT_TRUE(browser.calls.empty());
}

}  // namespace
}  // namespace norla
