/*
 * Adapts the main window to the playback code's PlaybackView and TimerPort interfaces, forwarding
 * each call to the window's widgets or to its MainTimers.
 */
#pragma once
// The playback view and the timer port over the real main window.
#include "player/playback/PlaybackView.h"
#include "player/ui/window/MainWindow.h"

namespace norla {

// Holds a reference to the window, which must outlive the view; the view owns none of the widgets.
class MainWindowView : public PlaybackView {
  public:
    explicit MainWindowView(MainWindow& window) : window_(window) {}

    void SetStatusText(std::string_view text) override;
    std::string StatusText() const override;
    void SetStopEnabled(bool enabled) override;
    bool StopEnabled() const override;
    void ShowPauseButton(bool shown) override;
    bool SeekBarVisible() const override;
    void SetSeekBarVisible(bool visible) override;
    int SeekBarWidth() const override;
    void SetPlayedWidth(int width) override;
    void SetClockText(std::string_view text) override;
    bool HoverTipVisible() const override;
    void ShowHoverTip(int screenX, int screenY, std::string_view text) override;
    void HideHoverTip() override;
    int PlayerAreaBottom() const override;
    bool VolumePopupVisible() const override;

  private:
    MainWindow& window_;
};

// Forwards start, stop and running queries to MainTimers. A Start refused because the timer
// already runs comes back as false.
class MainTimerPort : public TimerPort {
  public:
    explicit MainTimerPort(MainTimers& timers) : timers_(timers) {}
    bool Start(MainTimer timer, int intervalMs, std::function<void()> routine) override {
        return timers_.Start(timer, intervalMs, std::move(routine));
    }
    void Stop(MainTimer timer) override { timers_.Stop(timer); }
    bool IsRunning(MainTimer timer) const override { return timers_.IsRunning(timer); }

  private:
    MainTimers& timers_;
};

}  // namespace norla
