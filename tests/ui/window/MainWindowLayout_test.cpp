/*
 * Checks the pure geometry functions against fixed formulas for three client sizes, then checks
 * that a shown MainWindow applies the same numbers on resize and in full screen. The seek bar's
 * screen position is read back through SeekBarTop, so the window test and the popup formulas agree
 * on one rule: the bar sits just inside the bottom of the picture, or of the screen in full
 * screen. MainTimers is covered last: an interval of zero, a second start and an unknown slot are
 * each refused, and stopping a timer clears its interval.
 */
#include "player/playback/MainWindowLayout.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QTest>

#include "player/ui/window/MainTimers.h"
#include "player/ui/window/MainWindow.h"

namespace norla {
namespace {

// A client width and height in pixels, fed to each parameterized layout test.
struct LayoutCase {
    int width;
    int height;
};

class MainWindowLayoutTest : public testing::TestWithParam<LayoutCase> {};

TEST_P(MainWindowLayoutTest, FollowsTheClientSize) {
    const auto [w, h] = GetParam();
    // At 1024×550 the player is 764×500 and the browser column starts at x 764. The status label
    // is 1024 - 260 - 130 - 175 = 459 wide, so the sources button lands at 178 + 459 + 50 = 687,
    // the full-screen button at 739 and the version text at 884.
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

// 800×400 is the narrowest case: the status label there is 800 - 565 = 235 wide.
INSTANTIATE_TEST_SUITE_P(Sizes, MainWindowLayoutTest,
                         testing::Values(LayoutCase{1024, 550}, LayoutCase{800, 400},
                                         LayoutCase{1920, 1080}));

// No native child window: the picture is drawn into a widget, the overlays are children, and a
// native child would die when Qt makes the window anew for OpenGL (and cannot be placed on
// Wayland).
TEST(MainWindowTest, NoChildHasANativeWindow) {
    // internalWinId() staying 0 means Qt created no native window for the widget, and isWindow()
    // being false means it is not a top-level window either.
    MainWindow window;
    window.show();
    // Processing events lets showing and any window creation finish before the checks.
    QApplication::processEvents();
    for (const QWidget* child :
         {static_cast<QWidget*>(window.PlayerArea()), static_cast<QWidget*>(window.PlayButton()),
          static_cast<QWidget*>(window.StatusLabel()), static_cast<QWidget*>(window.Seek()),
          static_cast<QWidget*>(window.Tip()), static_cast<QWidget*>(window.Volume()),
          static_cast<QWidget*>(window.Osd())}) {
        EXPECT_EQ(child->internalWinId(), 0u) << child->metaObject()->className();
        EXPECT_FALSE(child->isWindow()) << child->metaObject()->className();
    }
    window.close();
}

TEST(MainWindowTest, LaysOutOnResizeAndInFullScreenThePictureCoversTheWindow) {
    MainWindow window;
    window.show();
    window.resize(900, 500);
    QApplication::processEvents();
    // The actual size is read back, because the window system may not grant exactly 900×500.
    const QSize client = window.size();
    EXPECT_EQ(window.PlayerArea()->geometry(),
              QRect(0, 0, client.width() - 260, client.height() - 50));
    // With nothing opened yet, Stop is disabled and the pause button is hidden.
    EXPECT_EQ(window.StopButton()->isEnabled(), false);
    EXPECT_TRUE(window.PauseButton()->isHidden());
    // SeekBarTop is in global coordinates and matches the seekBar box of ComputePopupPlaces: 24
    // above the control bar.
    EXPECT_EQ(window.SeekBarTop(), window.mapToGlobal(QPoint(0, client.height() - 50 - 24)).y());

    window.SetFullscreen(true);
    EXPECT_TRUE(window.FullscreenActive());
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isFullScreen(); }, 3000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.size() == window.screen()->size(); }, 3000));
    // In full screen the picture fills the whole window and the bar moves to the screen's bottom,
    // as ComputeFullscreenSeekBar gives.
    EXPECT_EQ(window.PlayerArea()->geometry(), window.rect());
    EXPECT_FALSE(window.BrowserArea()->isVisible());
    // The seek bar runs along the screen's bottom, over the picture.
    EXPECT_EQ(window.Seek()->parentWidget(), &window);
    EXPECT_EQ(window.SeekBarTop(), window.mapToGlobal(QPoint(0, window.height() - 24)).y());

    window.SetFullscreen(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.isFullScreen(); }, 3000));
    // Waiting for a size other than the screen's shows the window has really returned from full
    // screen before the layout is checked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.size() != window.screen()->size(); }, 3000));
    EXPECT_TRUE(window.BrowserArea()->isVisible());
    EXPECT_EQ(window.PlayerArea()->geometry(),
              QRect(0, 0, window.width() - 260, window.height() - 50));
    window.close();
}

TEST(MainTimersTest, StartStopAndChangeInterval) {
    MainTimers timers;
    int ticks = 0;
    // An interval of zero is refused.
    EXPECT_FALSE(timers.Start(MainTimer::Play, 0, [] {}));
    EXPECT_TRUE(timers.Start(MainTimer::Play, 20, [&] {
        ++ticks;
        // Stopping from inside its own callback turns a repeating timer into a one-shot;
        // afterwards the slot reports zero as its interval.
        timers.Stop(MainTimer::Play);  // one shot
    }));
    EXPECT_FALSE(timers.Start(MainTimer::Play, 20, [] {}));  // refused while running
    EXPECT_EQ(timers.Interval(MainTimer::Play), 20);
    QTest::qWait(100);
    EXPECT_EQ(ticks, 1);
    EXPECT_FALSE(timers.IsRunning(MainTimer::Play));
    EXPECT_EQ(timers.Interval(MainTimer::Play), 0);

    EXPECT_TRUE(timers.Start(MainTimer::VolumeHide, 5000, [&] { ++ticks; }));
    // Shortening a running 5000 ms timer to 10 ms takes effect at once, so it fires at least once
    // within 60 ms; an interval of 0 then stops it.
    timers.ChangeInterval(MainTimer::VolumeHide, 10);
    QTest::qWait(60);
    EXPECT_GE(ticks, 2);
    timers.ChangeInterval(MainTimer::VolumeHide, 0);
    EXPECT_FALSE(timers.IsRunning(MainTimer::VolumeHide));
    // A slot number past kMainTimerSlots is refused.
    EXPECT_FALSE(timers.Start(static_cast<MainTimer>(kMainTimerSlots + 1), 10, [] {}));  // no slot
}

}  // namespace
}  // namespace norla
