// The channel page and the account windows of the real player, driven through the browser the
// way a user's hand would: clicks on the page's links, typing into the service's sign-in page.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/FixtureServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/program/PageProbe.h"
#include "tests/support/program/PlayerProgram.h"

using namespace Qt::StringLiterals;

namespace norla {
namespace {

// The page takes no second click within a second of the last one it took.
constexpr int kLinkPauseMs = 1100;

namespace fs = std::filesystem;
using test::ReadFile;

int CountLines(const std::string& text, const std::string& line) {
    std::istringstream lines(text);
    int count = 0;
    for (std::string each; std::getline(lines, each);)
        count += each == line ? 1 : 0;
    return count;
}

std::vector<std::string> Lines(const std::string& text) {
    std::istringstream lines(text);
    std::vector<std::string> out;
    for (std::string each; std::getline(lines, each);)
        out.push_back(each);
    return out;
}

// The demo service keeps the session tokens it handed out in its data folder.
std::vector<std::string> ServiceTokensOf(const std::string& phone) {
    const fs::path sessions =
        fs::path(NORLA_PROGRAM).parent_path().parent_path() / "demo-data/sessions.txt";
    std::vector<std::string> tokens;
    for (const std::string& line : Lines(ReadFile(sessions)))
        if (line.size() > phone.size() + 1 && line.ends_with(" " + phone))
            tokens.push_back(line.substr(0, line.size() - phone.size() - 1));
    return tokens;
}

// The local page is loaded and its list is in place.
const QString kPageShown =
    u"document.readyState == 'complete' && document.getElementById('tvlist')"_s;
// The demo's playlist arrives from a worker after the first page and the page is shown again:
// once it is there, no later rebuild can meet a click.
const QString kPlaylistShown =
    kPageShown + u" && document.querySelector(\"a[href*='/live/agent.m3u8']\")"_s;

class ChannelPageProgramTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(demo.Ready()) << demo.Output();
        demo.ApplyTo(player);
        ASSERT_TRUE(player.Start());
        ASSERT_TRUE(player.WaitUntilUp()) << player.Log();
        ASSERT_TRUE(page.Attach(u"page.html"_s)) << page.PageUrls().join(u' ').toStdString();
        ASSERT_TRUE(page.WaitFor(kPlaylistShown, 30000));
    }

    std::string Log() const { return player.Log(); }

    test::Desktop desktop;
    test::DemoProfile demo;
    test::PlayerProgram player;
    test::PageProbe page{player};  // before the start: it opens the browser's debugging port
};

TEST_F(ChannelPageProgramTest, AChannelPlaysOncePerClickButNotTwiceWithinTheLinkPause) {
    const QString film = u"/vod/film.mp4"_s;
    const std::string played = "play: " + demo.Base() + film.toStdString();
    const QString link = u"a[href*='"_s + film + u"']"_s;

    // The same link twice in quick succession: the second click falls within the pause.
    ASSERT_TRUE(page.ClickChannelLink(film));
    QElapsedTimer between;
    between.start();
    ASSERT_TRUE(page.Click(link));
    ASSERT_LT(between.elapsed(), 800) << "the probe was too slow to click within the pause";
    ASSERT_TRUE(player.LogShows(played, 20000)) << Log();
    QTest::qWait(2000);
    EXPECT_EQ(CountLines(Log(), played), 1) << Log();
    // The page marks the clicked channel as the playing one.
    EXPECT_EQ(
        page.Evaluate(u"document.querySelector(\""_s + link + u"\").style.color"_s).toString(),
        u"rgb(0, 166, 0)"_s);

    // Clicks a second apart each ask again, though the link's address no longer changes.
    ASSERT_TRUE(page.Click(link));
    EXPECT_TRUE(QTest::qWaitFor([&] { return CountLines(Log(), played) == 2; }, 20000)) << Log();
    QTest::qWait(kLinkPauseMs);
    ASSERT_TRUE(page.Click(link));
    EXPECT_TRUE(QTest::qWaitFor([&] { return CountLines(Log(), played) == 3; }, 20000)) << Log();

    // A channel none of whose sources plays turns red in the page.
    QTest::qWait(kLinkPauseMs);
    ASSERT_TRUE(page.ClickChannelLink(u"/live/gone.m3u8"_s));
    EXPECT_TRUE(
        page.WaitFor(u"document.querySelector(\"a[href*='/live/gone.m3u8']\")"
                     ".style.color == 'rgb(255, 0, 0)'"_s,
                     60000))
        << Log();
}

