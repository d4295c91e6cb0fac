/*
 * Drives the programme guide window with keys and the mouse over a small hand-built guide and
 * checks what it plays, hints at, reminds of and shows in its details, then times its opening on a
 * large guide. The fixture builds three channels, only the first with a one-day shift archive, and
 * a GuideBoard from two programme lists, with the third channel mapped to no list. Each test wraps
 * channels and board in a GuideGrid at a fixed now and shows the window. The action callbacks
 * append to vectors, so the assertions after each key or click read those vectors.
 */
#include "player/ui/dialogs/GuideWindow.h"

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTest>

#include <chrono>
#include <memory>

#include "player/core/Text.h"

namespace norla {
namespace {

// Programme times and now are whole seconds since the epoch, so an hour is 3600 of them.
constexpr int64_t kHour = 3600;

int64_t Now() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Built by hand and delivered with sendEvent, which is synchronous, so the window has acted on the
// double-click by the time this returns.
void DoubleClick(GuideGridView* view, QPoint at) {
    QMouseEvent press(QEvent::MouseButtonDblClick, at, view->viewport()->mapToGlobal(at),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &press);
}

class GuideWindowTest : public testing::Test {
  protected:
    // Rounding down to the hour and adding half an hour keeps now mid-programme whatever the clock
    // reads: at 10:17 now is 10:30, inside "Now on" (9:30 to 11:30) and an hour from either edge.
    GuideWindowTest() : now(Now() / kHour * kHour + 1800) {
        auto archive = std::make_shared<CatchupRule>();
        archive->mode = CatchupMode::Shift;
        archive->days = 1;
        // Only the first channel carries the archive rule; the other two can play live and nothing
        // else.
        channels = {{1, Gbk("一台"), "http://h/1.m3u8", "", "a", "", archive},
                    {2, Gbk("二台"), "http://h/2.m3u8", "", "b", ""},
                    {3, Gbk("三台"), "http://h/3.m3u8", "", "c", ""}};
        Guide guide;
        // The first list holds an aired, a current and a coming programme; the second holds one
        // six-hour programme around now.
        guide.lists = {
            {{now - 2 * kHour, now - kHour, "Past",
              PackDetails({"Sub", "What it is", "News", "S1E2", {}})},
             {now - kHour, now + kHour, "Now on"},
             {now + kHour, now + 2 * kHour, "To come"}},
            {{now - 3 * kHour, now + 3 * kHour, "Long"}},
        };
        // Channel index to list index: the first channel uses list 0, the second list 1, and the
        // third no list at all.
        guide.listOf = {0, 1, -1};
        board.Take(channels, std::move(guide));
        GuideWindowActions actions;
        actions.play = [this](const std::string& address, const std::string& title) {
            played.push_back(address + " " + ToUtf8(title));
        };
        actions.hint = [this](const std::string& hint) { hints.push_back(hint); };
        actions.remind = [this](const GuideGrid&, GuideSpot spot) { reminded.push_back(spot); };
        window = std::make_unique<GuideWindow>(std::move(actions));
    }

