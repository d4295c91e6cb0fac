// The programme guide through the real player on the demo: the grid keeps the channels the page's
// search keeps, a programme on now plays live and one that aired plays from the archive (the
// demo service says which half hour it was asked for), by double-click and by the keys; the
// Xtream account's archive channel plays back through the account's timeshift address.
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>

#include <ctime>
#include <filesystem>
#include <string>

#include "player/xtream/XtreamAccount.h"
#include "tests/support/TempDir.h"
#include "tests/support/program/PageProbe.h"
#include "tests/support/program/PlayerProgram.h"

using namespace Qt::StringLiterals;

namespace norla {
namespace {

namespace fs = std::filesystem;
using test::RunTool;

constexpr int kPlayTimeoutMs = 45000;
constexpr int kArchiveTimeoutMs = 60000;  // the first request of a half hour makes its clip
constexpr int64_t kHalfHour = 1800;
constexpr int64_t kPanelClock = 8 * 3600;          // the demo panel's time zone, east of UTC
const QRgb kSelectedBox = qRgb(0x2F, 0x6F, 0xB5);  // the grid's selected programme
const QString kPageShown =
    u"document.readyState == 'complete' && document.getElementById('tvlist')"_s;

class GuideProgramTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(demo.Ready()) << demo.Output();
        demo.ApplyTo(player);
        page = std::make_unique<test::PageProbe>(player);
        ASSERT_TRUE(player.Start());
        ASSERT_TRUE(player.WaitUntilUp()) << player.Log();
        ASSERT_TRUE(page->Attach(u"page.html"_s)) << player.Log();
        // The playlist and then its guide come from workers; the page shows again with each.
        ASSERT_TRUE(page->WaitFor(kPageShown + u" && document.querySelector(\"a[href*='"_s +
                                      u"/flussonic/sports/index.m3u8']\") != null"_s,
                                  30000))
            << player.Log();
        ASSERT_TRUE(page->WaitFor(u"document.querySelectorAll('a[data-g]').length >= 5"_s, 30000))
            << player.Log();
    }

    void TearDown() override {
        if (HasFailure()) {
            std::cerr << "---- player log ----\n"
                      << player.Log() << "---- service log ----\n"
                      << ServiceLog() << "---- end of logs ----\n";
        }
        page.reset();
        player.Close();
    }

    std::string ServiceLog() const {
        return test::ReadFile(demo.LogFile().parent_path() / "service.log");
    }

    bool LogShowsAfter(size_t from, const std::string& text, int timeoutMs = kPlayTimeoutMs) {
        return QTest::qWaitFor([&] { return player.Log().find(text, from) != std::string::npos; },
                               timeoutMs);
    }

    // The half hour the service's archive was last asked for on `clip` after byte `from` of
    // its log; -1 when none within the time.
    int64_t ArchiveAsked(size_t from, const std::string& clip) {
        const std::string mark = "archive " + clip + " ";
        int64_t slot = -1;
        (void)QTest::qWaitFor(
            [&] {
                const std::string log = ServiceLog();
                const size_t at = log.find(mark, from);
                if (at == std::string::npos)
                    return false;
                slot = std::atoll(log.c_str() + at + mark.size());
                return true;
            },
            kArchiveTimeoutMs);
        return slot;
    }

    // The guide window of this player, empty when none shows.
    QString GuideWindow() {
        return RunTool(u"xdotool"_s, {u"search"_s, u"--all"_s, u"--onlyvisible"_s, u"--pid"_s,
                                      QString::number(player.Process().processId()), u"--name"_s,
                                      u"^节目指南$"_s})
            .split(u'\n')
            .first();
    }

    void GuideKeys(const QString& keys) {
        const QString window = GuideWindow();
        ASSERT_FALSE(window.isEmpty());
        RunTool(u"xdotool"_s, {u"windowactivate"_s, u"--sync"_s, window}, 10000);
        RunTool(u"xdotool"_s, {u"key"_s, u"--clearmodifiers"_s, keys});
    }