TEST_F(ChannelPageProgramTest, SigningInOnTheServicePageStoresTheSessionAndSwitchesTheLink) {
    const std::string phone = "13800000000";
    const std::string password = "demo123";
    ASSERT_TRUE(page.Click(u"a[href*='user://login']"_s));

    ASSERT_TRUE(page.Attach(u"/user/login.html"_s)) << page.PageUrls().join(u' ').toStdString();
    ASSERT_TRUE(
        page.WaitFor(u"document.readyState == 'complete' && "
                     "document.getElementById('password')"_s,
                     30000));
    ASSERT_TRUE(page.Click(u"#phone"_s));
    page.Evaluate(u"document.getElementById('phone').select()"_s);
    page.Type(QString::fromStdString(phone));
    ASSERT_TRUE(page.Click(u"#password"_s));
    page.Type(QString::fromStdString(password));
    ASSERT_EQ(page.Evaluate(u"document.getElementById('phone').value + '/' + "
                            "document.getElementById('password').value"_s)
                  .toString()
                  .toStdString(),
              phone + "/" + password);
    ASSERT_TRUE(page.Click(u"button[type=submit]"_s));

    // The window closes itself and the list is shown again as the new session sees it.
    ASSERT_TRUE(page.Attach(u"page.html"_s)) << page.PageUrls().join(u' ').toStdString();
    EXPECT_TRUE(
        page.WaitFor(u"[...document.querySelectorAll('a')].some("
                     "a => a.textContent == '个人中心' && a.href.includes('user://userinfo'))"
                     " && ![...document.querySelectorAll('a')].some("
                     "a => a.textContent == '我要登录')"_s,
                     30000))
        << Log();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return page.PageUrls().filter(u"login.html"_s).isEmpty(); }, 10000));

    const std::string settings = ReadFile(demo.Config() / "Norla/settings.reg");
    EXPECT_NE(settings.find("\"phone\"=\"" + phone + "\""), std::string::npos) << settings;
    EXPECT_NE(settings.find("\"usertype\"=dword:00000003"), std::string::npos) << settings;
    EXPECT_NE(settings.find("\"tstime\"=dword:"), std::string::npos) << settings;
    EXPECT_NE(settings.find("\"viptime\"=dword:"), std::string::npos) << settings;
    EXPECT_NE(settings.find("\"sessionid\"=\"enc1:"), std::string::npos) << settings;
    const std::vector<std::string> tokens = ServiceTokensOf(phone);
    ASSERT_FALSE(tokens.empty());
    for (const std::string& token : tokens) {
        EXPECT_EQ(settings.find(token), std::string::npos) << "session id in the clear";
        EXPECT_EQ(Log().find(token), std::string::npos) << "session id in the log";
    }
    EXPECT_EQ(Log().find(password), std::string::npos) << Log();
}

// Keys typed into the local page's search field only type: none of them pauses what plays or
// plays something else. Enter then plays the first channel the search left.
TEST_F(ChannelPageProgramTest, KeysInTheSearchFieldOnlyTypeAndEnterPlaysTheFirstMatch) {
    const std::string film = "play: " + demo.Base() + "/vod/film.mp4";
    ASSERT_TRUE(page.ClickChannelLink(u"/vod/film.mp4"_s));
    ASSERT_TRUE(player.LogShows(film, 20000)) << Log();
    ASSERT_TRUE(player.LogShows("state: 5", 30000)) << Log();  // playing: Space would pause it
    const size_t before = Log().size();

    ASSERT_TRUE(page.Click(u"#search"_s));
    ASSERT_TRUE(page.WaitFor(u"document.activeElement.id == 'search'"_s, 5000));
    // Typed one by one, each checked: a busy display may drop a key, never add one.
    const std::pair<const char*, const char*> keys[] = {
        {"h", "h"},        {"l", "hl"},           {"s", "hls"},
        {"space", "hls "}, {"1", "hls 1"},        {"Prior", "hls 1"},
        {"Next", "hls 1"}, {"BackSpace", "hls "}, {"BackSpace", "hls"}};
    for (const auto& [key, value] : keys) {
        bool typed = false;
        for (int attempt = 0; attempt < 3 && !typed; ++attempt) {
            // A busy desktop may also have moved the focus off the field: a click brings it
            // back without changing the text.
            if (attempt > 0) {
                ASSERT_TRUE(page.Click(u"#search"_s));
            }
            player.Keys(QString::fromUtf8(key));
            typed = page.WaitFor(u"document.getElementById('search').value == '"_s +
                                     QString::fromUtf8(value) + u"'"_s,
                                 3000);
        }
        ASSERT_TRUE(typed)
            << key << " gave '"
            << page.Evaluate(u"document.getElementById('search').value"_s).toString().toStdString()
            << "'";
    }
    EXPECT_EQ(page.Evaluate(u"[...document.querySelectorAll('#tvlist a[onclick]')]"
                            ".filter(a => a.offsetParent).map(a => a.textContent).join('|')"_s)
                  .toString(),
              u"公共直播（HLS）"_s);
    const std::string typing = Log().substr(before);
    EXPECT_EQ(typing.find("engine: Pause"), std::string::npos) << typing;
    EXPECT_EQ(typing.find("play: "), std::string::npos) << typing;

    player.Keys(u"Return"_s);
    EXPECT_TRUE(player.LogShows("play: " + demo.Base() + "/live/public.m3u8", 20000)) << Log();
}

