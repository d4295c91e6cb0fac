// The whole demo from a user's seat: the demo service and the real player under the test
// display, channels clicked in the channel page, and what the user would see checked through the
// diagnostics log, screenshots and the page itself.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QImage>
#include <QSet>
#include <QTest>

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "player/playback/MainWindowLayout.h"
#include "tests/support/program/PageProbe.h"
#include "tests/support/program/PlayerProgram.h"

using namespace Qt::StringLiterals;

namespace norla {
namespace {

namespace fs = std::filesystem;
using test::RunTool;

// Waits generously: a loaded two-core machine runs Chromium, mpv, ffmpeg-made streams and the
// engines at once.
constexpr int kPlayTimeoutMs = 45000;
constexpr int kPictureTimeoutMs = 10000;
constexpr char kNoSourceLeft[] = "status: 播放失败,没有可用的源";

// A script that is true once the channel link holding `hrefPart` shows the failure mark.
QString LinkIsRed(const QString& hrefPart) {
    return u"getComputedStyle(document.querySelector('a[href*=\""_s + hrefPart +
           u"\"]')).color == 'rgb(255, 0, 0)'"_s;
}

class DemoProgramTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(demo.Ready()) << demo.Output();
        demo.ApplyTo(player);
        page = std::make_unique<test::PageProbe>(player);  // before the start: it sets the port
        ASSERT_TRUE(player.Start());
        ASSERT_TRUE(player.WaitUntilUp()) << player.Log();
        ASSERT_TRUE(page->Attach(u"page.html"_s)) << player.Log();
        // The demo's playlist comes from a worker and the page is shown again: once its channels
        // are there, no later rebuild can meet a click.
        ASSERT_TRUE(
            page->WaitFor(u"document.querySelector('a[href*=\"/live/agent.m3u8\"]')"_s, 20000))
            << player.Log();
        window = player.MainWindowGeometry();
        ASSERT_FALSE(window.isEmpty());
        idle = PlayerArea(Screenshot("demo-idle.png"));
    }

    void TearDown() override {
        if (HasFailure())
            std::cerr << "---- player log ----\n" << player.Log() << "---- end of log ----\n";
        page.reset();
        player.Close();
    }

    // True when `text` shows in the log after byte `from` within the time.
    bool LogShowsAfter(size_t from, const std::string& text, int timeoutMs) {
        return QTest::qWaitFor([&] { return player.Log().find(text, from) != std::string::npos; },
                               timeoutMs);
    }

    // Clicks the channel whose address holds `hrefPart` and waits until the engine plays it
    // under its title; keeps a screenshot named after `kind`. Empty when all went well.
    std::string PlayChannel(const QString& hrefPart, const std::string& title,
                            const std::string& kind) {
        const size_t from = player.Log().size();
        if (!ClickLink(hrefPart))
            return "no channel link holds " + hrefPart.toStdString();
        const std::string playing = "status: 正在播放中 > " + title;
        (void)QTest::qWaitFor(
            [&] {
                const std::string log = player.Log();
                return log.find(playing, from) != std::string::npos ||
                       log.find(kNoSourceLeft, from) != std::string::npos;
            },
            kPlayTimeoutMs);
        if (player.Log().find(playing, from) == std::string::npos)
            return kind + ": the player never showed it playing";
        if (player.Log().find("state: 5", from) == std::string::npos)
            return kind + ": the engine never reached the playing state";
        // The first frames take a moment to reach the screen.
        fs::path shot;
        std::string fault;
        (void)QTest::qWaitFor(
            [&] {
                shot = Screenshot("demo-" + kind + ".png");
                fault = PictureFault(PlayerArea(shot));
                return fault.empty();
            },
            kPictureTimeoutMs);
        return fault.empty() ? std::string() : kind + ": " + shot.string() + " shows " + fault;
    }

    // Clicks a link of the channel page. The page takes no second click within a second of the
    // last one it took, so a hand that clicks too fast is slowed down here.
    bool ClickLink(const QString& hrefPart) {
        if (lastClick.isValid() && lastClick.elapsed() < 1200)
            QTest::qWait(1200 - static_cast<int>(lastClick.elapsed()));
        lastClick.start();
        return page->ClickChannelLink(hrefPart);
    }

    // Other window tests may share the display: this player goes on top for the picture.
    fs::path Screenshot(const std::string& name) {
        RunTool(u"xdotool"_s, {u"windowactivate"_s, u"--sync"_s, player.MainWindow()}, 10000);
        return player.Screenshot(name);
    }

    // The player area (the main window left of the channel page, above the control strip) of
    // a screenshot of the whole display.
    QImage PlayerArea(const fs::path& shot) const {
        const Box video = ComputeMainWindowLayout(window.width(), window.height()).player;
        return QImage(QString::fromStdString(shot.string()))
            .copy(window.x() + video.x, window.y() + video.y, video.width, video.height);
    }

    // Empty when the picture shows something: more than one flat colour, and a good share of
    // it changed from the idle logo the player shows before anything plays.
    std::string PictureFault(const QImage& area) const {
        if (area.isNull() || area.size() != idle.size())
            return "no picture of the player area";
        QSet<QRgb> colours;
        int changed = 0;
        int samples = 0;
        for (int row = 0; row < area.height(); row += 2) {
            for (int column = 0; column < area.width(); column += 2) {
                const QRgb pixel = area.pixel(column, row);
                colours.insert(pixel);
                changed += pixel != idle.pixel(column, row) ? 1 : 0;
                ++samples;
            }
        }
        if (colours.size() < kMinimumColours)
            return "only " + std::to_string(colours.size()) + " colours";
        if (changed * 100 < samples * kMinimumChangedPercent)
            return "only " + std::to_string(changed * 100 / samples) + "% changed from idle";
        return {};
    }