    // The selected programme's box on the display, once the grid shows it.
    QRect SelectedBox() {
        QRect box;
        (void)QTest::qWaitFor(
            [&] {
                const QString window = GuideWindow();
                if (window.isEmpty())
                    return false;
                RunTool(u"xdotool"_s, {u"windowactivate"_s, u"--sync"_s, window}, 10000);
                QRect place;
                for (const QString& line :
                     RunTool(u"xdotool"_s, {u"getwindowgeometry"_s, u"--shell"_s, window})
                         .split(u'\n')) {
                    const int value = line.section(u'=', 1).toInt();
                    if (line.startsWith(u"X="_s))
                        place.moveLeft(value);
                    else if (line.startsWith(u"Y="_s))
                        place.moveTop(value);
                    else if (line.startsWith(u"WIDTH="_s))
                        place.setWidth(value);
                    else if (line.startsWith(u"HEIGHT="_s))
                        place.setHeight(value);
                }
                const QImage shot(QString::fromStdString(player.Screenshot("guide.png").string()));
                box = QRect();
                for (int y = place.top(); y <= place.bottom() && y < shot.height(); ++y) {
                    for (int x = place.left(); x <= place.right() && x < shot.width(); ++x) {
                        if (shot.pixel(x, y) == kSelectedBox)
                            box = box.united(QRect(x, y, 1, 1));
                    }
                }
                return box.width() > 20 && box.height() > 10;
            },
            20000);
        return box;
    }

    static void DoubleClick(QPoint at) {
        RunTool(u"xdotool"_s, {u"mousemove"_s, QString::number(at.x()), QString::number(at.y()),
                               u"click"_s, u"--repeat"_s, u"2"_s, u"--delay"_s, u"80"_s, u"1"_s});
    }

    test::Desktop desktop;
    test::DemoProfile demo;
    test::PlayerProgram player;
    std::unique_ptr<test::PageProbe> page;
};

TEST_F(GuideProgramTest, TheGridKeepsWhatTheSearchKeepsAndPlaysLiveOrFromTheArchive) {
    // The search keeps the two archive channels; so does the grid. Escape closes it.
    ASSERT_TRUE(page->Click(u"#search"_s));
    ASSERT_TRUE(page->Type(u"回看"_s));
    ASSERT_TRUE(page->WaitFor(u"document.getElementById('search').value == '回看'"_s, 5000));
    size_t from = player.Log().size();
    player.Keys(u"ctrl+g"_s);
    ASSERT_TRUE(LogShowsAfter(from, "guide: window opened with 2 channels", 20000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !GuideWindow().isEmpty(); }, 10000));
    GuideKeys(u"Escape"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return GuideWindow().isEmpty(); }, 10000));
    page->Evaluate(
        u"(() => { const f = document.getElementById('search'); f.value = '';"_s
        u" findChannels(''); return true; })()"_s);

    // Opened while the flussonic channel plays: its programme on now is selected.
    from = player.Log().size();
    ASSERT_TRUE(page->ClickChannelLink(u"/flussonic/sports/index.m3u8"_s));
    const std::string sportsLive = "engine: OpenA " + demo.Base() + "/flussonic/sports/index.m3u8";
    ASSERT_TRUE(LogShowsAfter(from, sportsLive));
    ASSERT_TRUE(LogShowsAfter(from, "status: 正在播放中 > 体育回看"));
    from = player.Log().size();
    player.Keys(u"ctrl+g"_s);
    ASSERT_TRUE(LogShowsAfter(from, "guide: window opened with ", 20000));
    const QRect onNow = SelectedBox();
    ASSERT_FALSE(onNow.isEmpty());
    const auto openedAt = static_cast<int64_t>(std::time(nullptr));

    // A double-click on it plays the channel live.
    from = player.Log().size();
    DoubleClick(onNow.center());
    EXPECT_TRUE(LogShowsAfter(from, sportsLive));

    // On the programme before it: the archive, asked for that half hour.
    from = player.Log().size();
    size_t serviceFrom = ServiceLog().size();
    DoubleClick({onNow.left() - 15, onNow.center().y()});
    EXPECT_TRUE(
        LogShowsAfter(from, "engine: OpenA " + demo.Base() + "/flussonic/sports/timeshift_rel-"));
    const int64_t sportsSlot = ArchiveAsked(serviceFrom, "sports");
    EXPECT_EQ(sportsSlot % kHalfHour, 0);
    EXPECT_LT(sportsSlot, openedAt / kHalfHour * kHalfHour);
    EXPECT_GE(sportsSlot, openedAt / kHalfHour * kHalfHour - 2 * kHalfHour);

    // Down to the next channel at the same time, Enter: its archive, the xc form.
    from = player.Log().size();
    serviceFrom = ServiceLog().size();
    GuideKeys(u"Down"_s);
    GuideKeys(u"Return"_s);
    // The log hides the xc form's user and password.
    EXPECT_TRUE(LogShowsAfter(from, "engine: OpenA " + demo.Base() + "/timeshift/"));
    EXPECT_EQ(ArchiveAsked(serviceFrom, "news"), sportsSlot);

    // Right to its programme on now, Enter: live.
    from = player.Log().size();
    GuideKeys(u"Right"_s);
    GuideKeys(u"Return"_s);
    EXPECT_TRUE(LogShowsAfter(from, "engine: OpenA " + demo.Base() + "/live/"));
    EXPECT_NE(player.Log().find("/news.m3u8\n", from), std::string::npos);
    GuideKeys(u"Escape"_s);
    EXPECT_TRUE(QTest::qWaitFor([&] { return GuideWindow().isEmpty(); }, 10000));
}

