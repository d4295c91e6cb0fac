// The volume popup: dragging, the level on the on-screen display, its hide timer and the mute
// toggle.
#include <gtest/gtest.h>

#include <QTest>

#include "player/core/Text.h"
#include "player/ui/window/MainWindow.h"
#include "player/ui/window/Popups.h"
#include "player/ui/window/VolumeControl.h"
#include "tests/support/PlaybackFakes.h"

namespace norla {
namespace {

// Fake engine that keeps the last volume passed to SetVolume; -1 means no call has reached it yet.
class VolumeEngine : public test::ScriptedEngine {
  public:
    int32_t SetVolume(int32_t v) override {
        volume = v;
        return 0;
    }
    int32_t volume = -1;
};

// Members are built in declaration order: engine wraps the fake mpv, and volume is given window,
// engine and settings, so all of these must be declared above it.
class VolumeControlTest : public testing::Test {
  protected:
    // settings.volume is set only after volume has been built, so the stored 95 takes effect when
    // a test calls ApplyStoredVolume.
    VolumeControlTest() {
        engine.Create(1, 0, 0, 10, 10, nullptr);
        settings.volume = 95;
        window.show();
    }
    // Returns what the fake engine recorded under that config key, as UTF-8; the tests compare it
    // with the mute text and with the empty string.
    std::string Overlay() { return ToUtf8(mpv.config[612]); }
    std::string ShownLevel() { return window.Osd()->VolumeText().toStdString(); }

    MainWindow window;
    VolumeEngine mpv;
    PlayerEngine engine{&mpv};
    PlayerSettings settings;
    VolumeControl volume{window, engine, settings};
};

TEST_F(VolumeControlTest, DraggingSetsVolumeLevelAndText) {
    // The level's top is 100 minus the volume: 95 gives a top of 5, a press at y 0 gives volume
    // 100, and a drag to y 99 gives volume 1 with a top of 99.
    volume.ApplyStoredVolume();
    EXPECT_EQ(mpv.volume, 95);
    EXPECT_EQ(window.Volume()->LevelTop(), 5);
    volume.ButtonEntered();
    VolumePopup* popup = window.Volume();
    ASSERT_TRUE(QTest::qWaitFor([&] { return popup->isVisible(); }, 2000));

    QTest::mousePress(popup, Qt::LeftButton, {}, QPoint(10, 0));
    EXPECT_EQ(mpv.volume, 100);
    EXPECT_EQ(ShownLevel(), "音量：100%");
    QTest::mouseMove(popup, QPoint(10, 99));
    EXPECT_EQ(settings.volume, 1);
    EXPECT_EQ(popup->LevelTop(), 99);
    EXPECT_EQ(ShownLevel(), "音量：1%");
    // Shown for a moment on the picture, then gone.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ShownLevel().empty(); },
                                OnScreenDisplay::kVolumeShownMs + 1000));
    QTest::mouseRelease(popup, Qt::LeftButton, {}, QPoint(10, 99));
    QTest::mouseMove(popup, QPoint(10, 40));  // no button held: nothing changes
    EXPECT_EQ(settings.volume, 1);
}

TEST_F(VolumeControlTest, TimerSevenHidesThePopupAndClearsTheText) {
    // Other tests move the shared display's pointer: here only the test enters and leaves.
    for (QWidget* widget : std::initializer_list<QWidget*>{window.Volume(), window.VolumeButton(),
                                                           window.MutedButton()})
        widget->blockSignals(true);
    // The seek bar's hide timer is started at 3000 ms so that the test can see ButtonEntered cut
    // it to 100.
    window.Seek()->show();
    window.Timers().Start(MainTimer::SeekBarHide, 3000, [] {});
    volume.ButtonEntered();
    EXPECT_TRUE(window.Volume()->isVisible());
    EXPECT_EQ(window.Timers().Interval(MainTimer::SeekBarHide), 100);  // the seek bar goes at once
    EXPECT_EQ(window.Timers().Interval(MainTimer::VolumeHide), 5000);
    // Each pointer step reschedules VolumeHide: 5000 ms on entering the button, 200 on leaving it,
    // stopped while inside the popup, and 1000 on leaving the popup.
    volume.ButtonLeft();
    EXPECT_EQ(window.Timers().Interval(MainTimer::VolumeHide), 200);
    volume.PopupEntered();
    EXPECT_FALSE(window.Timers().IsRunning(MainTimer::VolumeHide));
    volume.ButtonEntered();  // already shown: nothing
    EXPECT_FALSE(window.Timers().IsRunning(MainTimer::VolumeHide));
    volume.ApplyPointer(50);
    volume.PopupLeft();
    EXPECT_EQ(window.Timers().Interval(MainTimer::VolumeHide), 1000);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.Volume()->isVisible(); }, 3000));
    EXPECT_EQ(Overlay(), "");
    EXPECT_FALSE(window.Timers().IsRunning(MainTimer::VolumeHide));
}

TEST_F(VolumeControlTest, MuteTwiceComesBackWithNoText) {
    volume.ToggleMute();
    EXPECT_TRUE(window.VolumeButton()->isHidden());
    EXPECT_FALSE(window.MutedButton()->isHidden());
    // Muting writes "1" under this config key and the mute text to the overlay; muting again
    // writes "0" and empties the overlay.
    EXPECT_EQ(mpv.config[12], "1");
    EXPECT_EQ(Overlay(), "静音");
    volume.ToggleMute();
    EXPECT_FALSE(window.VolumeButton()->isHidden());
    EXPECT_TRUE(window.MutedButton()->isHidden());
    EXPECT_EQ(mpv.config[12], "0");
    EXPECT_EQ(Overlay(), "");
}

}  // namespace
}  // namespace norla