// The star keeps a channel under "收藏", first on the page, with every source it has; the
// favorite plays and fails over like the channel, and its star takes it out again.
TEST_F(ChannelPageProgramTest, AStarKeepsTheChannelWithAllItsSourcesUnderFavorites) {
    const QString twoSources = u"a[href*='/live/dead.m3u8']"_s;
    const QString id =
        page.Evaluate(u"document.querySelector(\""_s + twoSources + u"\").id.substring(8)"_s)
            .toString();
    ASSERT_FALSE(id.isEmpty());
    ASSERT_TRUE(page.Click(u"#mt19189"_s));  // its category, "直播与点播"
    ASSERT_TRUE(page.WaitFor(
        u"document.querySelector(\""_s + twoSources + u"\").offsetHeight > 0"_s, 5000));
    ASSERT_TRUE(page.Click(u"a[href='#user://favorite/"_s + id + u"']"_s));

    const fs::path favorites = demo.Home() / "favorites.txt";
    const std::string line = "双源（第一源失效）," + demo.Base() + "/live/dead.m3u8$备用#" +
                             demo.Base() + "/live/backup.m3u8$高清";
    ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(favorites); }, 20000));
    EXPECT_EQ(ReadFile(favorites), "收藏\n" + line + "\n");
    // The page comes back with the favorite first, starred there and in its own category, and
    // the category the user had open still open.
    ASSERT_TRUE(
        page.WaitFor(u"document.readyState == 'complete' && $('mt8050002') &&"
                     " $('mt8050002').textContent == '收藏' &&"
                     " $('tvlist').children[1] == $('mt8050002').parentNode"_s,
                     20000));
    EXPECT_EQ(page.Evaluate(u"[...document.querySelectorAll('#m8050002 a')].map(a => a.textContent)"
                            ".join('|')"_s)
                  .toString(),
              u"双源（第一源失效）|★"_s);
    EXPECT_EQ(page.Evaluate(u"document.querySelector(\"#m19189 "_s + twoSources +
                            u"\").nextElementSibling.textContent"_s)
                  .toString(),
              u"★"_s);
    EXPECT_EQ(page.Evaluate(u"document.getElementById('m19189').style.display"_s).toString(),
              u"block"_s);

    QTest::qWait(1100);  // past the link pause the star started
    ASSERT_TRUE(page.Click(u"#m8050002 a[onclick]"_s));
    EXPECT_TRUE(player.LogShows("play: " + demo.Base() + "/live/backup.m3u8", 60000)) << Log();

    QTest::qWait(1100);  // past the link pause
    ASSERT_TRUE(page.Click(u"#m8050002 a.s"_s));
    EXPECT_TRUE(QTest::qWaitFor([&] { return ReadFile(favorites) == "收藏\n"; }, 20000))
        << ReadFile(favorites);
    EXPECT_TRUE(
        page.WaitFor(u"document.readyState == 'complete' && $('mt19189') &&"
                     " !$('mt8050002')"_s,
                     20000));
}

// Chromium refuses a written document of 2 MB or more without a word; the list must still show.
TEST(ChannelPageProgramBigListTest, AListLargerThanTheBrowsersWriteLimitIsShown) {
    test::Desktop desktop;
    test::PlayerProgram player;
    player.WriteSettings("\"ismytv\"=dword:00000001\n");
    constexpr int kCategories = 100;
    constexpr int kPerCategory = 200;
    std::string list;
    for (int category = 0; category < kCategories; ++category) {
        list += "Category " + std::to_string(category) + "\n";
        for (int channel = 0; channel < kPerCategory; ++channel) {
            const std::string id = std::to_string(category * kPerCategory + channel);
            list += "Channel " + id + ",http://127.0.0.1:9/live/" + id + ".m3u8\n";
        }
    }
    test::WriteFile(player.Home() / "tv.txt", list);
    test::PageProbe page(player);
    ASSERT_TRUE(player.Start());
    ASSERT_TRUE(player.WaitUntilUp()) << player.Log();
    ASSERT_TRUE(page.Attach(u"page.html"_s)) << page.PageUrls().join(u' ').toStdString();

    EXPECT_TRUE(
        page.WaitFor(u"document.readyState == 'complete' && "
                     "document.querySelectorAll('a[onclick^=clickplay]').length == "_s +
                         QString::number(kCategories * kPerCategory),
                     60000));
    EXPECT_GT(page.Evaluate(u"new Blob([document.documentElement.outerHTML]).size"_s).toDouble(),
              2.0 * 1024 * 1024);
    EXPECT_TRUE(page.ClickChannelLink(u"/live/19999.m3u8"_s));
    EXPECT_TRUE(player.LogShows("play: http://127.0.0.1:9/live/19999.m3u8", 20000)) << player.Log();
}