    // The stop button, as a user presses it; true once the engine stopped.
    bool StopPlayback() {
        const size_t from = player.Log().size();
        const Box stop = ComputeMainWindowLayout(window.width(), window.height()).stop;
        player.ClickAt(stop.x + stop.width / 2, stop.y + stop.height / 2);
        return LogShowsAfter(from, "state: 0", 15000);
    }

    // Test video has hundreds of colours; a flat area one or two.
    static constexpr int kMinimumColours = 16;
    // Video changes most of the area; a lyric line over black, with the logo gone, about 10%.
    static constexpr int kMinimumChangedPercent = 5;

    test::Desktop desktop;
    test::DemoProfile demo;
    test::PlayerProgram player;
    std::unique_ptr<test::PageProbe> page;
    QRect window;
    QImage idle;
    QElapsedTimer lastClick;
};

TEST_F(DemoProgramTest, StreamFileWebPageAndMusicChannelsPlay) {
    struct Case {
        const char* hrefPart;
        const char* title;  // what the status line names
        const char* kind;
    };
    const Case cases[] = {
        {"/live/public.m3u8", "公共直播（HLS）", "hls"},
        {"local-film.mp4", "local-film.mp4", "local-file"},
        {"/vod/film.html", "网页视频", "vod-page"},
        {"mp3://Norla Band", "Norla Band - Sunrise", "mp3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlayChannel(QLatin1String(c.hrefPart), c.title, c.kind), "") << c.kind;
}

TEST_F(DemoProgramTest, PeerToPeerChannelsPlayThroughTheirEngines) {
    // The first ForceTV channel installs and starts the engine, and plays at the first click.
    const size_t from = player.Log().size();
    EXPECT_EQ(PlayChannel(u"p2p://"_s, "ForceTV（p2p）", "p2p"), "");
    EXPECT_NE(player.Log().find("engine: OpenA http://127.0.0.1:9906/forcedemo.ts", from),
              std::string::npos);

    // Each engine channel from a stopped player; the direct switch is the case below.
    ASSERT_TRUE(StopPlayback());
    EXPECT_EQ(PlayChannel(u"tvbus://"_s, "TVBus（tvbus）", "tvbus"), "");
    ASSERT_TRUE(StopPlayback());
    EXPECT_EQ(PlayChannel(u"sop://"_s, "SopCast（sop）", "sop"), "");
}

// The close of the playing channel comes after the new TVBus channel was prepared: it must not
// make the engine drop that channel.
TEST_F(DemoProgramTest, SwitchesFromAPlayingChannelToATvBusChannel) {
    ASSERT_EQ(PlayChannel(u"/live/public.m3u8"_s, "公共直播（HLS）", "hls"), "");
    EXPECT_EQ(PlayChannel(u"tvbus://"_s, "TVBus（tvbus）", "tvbus-switch"), "");
}

TEST_F(DemoProgramTest, SignsInThroughThePageAndPlaysAServiceChannel) {
    ASSERT_TRUE(ClickLink(u"user://login"_s));
    ASSERT_TRUE(page->Attach(u"login.html"_s)) << page->PageUrls().join(u' ').toStdString();
    ASSERT_TRUE(page->WaitFor(u"document.getElementById('password')"_s, 20000));
    ASSERT_TRUE(page->Click(u"#password"_s));
    ASSERT_TRUE(page->Type(u"demo123"_s));
    ASSERT_TRUE(page->Click(u"button[type=submit]"_s));

    // The window closes and the channel page comes back signed in.
    ASSERT_TRUE(page->Attach(u"page.html"_s));
    ASSERT_TRUE(page->WaitFor(u"document.querySelector('a[href*=\"user://userinfo\"]')"_s, 30000))
        << page->PageUrls().join(u' ').toStdString();
    EXPECT_TRUE(page->PageUrls().filter(u"login.html"_s).isEmpty());
    EXPECT_EQ(player.Log().find("demo123"), std::string::npos) << "the password reached the log";

    EXPECT_EQ(PlayChannel(u"norla://news"_s, "新闻频道（需登录）", "service"), "");
}

TEST_F(DemoProgramTest, DeadFirstSourceFailsOverAndAllDeadMarksTheChannelRed) {
    const size_t from = player.Log().size();
    EXPECT_EQ(PlayChannel(u"/live/dead.m3u8"_s, "双源（第一源失效）", "failover"), "");
    const std::string log = player.Log().substr(from);
    const size_t dead = log.find("play: " + demo.Base() + "/live/dead.m3u8");
    const size_t backup = log.find("play: " + demo.Base() + "/live/backup.m3u8");
    ASSERT_NE(dead, std::string::npos);
    ASSERT_NE(backup, std::string::npos);
    EXPECT_LT(dead, backup);
    EXPECT_NE(log.find("status: 准备跳转到下一个源", dead), std::string::npos);
    EXPECT_NE(log.find("status: 正在播放中 > 双源（第一源失效）", backup), std::string::npos);

    const size_t gone = player.Log().size();
    ASSERT_TRUE(ClickLink(u"/live/gone.m3u8"_s));
    EXPECT_TRUE(LogShowsAfter(gone, kNoSourceLeft, kPlayTimeoutMs));
    EXPECT_TRUE(page->WaitFor(LinkIsRed(u"gone.m3u8"_s), 10000));
    // Nothing of the dead channel plays on behind the mark.
    EXPECT_EQ(player.Log().find("status: 正在播放中 > 全部失效", gone), std::string::npos);
}

}  // namespace
}  // namespace norla