    int64_t now;
    std::vector<ChannelEntry> channels;
    GuideBoard board;
    std::unique_ptr<GuideWindow> window;
    std::vector<std::string> played;
    std::vector<std::string> hints;
    std::vector<GuideSpot> reminded;
};

TEST_F(GuideWindowTest, OpensAtNowKeysMoveAndPlayAndEscapeCloses) {
    window->Show(std::make_shared<GuideGrid>(channels, board, now), Gbk("一台"), now);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    GuideGridView* view = window->View();
    // Opening on the named channel selects its row and the programme on now, which is column 1 of
    // list 0.
    EXPECT_EQ(view->Selected(), (GuideSpot{0, 1}));
    QTest::keyClick(view, Qt::Key_Return);  // on now: live
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played.back(), "http://h/1.m3u8 一台");
    QTest::keyClick(view, Qt::Key_Left);
    EXPECT_EQ(view->Selected(), (GuideSpot{0, 0}));
    EXPECT_TRUE(window->Details()->text().contains(QStringLiteral("Past · Sub  S1E2")))
        << window->Details()->text().toStdString();
    EXPECT_TRUE(window->Details()->text().contains(QStringLiteral("What it is")));
    // An aired programme on an archived channel plays an archive address whose utc is the
    // programme's start (now minus two hours), titled with the channel and the programme.
    QTest::keyClick(view, Qt::Key_Enter);  // aired: from the archive
    ASSERT_EQ(played.size(), 2u);
    EXPECT_EQ(
        played.back().rfind("http://h/1.m3u8?utc=" + std::to_string(now - 2 * kHour) + "&lutc=", 0),
        0u)
        << played.back();
    EXPECT_NE(played.back().find(" 一台 · Past"), std::string::npos) << played.back();
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_EQ(view->Selected(), (GuideSpot{1, 0}));
    QTest::keyClick(view, Qt::Key_Return);  // no archive, but on now
    EXPECT_EQ(played.back(), "http://h/2.m3u8 二台");
    QTest::keyClick(view, Qt::Key_Down);
    // The third channel has no list, so its row selects kNoProgramme and the details say there is
    // no programme information.
    EXPECT_EQ(view->Selected(), (GuideSpot{2, kNoProgramme}));
    EXPECT_TRUE(window->Details()->text().contains(QString::fromUtf8("暂无节目信息")));
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(GuideWindowTest, ClicksSelectADoubleClickPlaysAndWhatIsToComeOnlyHints) {
    window->Show(std::make_shared<GuideGrid>(channels, board, now), "", now);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    GuideGridView* view = window->View();
    // BoxOf gives the programme's box in viewport coordinates; the click is meaningful only if
    // that box is on screen.
    const QRect toCome = view->BoxOf({0, 2});
    ASSERT_TRUE(view->viewport()->rect().intersects(toCome));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, toCome.center());
    EXPECT_EQ(view->Selected(), (GuideSpot{0, 2}));
    // A programme still to come plays nothing on a double-click; it only raises the not-yet hint.
    DoubleClick(view, toCome.center());
    EXPECT_TRUE(played.empty());
    ASSERT_EQ(hints.size(), 1u);
    EXPECT_EQ(hints[0], NotYetHint());
    QTest::keyClick(view, Qt::Key_R);
    ASSERT_EQ(reminded.size(), 1u);
    EXPECT_EQ(reminded[0], (GuideSpot{0, 2}));
    // Brought into view by the keys.
    QTest::keyClick(view, Qt::Key_Left);
    QTest::keyClick(view, Qt::Key_Left);
    // Two presses of Left reach the aired programme, and the view has scrolled it fully into
    // sight.
    const QRect past = view->BoxOf({0, 0});
    ASSERT_TRUE(view->viewport()->rect().contains(past.center()));
    DoubleClick(view, past.center());
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].rfind("http://h/1.m3u8?utc=", 0), 0u) << played[0];
}

// 2 000 channels over a week: the window shows within the budget, however long the lists.
TEST(GuideWindowScale, OpensQuicklyForTwoThousandChannelsOverAWeek) {
    const int64_t now = Now();
    auto archive = std::make_shared<CatchupRule>();
    archive->mode = CatchupMode::Shift;
    archive->days = 7;
    std::vector<ChannelEntry> channels;
    Guide guide;
    for (int i = 0; i < 2000; ++i) {
        channels.push_back({i, "ch" + std::to_string(i), "http://h/" + std::to_string(i), "",
                            "id" + std::to_string(i), "", archive});
        ProgrammeList list;
        // Half-hour programmes over eight days: 384 per channel, 768 000 in all across 2000
        // channels.
        for (int64_t start = now - 7 * 24 * kHour; start < now + 24 * kHour; start += 1800)
            list.push_back({start, start + 1800, "Programme " + std::to_string(start % 97)});
        guide.lists.push_back(std::move(list));
        guide.listOf.push_back(i);
    }
    GuideBoard board;
    board.Take(channels, std::move(guide));
    // No actions are set, because only the time to show is measured.
    GuideWindow window({});
    const auto began = std::chrono::steady_clock::now();
    window.Show(std::make_shared<GuideGrid>(channels, board, now), "ch1500", now);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The repaint is synchronous, so the measured time also covers drawing the visible boxes.
    window.View()->viewport()->repaint();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - began);
    std::printf("guide window, 2000 channels over 8 days: %lld ms\n",
                static_cast<long long>(took.count()));
    EXPECT_EQ(window.View()->Selected().row, 1500u);
    // The budget is 300 ms; a loaded test machine gets ten times that.
    EXPECT_LT(took.count(), 3000);
}

}  // namespace
}  // namespace norla
