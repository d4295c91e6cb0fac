/*
 * Test doubles for playback. ScriptedEngine stands in for the media engine and reports state
 * changes to its listener synchronously. ControllerListener forwards those reports to a
 * PlaybackController, FakeView stores every value the controller sets, and FakeTimers keeps
 * started timers for the test to fire by hand. A test gives the engine a ControllerListener
 * through Create, drives the engine with Start, End or Enter, and then checks the recorded calls,
 * opened addresses and view fields.
 */
#pragma once
// A small engine that reports its states as the real one does (synchronously on Close and
// OpenA), and a window that only remembers what it was told.
#include <map>
#include <string>
#include <vector>

#include "player/platform/MediaEngine.h"
#include "player/playback/PlaybackController.h"
#include "player/playback/PlaybackView.h"

namespace norla::test {

class ScriptedEngine : public MediaEngine {
  public:
    // Only the listener is kept; it receives every later state change.
    bool Create(NativeWindow, int32_t, int32_t, int32_t, int32_t,
                MediaEngineListener* listener) override {
        listener_ = listener;
        return true;
    }
    NativeWindow GetWindow() const override { return 5; }
    void Move(int32_t, int32_t, int32_t, int32_t) override {}
    // Records the address and reports Opening before returning.
    int32_t OpenA(std::string_view address) override {
        opened.emplace_back(address);
        Enter(EngineState::Opening);
        return 0;
    }
    // In state 0 (never opened) no events are reported; otherwise Closing and then Stopped arrive
    // before Close returns. The kept picture is dropped on every call.
    int32_t Close() override {
        calls.push_back("Close");
        pictureKept = false;
        if (state_ == 0)
            return 0;
        Enter(EngineState::Closing);
        Enter(EngineState::Stopped);
        return 0;
    }
    int32_t Play() override {
        calls.push_back("Play");
        return 0;
    }
    int32_t Pause() override {
        calls.push_back("Pause");
        return 0;
    }
    std::string GetVersion() const override { return {}; }
    int32_t SetCustomLogo(std::string_view) override { return 0; }
    int32_t GetState() const override { return state_; }
    int32_t GetDuration() const override { return durationMs; }
    int32_t GetPosition() const override { return positionMs; }
    int32_t SetPosition(int32_t ms) override {
        calls.push_back("SetPosition " + std::to_string(ms));
        return 0;
    }
    int32_t GetVideoWidth() const override { return 0; }
    int32_t GetVideoHeight() const override { return 0; }
    int32_t GetVolume() const override { return 0; }
    int32_t SetVolume(int32_t) override { return 0; }
    int32_t GetBufferProgress() const override { return 100; }
    // operator[] adds an empty entry for an unknown id, so reading an unset id gives an empty
    // string.
    std::string GetConfigA(int32_t id) override { return config[id]; }
    int32_t SetConfigA(int32_t id, std::string_view value) override {
        config[id] = std::string(value);
        return 0;
    }
    void Destroy() override {}
    void KeepLastPicture(bool keep) override { pictureKept = keep; }

    // The media plays: Preparing, the open event, Playing.
    void Start() {
        // Preparing is reported before OpenSucceeded, and Playing after it.
        Enter(EngineState::Preparing);
        listener_->OpenSucceeded();
        Enter(EngineState::Playing);
    }
    // The media ends or breaks by itself.
    void End() { Enter(EngineState::Stopped); }
    // The new numeric state is stored before the listener is told, so a listener calling GetState
    // during StateChanged sees the new value; without a listener the change is silent.
    void Enter(EngineState state) {
        const int32_t old = state_;
        state_ = StateValue(state);
        if (listener_ != nullptr)
            listener_->StateChanged(old, state_);
    }

    int32_t durationMs = 0;
    int32_t positionMs = 0;
    std::vector<std::string> opened;
    std::vector<std::string> calls;
    std::map<int32_t, std::string> config;
    bool pictureKept = false;

  private:
    MediaEngineListener* listener_ = nullptr;
    int32_t state_ = 0;
};

// Hands the engine's events to a controller.
class ControllerListener : public MediaEngineListener {
  public:
    // Holds a reference to the pointer, not the pointer itself, so the controller may be created
    // after this listener; it must be set before the first event arrives.
    explicit ControllerListener(PlaybackController*& controller) : controller_(controller) {}
    void WindowMessage(int32_t, int32_t, int32_t) override {}
    void StateChanged(int32_t, int32_t state) override { controller_->OnStateChanged(state); }
    void OpenSucceeded() override { controller_->OnOpenSucceeded(); }
    void BufferProgress(int32_t percent) override { controller_->OnBufferProgress(percent); }
    void VideoSizeChanged() override {}
    void CodecRequest(std::string_view) override {}

  private:
    PlaybackController*& controller_;
};

class FakeView : public PlaybackView {
  public:
    // history keeps every status in the order set, repeats included.
    void SetStatusText(std::string_view text) override {
        status = std::string(text);
        history.push_back(status);
    }
    std::string StatusText() const override { return status; }
    void SetStopEnabled(bool enabled) override { stopEnabled = enabled; }
    bool StopEnabled() const override { return stopEnabled; }
    void ShowPauseButton(bool shown) override { pauseShown = shown; }
    bool SeekBarVisible() const override { return seekBarVisible; }
    void SetSeekBarVisible(bool visible) override { seekBarVisible = visible; }
    int SeekBarWidth() const override { return seekBarWidth; }
    void SetPlayedWidth(int width) override { playedWidth = width; }
    void SetClockText(std::string_view text) override { clock = std::string(text); }
    bool HoverTipVisible() const override { return tipVisible; }
    void ShowHoverTip(int x, int y, std::string_view text) override {
        tipVisible = true;
        tipX = x;
        tipY = y;
        tipText = std::string(text);
    }
    void HideHoverTip() override { tipVisible = false; }
    int PlayerAreaBottom() const override { return playerBottom; }
    bool VolumePopupVisible() const override { return volumeVisible; }

    std::string status;
    std::vector<std::string> history;
    bool stopEnabled = false;
    bool pauseShown = false;
    bool seekBarVisible = false;
    int seekBarWidth = 744;
    // Stays -1 until SetPlayedWidth is first called.
    int playedWidth = -1;
    std::string clock;
    bool tipVisible = false;
    int tipX = 0;
    int tipY = 0;
    std::string tipText;
    int playerBottom = 600;
    bool volumeVisible = false;
};

class FakeTimers : public TimerPort {
  public:
    // A running timer is not restarted: Start returns false and the old interval and routine stay.
    bool Start(MainTimer timer, int intervalMs, std::function<void()> routine) override {
        if (IsRunning(timer))
            return false;
        running[timer] = {intervalMs, std::move(routine)};
        return true;
    }
    void Stop(MainTimer timer) override { running.erase(timer); }
    bool IsRunning(MainTimer timer) const override { return running.count(timer) != 0; }
    // 0 when the timer is not running.
    int Interval(MainTimer timer) const {
        auto it = running.find(timer);
        return it == running.end() ? 0 : it->second.first;
    }
    // at() throws std::out_of_range when the timer is not running. The routine is copied first, so
    // it keeps running even if it stops or restarts its own timer.
    void Fire(MainTimer timer) {
        auto routine = running.at(timer).second;
        routine();
    }
    std::map<MainTimer, std::pair<int, std::function<void()>>> running;
};

}  // namespace norla::test
