// The real player without a reachable service, and zapping through the channels of its local
// list the way a viewer does: keys, mouse buttons and typed numbers on the real window.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "tests/support/FixtureServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/program/PageProbe.h"
#include "tests/support/program/PlayerProgram.h"

using namespace Qt::StringLiterals;

namespace norla {
namespace {

using test::ReadFile;
using test::RunTool;
using test::WriteFile;

const std::string kSettingsHead = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Norla]\n";
const std::string kList =
    "TV\nOne,http://127.0.0.1:9/live/1.m3u8\n"
    "Two,http://127.0.0.1:9/live/2.m3u8\nThree,http://127.0.0.1:9/live/3.m3u8\n";
const QString kLocalPageShown =
    u"document.readyState == 'complete' && document.querySelectorAll('a[onclick^=clickplay]')"
    ".length == 3"_s;
const QString kNoticeShown = kLocalPageShown + u" && !!document.getElementById('notice')"_s;

std::string Channel(int number) {
    return "http://127.0.0.1:9/live/" + std::to_string(number) + ".m3u8";
}

struct FirstRunCase {
    const char* label;
    const char* service;  // "" for the placeholder hosts, "refused", "404"
};

class FirstRunProgramTest : public testing::TestWithParam<FirstRunCase> {};

TEST_P(FirstRunProgramTest, TheLocalPageShowsWhenTheServicesListCannot) {
    test::Desktop desktop;
    test::FixtureServer service;  // answers 404 to everything
    test::PlayerProgram player;
    const std::string kind = GetParam().service;
    std::string settings = kSettingsHead + "\"updateurl\"=\"http://127.0.0.1:9\"\n";
    if (kind == "refused")
        settings += "\"mobileurl\"=\"http://127.0.0.1:9\"\n";
    else if (kind == "404")
        settings += "\"mobileurl\"=\"" + service.Url("") + "\"\n";
    WriteFile(player.Config() / "Norla/settings.reg", settings);
    WriteFile(player.Home() / "tv.txt", kList);
    test::PageProbe page(player);
    ASSERT_TRUE(player.Start());
    ASSERT_TRUE(page.Attach(u"page.html"_s)) << page.PageUrls().join(u' ').toStdString();
    ASSERT_TRUE(page.WaitFor(kLocalPageShown, 30000)) << player.Log();

    const bool failed = !kind.empty();
    EXPECT_EQ(page.Evaluate(u"!!document.getElementById('notice')"_s).toBool(), failed);
    if (failed) {
        EXPECT_EQ(
            page.Evaluate(u"document.getElementById('retry').getAttribute('href')"_s).toString(),
            u"#user://chlist"_s);
    }
    ASSERT_TRUE(player.WaitUntilUp()) << player.Log();
    // The next start tries the service again.
    EXPECT_EQ(ReadFile(player.Config() / "Norla/settings.reg").find("ismytv"), std::string::npos);

    if (kind == "404") {
        // Trying again asks the service once more and comes back to the local page.
        const size_t asked = service.RequestCount();
        EXPECT_GE(asked, 1u);
        ASSERT_TRUE(page.Click(u"#retry"_s));
        EXPECT_TRUE(QTest::qWaitFor([&] { return service.RequestCount() > asked; }, 20000));
        EXPECT_TRUE(page.WaitFor(kNoticeShown, 30000)) << player.Log();
    }
    EXPECT_TRUE(player.Close());
}

INSTANTIATE_TEST_SUITE_P(Services, FirstRunProgramTest,
                         testing::Values(FirstRunCase{"PlaceholderHosts", ""},
                                         FirstRunCase{"RefusedListPage", "refused"},
                                         FirstRunCase{"MissingListPage", "404"}),
                         [](const testing::TestParamInfo<FirstRunCase>& info) {
                             return info.param.label;
                         });

class ZappingProgramTest : public testing::Test {
  protected:
    void SetUp() override {
        player.WriteSettings("\"ismytv\"=dword:00000001\n");
        WriteFile(player.Home() / "tv.txt", kList);
        ASSERT_TRUE(player.Start());
        ASSERT_TRUE(player.WaitUntilUp()) << player.Log();
        ASSERT_TRUE(page.Attach(u"page.html"_s)) << page.PageUrls().join(u' ').toStdString();
        ASSERT_TRUE(page.WaitFor(kLocalPageShown, 30000));
    }

    // Sends the keys and waits for the next channel played; the channel's number, 0 when none
    // played in time.
    int Zap(const QString& keys) {
        const size_t from = player.Log().size();
        player.Keys(keys);
        return NextPlayAfter(from);
    }
    int NextPlayAfter(size_t from) {
        int number = 0;
        (void)QTest::qWaitFor(
            [&] {
                const std::string log = player.Log().substr(from);
                size_t first = std::string::npos;
                for (int n = 1; n <= 3; ++n) {
                    const size_t at = log.find("play: " + Channel(n));
                    if (at < first) {
                        first = at;
                        number = n;
                    }
                }
                return first != std::string::npos;
            },
            20000);
        return number;
    }