TEST_F(GuideProgramTest, AnAccountsArchiveChannelPlaysItsPastThroughTheAccountsTimeshift) {
    // The account's lists come after the page first showed, then the guide for its channels.
    ASSERT_TRUE(
        page->WaitFor(u"document.querySelector(\"a[href*='/live/101'][data-g]\") != null"_s, 60000))
        << player.Log();
    ASSERT_TRUE(page->Click(u"#search"_s));
    ASSERT_TRUE(page->Type(u"演示新闻"_s));
    ASSERT_TRUE(page->WaitFor(u"document.getElementById('search').value == '演示新闻'"_s, 5000));
    size_t from = player.Log().size();
    player.Keys(u"ctrl+g"_s);
    ASSERT_TRUE(LogShowsAfter(from, "guide: window opened with 1 channels", 20000));
    const QRect onNow = SelectedBox();
    ASSERT_FALSE(onNow.isEmpty());
    const auto openedAt = static_cast<int64_t>(std::time(nullptr));

    // The half hour before: the server is asked in its own clock, and the engine opens what the
    // server answered, the credentials hidden in the log.
    from = player.Log().size();
    const size_t serviceFrom = ServiceLog().size();
    DoubleClick({onNow.left() - 15, onNow.center().y()});
    const int64_t slot = ArchiveAsked(serviceFrom, "news");
    EXPECT_LT(slot, openedAt / kHalfHour * kHalfHour);
    EXPECT_GE(slot, openedAt / kHalfHour * kHalfHour - 2 * kHalfHour);
    const std::string path =
        "/timeshift/demo/demo123/30/" + ServerClockText(slot, kPanelClock) + "/" + "101.ts";
    EXPECT_NE(ServiceLog().find("GET " + path + " 302", serviceFrom), std::string::npos)
        << ServiceLog().substr(serviceFrom);
    EXPECT_TRUE(LogShowsAfter(from, "engine: OpenA " + demo.Base() + "/timeshift/***/***/30/" +
                                        ServerClockText(slot, kPanelClock) + "/101.ts\n"));
    EXPECT_TRUE(LogShowsAfter(from, "state: 5"));
    EXPECT_EQ(player.Log().find("demo123"), std::string::npos);
}

}  // namespace
}  // namespace norla
