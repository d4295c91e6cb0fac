// Items of the demo's Xtream account through the real player: opened with the account's
// credentials (never in the log); films and episodes resume where they were left, and an
// episode's end offers the next one, which the prompt's button plays.
#include <gtest/gtest.h>

#include <QTest>

#include <ctime>
#include <string>

#include "player/core/Text.h"
#include "player/films/FilmShelf.h"
#include "player/films/ResumePositions.h"
#include "tests/support/program/PageProbe.h"
#include "tests/support/program/PlayerProgram.h"

using namespace Qt::StringLiterals;

namespace norla {
namespace {

constexpr int kWaitMs = 40000;

TEST(FilmsProgramTest, AFilmResumesWhereItWasLeftAndAnEpisodesEndOffersTheNext) {
    test::Desktop desktop;
    test::DemoProfile demo;
    ASSERT_TRUE(demo.Ready()) << demo.Output();
    test::PlayerProgram player;
    demo.ApplyTo(player);
    ResumePositions positions(ResumePositions::FileIn(demo.Home()));
    const std::string film = "xtream:演示 Xtream/movie/1001.mp4";

    ASSERT_TRUE(player.Start(QString::fromStdString(film)));
    ASSERT_TRUE(player.WaitUntilUp()) << player.Log();
    ASSERT_TRUE(
        player.LogShows("engine: OpenA " + demo.Base() + "/movie/***/***/1001.mp4\n", kWaitMs))
        << player.Log();
    EXPECT_TRUE(player.LogShows("state: 5", kWaitMs)) << player.Log();
    // Kept while it plays, so a crash loses little.
    ASSERT_TRUE(QTest::qWaitFor([&] { return positions.Read(Gbk(film)) >= 6; }, kWaitMs))
        << player.Log();
    ASSERT_TRUE(player.Close());
    const int64_t left = positions.Read(Gbk(film));
    EXPECT_GE(left, 6);
    EXPECT_EQ(player.Log().find("demo123"), std::string::npos);

    ASSERT_TRUE(player.Start(QString::fromStdString(film)));
    ASSERT_TRUE(player.WaitUntilUp()) << player.Log();
    EXPECT_TRUE(
        player.LogShows("engine: SetPosition " + std::to_string(left * 1000) + "\n", kWaitMs))
        << player.Log();
    ASSERT_TRUE(player.Close());

    // The series' details as the films window keeps them, and the second episode left near its
    // end: it plays its last seconds, and the first of the next season is offered.
    const XtreamAccount account{demo.Base(), "demo", "demo123"};
    ASSERT_TRUE(FetchSeriesInfo(demo.Home(), account, "3001"));
    const std::string episode = "xtream:演示 Xtream/series/4002.mp4";
    ASSERT_TRUE(positions.Keep(Gbk(episode), 18, 0, std::time(nullptr)));
    ASSERT_TRUE(player.Start(QString::fromStdString(episode)));
    ASSERT_TRUE(player.WaitUntilUp()) << player.Log();
    EXPECT_TRUE(player.LogShows("engine: SetPosition 18000\n", kWaitMs)) << player.Log();
    ASSERT_TRUE(player.LogShows("status: 下一集：演示剧集 第2季 第1集 新的开始\n", kWaitMs))
        << player.Log();
    EXPECT_EQ(positions.Read(Gbk(episode)), 0);  // seen to its end

    const QString prompt =
        test::RunTool(u"xdotool"_s, {u"search"_s, u"--sync"_s, u"--name"_s, u"^下一集$"_s});
    ASSERT_FALSE(prompt.isEmpty());
    test::RunTool(u"xdotool"_s, {u"windowactivate"_s, u"--sync"_s, prompt.section(u'\n', 0, 0)});
    test::RunTool(u"xdotool"_s, {u"key"_s, u"--clearmodifiers"_s, u"Return"_s});
    EXPECT_TRUE(
        player.LogShows("engine: OpenA " + demo.Base() + "/series/***/***/4003.mp4\n", kWaitMs))
        << player.Log();
    EXPECT_TRUE(player.Close());
}

// The account's items reach the engine from the page too: a live channel of the account.
TEST(FilmsProgramTest, ALiveChannelOfTheAccountPlaysFromThePage) {
    test::Desktop desktop;
    test::DemoProfile demo;
    ASSERT_TRUE(demo.Ready()) << demo.Output();
    test::PlayerProgram player;
    test::PageProbe page(player);
    demo.ApplyTo(player);
    ASSERT_TRUE(player.Start());
    ASSERT_TRUE(player.WaitUntilUp()) << player.Log();
    ASSERT_TRUE(page.Attach(u"page.html"_s));
    // The account's lists are fetched after the page first showed, then it shows again.
    ASSERT_TRUE(
        page.WaitFor(u"document.querySelector(\"a[href*='/live/101']\") != null"_s, kWaitMs))
        << player.Log();
    ASSERT_TRUE(page.ClickChannelLink(u"/live/101"_s));
    EXPECT_TRUE(
        player.LogShows("engine: OpenA " + demo.Base() + "/live/***/***/101.m3u8\n", kWaitMs))
        << player.Log();
    EXPECT_EQ(player.Log().find("demo123"), std::string::npos);
    EXPECT_TRUE(player.Close());
    // Kept as the list names the account's line, not as the page's link wrote its space.
    const std::string settings = test::ReadFile((player.Config() / "Norla/settings.reg").string());
    EXPECT_NE(settings.find(Gbk("xtream:演示 Xtream/live/101")), std::string::npos) << settings;
}

}  // namespace
}  // namespace norla