    // A click on an empty part of the channel page (the right-hand side of the window): the
    // focus moves there as a viewer's click moves it.
    void ClickIntoThePage() {
        const QRect window = player.MainWindowGeometry();
        player.ClickAt(window.width() - 60, window.height() / 2);
    }

    test::Desktop desktop;
    test::PlayerProgram player;
    test::PageProbe page{player};
};

TEST_F(ZappingProgramTest, PageKeysControlArrowsAndMouseButtonsStepThroughTheListRoundItsEnds) {
    player.ClickAt(200, 200);  // the video
    EXPECT_EQ(Zap(u"Next"_s), 1);
    EXPECT_TRUE(player.LogShows("status: 1 One", 10000)) << player.Log();
    EXPECT_EQ(Zap(u"Next"_s), 2);
    EXPECT_EQ(Zap(u"Prior"_s), 1);
    EXPECT_EQ(Zap(u"Prior"_s), 3);
    EXPECT_EQ(Zap(u"ctrl+Down"_s), 1);
    EXPECT_EQ(Zap(u"ctrl+Up"_s), 3);
    // The page marks the channel as a click on it would (a dead one turns red afterwards).
    EXPECT_TRUE(
        page.WaitFor(u"'channel_' + clickNum == "
                     "document.querySelector(\"a[href*='/live/3.m3u8']\").id"_s,
                     10000));

    // The mouse's forward and back buttons over the video.
    const QString window = player.MainWindow();
    size_t from = player.Log().size();
    RunTool(u"xdotool"_s,
            {u"mousemove"_s, u"--window"_s, window, u"200"_s, u"200"_s, u"click"_s, u"9"_s});
    EXPECT_EQ(NextPlayAfter(from), 1);
    from = player.Log().size();
    RunTool(u"xdotool"_s,
            {u"mousemove"_s, u"--window"_s, window, u"200"_s, u"200"_s, u"click"_s, u"8"_s});
    EXPECT_EQ(NextPlayAfter(from), 3);

    // In the channel page PageDown scrolls: no step, so Ctrl+Up goes back from channel 3.
    ClickIntoThePage();
    from = player.Log().size();
    player.Keys(u"Next"_s);
    player.Keys(u"ctrl+Up"_s);
    EXPECT_EQ(NextPlayAfter(from), 2);
}

TEST_F(ZappingProgramTest, DigitsTypedOverTheVideoPlayThatChannelAfterAPause) {
    player.ClickAt(200, 200);
    QElapsedTimer typed;
    typed.start();
    EXPECT_EQ(Zap(u"2"_s), 2);
    EXPECT_GE(typed.elapsed(), 1400);
    EXPECT_TRUE(player.LogShows("status: 2 Two", 10000)) << player.Log();

    // Two digits make one number; this list has no channel 13.
    player.Keys(u"1"_s);
    player.Keys(u"3"_s);
    EXPECT_TRUE(player.LogShows("status: 没有频道 13", 10000)) << player.Log();
    EXPECT_EQ(Zap(u"3"_s), 3);

    // Digits typed in the channel page are the page's.
    ClickIntoThePage();
    const size_t from = player.Log().size();
    player.Keys(u"1"_s);
    EXPECT_EQ(Zap(u"ctrl+Down"_s), 1);
    EXPECT_EQ(player.Log().substr(from).find("status: 频道 1"), std::string::npos);
}

// The page menu's last item switches lists; this service's list cannot be reached, so its
// place shows the local page with the notice, until the item switches back.
TEST_F(ZappingProgramTest, ThePageMenuSwitchesBetweenTheLists) {
    const std::string settingsFile = (player.Config() / "Norla/settings.reg").string();
    const auto chooseLastPageMenuItem = [&] {
        const QRect window = player.MainWindowGeometry();
        const QString id = player.MainWindow();
        const QString pid = QString::number(player.Process().processId());
        const auto shownWindows = [&] {
            return RunTool(u"xdotool"_s, {u"search"_s, u"--onlyvisible"_s, u"--pid"_s, pid})
                .split(u'\n', Qt::SkipEmptyParts)
                .size();
        };
        const qsizetype before = shownWindows();
        RunTool(u"xdotool"_s,
                {u"mousemove"_s, u"--window"_s, id, QString::number(window.width() - 60),
                 QString::number(window.height() / 2), u"click"_s, u"3"_s});
        EXPECT_TRUE(QTest::qWaitFor([&] { return shownWindows() > before; }, 10000));
        RunTool(u"xdotool"_s, {u"key"_s, u"Up"_s, u"Return"_s});
    };
    chooseLastPageMenuItem();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return ReadFile(settingsFile).find("\"ismytv\"=dword:00000000") != std::string::npos;
        },
        20000));
    EXPECT_TRUE(page.WaitFor(kNoticeShown, 30000)) << player.Log();

    chooseLastPageMenuItem();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return ReadFile(settingsFile).find("\"ismytv\"=dword:00000001") != std::string::npos;
        },
        20000));
    EXPECT_TRUE(page.WaitFor(kLocalPageShown + u" && !document.getElementById('notice')"_s, 30000));
}

