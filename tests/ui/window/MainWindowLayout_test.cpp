#include "player/playback/MainWindowLayout.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "player/ui/window/MainTimers.h"
#include "player/ui/window/MainWindow.h"

namespace norla {
namespace {

struct LayoutCase {
    int width;
    int height;
};

class MainWindowLayoutTest : public testing::TestWithParam<LayoutCase> {};

TEST_P(MainWindowLayoutTest, FollowsTheClientSize) {
    const auto [w, h] = GetParam();
    const MainWindowLayout l = ComputeMainWindowLayout(w, h);
    EXPECT_EQ(l.player, (Box{0, 0, w - 260, h - 50}));
    EXPECT_EQ(l.browser, (Box{w - 260, 0, 260, h - 50}));
    EXPECT_EQ(l.play, (Box{26, h - 50 + 12, 25, 25}));
    EXPECT_EQ(l.stop, (Box{78, h - 38, 25, 25}));
    EXPECT_EQ(l.volume, (Box{130, h - 38, 25, 25}));
    EXPECT_EQ(l.status, (Box{178, h - 41, w - 260 - 130 - 175, 32}));
    EXPECT_EQ(l.sources, (Box{178 + l.status.width + 50, h - 38, 25, 25}));
    EXPECT_EQ(l.fullscreen, (Box{l.sources.x + 52, h - 38, 25, 25}));
    EXPECT_EQ(l.version, (Box{w - 140, h - 41, 100, 32}));

    // Overlays in client coordinates: the bar inside the video's bottom edge, the volume popup
    // just above its button.
    const PopupPlaces p = ComputePopupPlaces(l);
    EXPECT_EQ(p.seekBar, (Box{20, h - 50 - 24, w - 280, 24}));
    EXPECT_EQ(p.hoverTip, (Box{20, h - 50 - 24 - 25, 60, 20}));
    EXPECT_EQ(p.volumePopup, (Box{134, h - 38 - 104, 30, 100}));
    // In full screen the bar lies inside the screen's bottom edge.
    EXPECT_EQ(ComputeFullscreenSeekBar(w, h), (Box{20, h - 24, w - 20, 24}));
}

INSTANTIATE_TEST_SUITE_P(Sizes, MainWindowLayoutTest,
                         testing::Values(LayoutCase{1024, 550}, LayoutCase{800, 400},
                                         LayoutCase{1920, 1080}));

// The play and pause buttons swap on every play request: as windows of their own, each swap
// would be mapping and unmapping work for the X server.
TEST(MainWindowTest, OnlyThePlayerAreaHasANativeWindow) {
    MainWindow window;
    window.show();
    QApplication::processEvents();
    EXPECT_NE(window.PlayerArea()->internalWinId(), 0u);
    for (const QWidget* control :
         {static_cast<QWidget*>(window.PlayButton()), static_cast<QWidget*>(window.StopButton()),
          static_cast<QWidget*>(window.StatusLabel())}) {
        EXPECT_EQ(control->internalWinId(), 0u) << control->objectName().toStdString();
    }
    window.close();
}

TEST(MainWindowTest, LaysOutOnResizeExceptWhileFullscreen) {
    MainWindow window;
    window.show();
    window.resize(900, 500);
    QApplication::processEvents();
    const QSize client = window.size();
    EXPECT_EQ(window.PlayerArea()->geometry(),
              QRect(0, 0, client.width() - 260, client.height() - 50));
    EXPECT_EQ(window.StopButton()->isEnabled(), false);
    EXPECT_TRUE(window.PauseButton()->isHidden());

    QWidget screen;
    screen.setGeometry(0, 0, 1280, 1024);
    window.SetFullscreenWindow(&screen);
    window.resize(1000, 600);
    QApplication::processEvents();
    EXPECT_EQ(window.PlayerArea()->width(), client.width() - 260);
    // The seek bar and its tip float over the fullscreen window, along its bottom.
    EXPECT_EQ(window.Seek()->parentWidget(), &screen);
    EXPECT_EQ(window.Tip()->parentWidget(), &screen);
    EXPECT_EQ(window.SeekBarTop(), 1000);
    window.SetFullscreenWindow(nullptr);
    EXPECT_EQ(window.Seek()->parentWidget(), &window);
    EXPECT_EQ(window.SeekBarTop(), window.frameGeometry().top() + window.Layout().player.height);
    window.close();
}

TEST(MainTimersTest, StartStopAndChangeInterval) {
    MainTimers timers;
    int ticks = 0;
    EXPECT_FALSE(timers.Start(MainTimer::Play, 0, [] {}));
    EXPECT_TRUE(timers.Start(MainTimer::Play, 20, [&] {
        ++ticks;
        timers.Stop(MainTimer::Play);  // one shot
    }));
    EXPECT_FALSE(timers.Start(MainTimer::Play, 20, [] {}));  // refused while running
    EXPECT_EQ(timers.Interval(MainTimer::Play), 20);
    QTest::qWait(100);
    EXPECT_EQ(ticks, 1);
    EXPECT_FALSE(timers.IsRunning(MainTimer::Play));
    EXPECT_EQ(timers.Interval(MainTimer::Play), 0);

    EXPECT_TRUE(timers.Start(MainTimer::VolumeHide, 5000, [&] { ++ticks; }));
    timers.ChangeInterval(MainTimer::VolumeHide, 10);
    QTest::qWait(60);
    EXPECT_GE(ticks, 2);
    timers.ChangeInterval(MainTimer::VolumeHide, 0);
    EXPECT_FALSE(timers.IsRunning(MainTimer::VolumeHide));
    EXPECT_FALSE(timers.Start(static_cast<MainTimer>(kMainTimerSlots + 1), 10, [] {}));  // no slot
}

}  // namespace
}  // namespace norla
