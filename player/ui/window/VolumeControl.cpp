/*
 * Links the volume popup and the two volume buttons to the engine and the stored settings. The
 * constructor connects the popup's drag, enter and leave signals and both buttons' signals to the
 * handlers below. Pointer drags turn into a volume through VolumeAtPointer, which is then stored,
 * shown on the level bar, sent to the engine and flashed on the on-screen display. One shared
 * VolumeHide timer hides the popup. Entering and leaving the button or the popup restart or stop
 * that timer with different delays, so the pointer can move from the button to the popup without
 * the popup closing.
 */
#include "player/ui/window/VolumeControl.h"

#include <algorithm>

#include "player/core/Text.h"
#include "player/ui/window/MainWindow.h"

namespace norla {
namespace {

// 5 s after it opens, 1 s after leaving the popup, and 200 ms after leaving the button, which
// leaves time to reach the popup. The seek bar hides 100 ms after the popup opens.
constexpr int kShownMs = 5000;
constexpr int kLeftPopupMs = 1000;
constexpr int kLeftButtonMs = 200;
constexpr int kSeekBarSoonMs = 100;

}  // namespace

VolumeLevel VolumeAtPointer(int y, int height) {
    if (height <= 0)
        return {100, 0};
    // Example: y 30 in a 100-pixel popup drops 30, giving volume 70 with the level top at 30. y -5
    // or y 140, from a drag past the edges, clamps to 100 or 0.
    const int drop = std::clamp(y * 100 / height, 0, 100);
    return {100 - drop, drop};
}

VolumeControl::VolumeControl(MainWindow& window, PlayerEngine& engine, PlayerSettings& settings)
    : window_(window), engine_(engine), settings_(settings) {
    VolumePopup* popup = window.Volume();
    // Each connection uses the widget as its context, so it ends when that widget is destroyed.
    QObject::connect(popup, &VolumePopup::dragAt, popup, [this](int y) { ApplyPointer(y); });
    QObject::connect(popup, &VolumePopup::entered, popup, [this] { PopupEntered(); });
    QObject::connect(popup, &VolumePopup::left, popup, [this] { PopupLeft(); });
    // Both buttons share the handlers, because only one of them is shown at a time.
    for (ImageButton* button : {window.VolumeButton(), window.MutedButton()}) {
        QObject::connect(button, &ImageButton::entered, button, [this] { ButtonEntered(); });
        QObject::connect(button, &ImageButton::left, button, [this] { ButtonLeft(); });
        QObject::connect(button, &ImageButton::pressed, button, [this] { ToggleMute(); });
    }
}

void VolumeControl::ApplyStoredVolume() {
    // The stored volume is clamped before use, and the level top is 100 - volume.
    const int32_t volume = std::clamp(settings_.volume, 0, 100);
    window_.Volume()->SetLevelTop(100 - volume);
    engine_.SetVolume(volume);
}

void VolumeControl::ApplyPointer(int y) {
    const VolumeLevel level = VolumeAtPointer(y, window_.Volume()->height());
    settings_.volume = level.volume;
    window_.Volume()->SetLevelTop(level.levelTop);
    engine_.SetVolume(level.volume);
    window_.Osd()->ShowVolume(level.volume);
}

bool VolumeControl::Muted() const {
    // isVisible also needs the window to be shown, so this reads false while the window is hidden.
    return !window_.VolumeButton()->isVisible() && window_.MutedButton()->isVisible();
}

void VolumeControl::ToggleMute() {
    // isHidden reflects only explicit hide and show calls, so the toggle works even before the
    // window is on screen.
    if (!window_.VolumeButton()->isHidden()) {
        window_.VolumeButton()->hide();
        window_.MutedButton()->show();
        engine_.SetConfig(EngineConfig::Mute, "1");
        engine_.SetConfig(EngineConfig::OverlayText, Gbk("静音"));
    } else {
        window_.VolumeButton()->show();
        window_.MutedButton()->hide();
        engine_.SetConfig(EngineConfig::Mute, "0");
        engine_.SetConfig(EngineConfig::OverlayText, "");
    }
}

void VolumeControl::StartHideTimer(int intervalMs) {
    MainTimers& timers = window_.Timers();
    // Stopped first so each call restarts the countdown from intervalMs with this callback.
    timers.Stop(MainTimer::VolumeHide);
    timers.Start(MainTimer::VolumeHide, intervalMs, [this] { HidePopup(); });
}

void VolumeControl::HidePopup() {
    window_.Timers().Stop(MainTimer::VolumeHide);
    // Hiding the popup also clears the engine's overlay text.
    engine_.SetConfig(EngineConfig::OverlayText, "");
    if (window_.Volume()->isVisible())
        window_.Volume()->hide();
}

void VolumeControl::ButtonEntered() {
    if (window_.Volume()->isVisible())
        return;
    // The popups are placed before showing, so the volume popup opens at its current spot by the
    // button.
    window_.PlacePopups();
    window_.Volume()->show();
    if (window_.Seek()->isVisible() && window_.Timers().IsRunning(MainTimer::SeekBarHide))
        window_.Timers().ChangeInterval(MainTimer::SeekBarHide, kSeekBarSoonMs);
    StartHideTimer(kShownMs);
}

void VolumeControl::ButtonLeft() {
    if (window_.Volume()->isVisible())
        StartHideTimer(kLeftButtonMs);
}

void VolumeControl::PopupEntered() {
    // While the pointer is over the popup, the popup never hides.
    window_.Timers().Stop(MainTimer::VolumeHide);
}

void VolumeControl::PopupLeft() {
    StartHideTimer(kLeftPopupMs);
}

}  // namespace norla
