#pragma once
// What the playback logic asks of the window: the buttons, the status label, the seek bar and
// its hover tip, and the main-window timers. The real window implements it; tests use a fake.
#include <functional>
#include <string>
#include <string_view>

#include "player/playback/MainTimer.h"

namespace norla {

class PlaybackView {
  public:
    virtual ~PlaybackView() = default;

    // Texts are in code page 936.
    virtual void SetStatusText(std::string_view text) = 0;
    virtual std::string StatusText() const = 0;

    virtual void SetStopEnabled(bool enabled) = 0;
    virtual bool StopEnabled() const = 0;
    // True: the pause button shows and the play button hides; false: the other way round.
    virtual void ShowPauseButton(bool shown) = 0;

    virtual bool SeekBarVisible() const = 0;
    virtual void SetSeekBarVisible(bool visible) = 0;
    virtual int SeekBarWidth() const = 0;
    virtual void SetPlayedWidth(int width) = 0;
    virtual void SetClockText(std::string_view text) = 0;

    virtual bool HoverTipVisible() const = 0;
    // Shows the tip (if hidden) at a screen position with a text.
    virtual void ShowHoverTip(int screenX, int screenY, std::string_view text) = 0;
    virtual void HideHoverTip() = 0;

    // Screen y of the player area's bottom edge: main window top + player top + player height.
    virtual int PlayerAreaBottom() const = 0;
    virtual bool VolumePopupVisible() const = 0;
};

// The main-window timers as the playback logic uses them.
class TimerPort {
  public:
    virtual ~TimerPort() = default;
    virtual bool Start(MainTimer timer, int intervalMs, std::function<void()> routine) = 0;
    virtual void Stop(MainTimer timer) = 0;
    virtual bool IsRunning(MainTimer timer) const = 0;
};

}  // namespace norla