// Several addresses on the command line: the first plays, the others wait for the next steps
// forward, and then zapping goes on through the list.
TEST_F(ZappingProgramTest, CommandLineAddressesAfterTheFirstComeWithNext) {
    ASSERT_TRUE(player.Close());
    ASSERT_TRUE(
        player.Start({}, {u"http://127.0.0.1:9/first.ts"_s, u"http://127.0.0.1:9/second.ts"_s}));
    ASSERT_TRUE(player.LogShows("play: http://127.0.0.1:9/first.ts", 60000)) << player.Log();
    ASSERT_TRUE(player.WaitUntilUp()) << player.Log();
    EXPECT_EQ(player.Log().find("play: http://127.0.0.1:9/second.ts"), std::string::npos);

    player.ClickAt(200, 200);
    player.Keys(u"Next"_s);
    EXPECT_TRUE(player.LogShows("play: http://127.0.0.1:9/second.ts", 20000)) << player.Log();
    EXPECT_EQ(Zap(u"Next"_s), 1);
}

TEST(LastChannelProgramTest, TheLastChannelPlayedPlaysAtTheNextStartWhenAsked) {
    test::Desktop desktop;
    test::PlayerProgram player;
    player.WriteSettings("\"ismytv\"=dword:00000001\n");
    WriteFile(player.Home() / "tv.txt", kList);
    test::PageProbe page(player);
    ASSERT_TRUE(player.Start());
    ASSERT_TRUE(player.WaitUntilUp()) << player.Log();
    ASSERT_TRUE(page.Attach(u"page.html"_s));
    ASSERT_TRUE(page.WaitFor(kLocalPageShown, 30000));
    ASSERT_TRUE(page.ClickChannelLink(u"/live/2.m3u8"_s));
    ASSERT_TRUE(player.LogShows("play: " + Channel(2), 20000)) << player.Log();
    ASSERT_TRUE(player.Close());
    const std::string settingsFile = (player.Config() / "Norla/settings.reg").string();
    const std::string settings = ReadFile(settingsFile);
    EXPECT_NE(settings.find("\"lastchannel\"=\"Two\t" + Channel(2) + "\""), std::string::npos)
        << settings;

    // Turned on, as the main menu's item stores it. Each start begins a new log.
    WriteFile(settingsFile, settings + "\"playlast\"=dword:00000001\n");
    ASSERT_TRUE(player.Start());
    EXPECT_TRUE(player.LogShows("play: " + Channel(2), 60000)) << player.Log();
    EXPECT_TRUE(player.Close());
}

// The start-up tasks held at their first request (the parse module's description on the update
// host): a last channel of plain media is asked to play before them, one that may need the parse
// service or a P2P engine only after them.
TEST(LastChannelProgramTest, PlainMediaPlaysBeforeTheStartupTasksOtherAddressesAfter) {
    struct StartCase {
        const char* label;
        std::string address;
        bool beforeTasks;
    };
    for (const StartCase& c :
         {StartCase{"media", Channel(2), true}, StartCase{"service", "vjms://live/7", false}}) {
        SCOPED_TRACE(c.label);
        test::Desktop desktop;
        test::FixtureServer host;
        auto released = std::make_shared<std::atomic<bool>>(false);
        host.On("GET", "/urlparse/config.json",
                [released](const httplib::Request&, httplib::Response& response) {
                    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
                    while (!released->load() && std::chrono::steady_clock::now() < limit)
                        std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    response.status = 404;
                });
        test::PlayerProgram player;
        WriteFile(player.Config() / "Norla/settings.reg",
                  kSettingsHead + "\"updateurl\"=\"" + host.Url("") +
                      "\"\n\"mobileurl\"=\"http://127.0.0.1:9\"\n\"playlast\"=dword:00000001\n"
                      "\"lastchannel\"=\"Two\t" +
                      c.address + "\"\n");
        ASSERT_TRUE(player.Start());
        ASSERT_TRUE(QTest::qWaitFor([&] { return host.RequestCount() > 0; }, 60000))
            << player.Log();
        const std::string played = "play: " + c.address + "\n";
        EXPECT_EQ(player.Log().find(played) != std::string::npos, c.beforeTasks) << player.Log();
        released->store(true);
        EXPECT_TRUE(player.LogShows(played, 30000)) << player.Log();
        EXPECT_TRUE(player.Close());
    }
}

}  // namespace
}  // namespace norla