// The service's page as a hostile party would shape it: a frame of another origin that sets
// its own fragment, links naming an engine protocol, a line feed or a file of the user's, and a
// link to another host whose script plays on its own. Nothing of it plays, the player keeps
// running, and the page's one good link still plays.
TEST(HostilePagesProgramTest, OnlyTheServicesOwnLinksPlay) {
    test::Desktop desktop;
    test::FixtureServer service;
    test::FixtureServer other;
    const std::string sneak = "open('X').Play('http://127.0.0.1:9/sneak.ts')";
    const std::string hostile =
        "<html><head><title>ran</title></head><body style='margin:0'><a id='x' href=\"#" + sneak +
        "\" style='display:block;width:100%;height:100%'>x</a><script>location.hash = \"" + sneak +
        "\";</script></body></html>";
    other.Reply("/frame.html", hostile, "text/html");
    other.Reply("/elsewhere.html", hostile, "text/html");
    const auto link = [](const std::string& id, const std::string& href) {
        return "<p><a id='" + id + "' href=\"" + href + "\">" + id + "</a></p>";
    };
    service.Reply("/list.html",
                  "<html><body><iframe id='frame' src='" + other.Url("/frame.html") +
                      "' style='width:300px;height:80px;border:0'></iframe>" +
                      link("edl", "#open('E').Play('edl://http://127.0.0.1:9/edl.ts')") +
                      link("lf", "#open('L').Play('http://127.0.0.1:9/l&#10;f.ts')") +
                      link("file", "#open('F').Play('file:///etc/passwd')") +
                      link("good", "#open('G').Play('http://127.0.0.1:9/good.ts')") +
                      link("away", other.Url("/elsewhere.html")) + "</body></html>",
                  "text/html");

    test::PlayerProgram player;
    test::WriteFile(player.Config() / "Norla/settings.reg",
                    "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Norla]\n"
                    "\"updateurl\"=\"http://127.0.0.1:9\"\n\"mobileurl\"=\"" +
                        service.Url("") + "\"\n\"userurl\"=\"" + service.Url("") + "\"\n");
    test::PageProbe page(player);
    ASSERT_TRUE(player.Start());
    ASSERT_TRUE(player.WaitUntilUp()) << player.Log();
    ASSERT_TRUE(page.Attach(u"list.html"_s)) << page.PageUrls().join(u' ').toStdString();
    // The target takes the service page's address when its load starts, while the page before
    // it may still be the document: wait for the service page itself.
    ASSERT_TRUE(page.WaitFor(
        u"document.readyState == 'complete' && location.pathname.endsWith('list.html')"_s, 30000));

    ASSERT_TRUE(page.Click(u"#frame"_s));  // lands on the frame's own link
    for (const QString& id : {u"#edl"_s, u"#lf"_s, u"#file"_s}) {
        ASSERT_TRUE(page.Click(id));
        QTest::qWait(kLinkPauseMs);  // past the link pause
    }
    ASSERT_TRUE(page.Click(u"#good"_s));
    ASSERT_TRUE(player.LogShows("play: http://127.0.0.1:9/good.ts", 20000)) << player.Log();
    QTest::qWait(kLinkPauseMs);
    ASSERT_TRUE(page.Click(u"#away"_s));
    ASSERT_TRUE(page.WaitFor(u"document.title == 'ran'"_s, 20000));
    ASSERT_TRUE(page.Click(u"#x"_s));
    QTest::qWait(1000);

    const std::string log = player.Log();
    int plays = 0;
    for (const std::string& line : Lines(log))
        plays += line.starts_with("play: ") ? 1 : 0;
    EXPECT_EQ(plays, 1) << log;
    for (const char* never : {"sneak.ts", "edl.ts", "f.ts", "passwd"})
        EXPECT_EQ(log.find(never), std::string::npos) << never << "\n" << log;
    EXPECT_EQ(player.Process().state(), QProcess::Running);
    EXPECT_FALSE(player.MainWindow().isEmpty());
    EXPECT_TRUE(player.Close());
}

}  // namespace
}  // namespace norla
