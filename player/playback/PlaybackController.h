#pragma once
// Playback status and recovery: turns the engine's states and events into the status line, the
// buttons and the seek bar, owns the play/pause and stop commands and the source switch, and
// recovers from a stop nobody asked for. A live network stream that played is reopened with
// back-off for a while, its last picture held; anything else gets one retry when it had opened
// or failed fast (the address as its own referer), none after a network time-out. Then the next
// source, then a failure text.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "player/platform/StatusLine.h"
#include "player/playback/PlaybackView.h"
#include "player/playback/PlayerEngine.h"
#include "player/playback/ReconnectBackoff.h"
#include "player/sources/PlayRecord.h"
#include "player/sources/SourceList.h"

namespace norla {

// The welcome text of the status line, in code page 936.
std::string WelcomeText();

// "hh:mm:ss"; 100 hours or more show as "00:00:00".
std::string FormatClock(int64_t seconds);

// Media longer than this many seconds counts as live: no seek bar, no clock.
inline constexpr int64_t kLongestSeekableSeconds = 18000;

// What the controller asks of the rest of the player. Empty hooks do nothing.
struct PlaybackHooks {
    std::function<void()> stopEngines;                   // both P2P engines drop their channels
    std::function<void(const std::string&)> playSource;  // one play request
    std::function<void()> openFileCommand;               // the open-file dialog
    std::function<void(int32_t id, bool checked)> checkSourceMenu;
    std::function<void(bool enabled)> enableStopMenu;  // context-menu command::kStop
    std::function<void()> markPlayFailed;              // colours the channel in the page
    std::function<void()> applyHardwareDecoding;       // the saved choice, at open
    std::function<void()> afterFirstFrame;  // subtitles, then lyrics, once the media shows
    // A play request waits for its worker: what played before it may end, and that end is
    // neither a failure of the new channel nor a reason to recover the old one.
    std::function<bool()> requestPending;
    std::function<void()> beginRequest;  // the automatic retry is a request of its own
    // The programme on now on the channel that plays (GBK), from the guide; empty: none.
    std::function<std::string()> programmeNow;
    // Why a source cannot play in this run (a status text), or empty: it is tried.
    std::function<std::string(const std::string& address)> sourceRefusal;
};

class PlaybackController : public StatusLine {
  public:
    using SourcesGetter = std::function<const std::vector<SourceEntry>&()>;
    // Milliseconds of a monotonic clock; empty: the steady clock.
    using Clock = std::function<int64_t()>;

    PlaybackController(PlayerEngine& engine, PlaybackView& view, TimerPort& timers,
                       PlayRecord& record, std::string& lastAddress, Clock clock = {});

    void SetHooks(PlaybackHooks hooks) { hooks_ = std::move(hooks); }
    void SetSources(SourcesGetter sources) { sources_ = std::move(sources); }

    // The status label, and a "status:" diagnostics line.
    void ShowStatus(std::string_view text) override;

    void OnStateChanged(int32_t state);
    void OnBufferProgress(int32_t percent);
    void OnOpenSucceeded();
    // The guide's programme on now changed: the status line of a playing channel shows it.
    void ProgrammeChanged();

    void TogglePlayPause();
    void Stop();
    void PlayButton();
    // Plays source `number`; a refused source fails at once and the list goes on.
    void SwitchSource(int32_t number);
    // Opens the resolved record: clears the user-stop mark, allows one retry, notes when the
    // open was asked, then opens.
    void OpenResolved();

    void ShowSeekBar();
    void HideSeekBar();
    void OnProgressTick();
    void OnSeekBarPointer(int x, int y, int screenX);
    void OnSeekBarLeft();
    void OnSeekBarPressed(int x);
    // Pointer moving over the video with no button held, at screen y.
    void RevealNearBottom(int screenY);
    // Restarts the hide timer when the hover tip had to be hidden while the bar shows.
    void RestartHideTimer();

    // A new source list: no source is current.
    void ResetSourceNumber() { currentSource_ = 0; }
    int32_t CurrentSource() const { return currentSource_; }
    void SetSoundOnly(bool on) { soundOnly_ = on; }

    bool UserStopped() const { return userStopped_; }
    bool RetryAllowed() const { return retryAllowed_; }
    // A dropped live stream is being opened again.
    bool Reconnecting() const { return reconnecting_; }
    bool LiveMode() const { return liveMode_; }
    bool SoundOnly() const { return soundOnly_; }
    bool MediaOpen() const { return mediaOpen_; }
    int64_t DurationSeconds() const { return durationSeconds_; }

  private:
    void AfterFirstFrame();
    std::string Titled(const char* utf8Prefix) const;
    // "正在播放中 > <title>", with " · <programme>" when the guide knows what is on.
    std::string PlayingText() const;
    void ResetPlayback();
    void HandleStopped(bool wasLive);
    // A live network stream that played, not one a P2P engine serves: its drop is reconnected.
    bool ReconnectsOnDrop() const;
    // Shows the attempt and opens at once or starts the wait; false once the round is spent.
    bool ScheduleReconnect();
    void Reconnect();
    // No more attempts; the engine may show its idle picture again.
    void EndReconnect();
    std::string ReconnectText() const;
    // The buttons of something loading: the user can stop a reconnect between attempts too.
    void ShowBusyButtons();
    // A source that never opened is worth its retry only when it failed before the engine's
    // network time-out: a silent server would cost a second wait.
    bool FailedFast() const;
    std::string SourceAddress(int32_t number) const;
    void ShowPlayed(int64_t positionSeconds);
    void HideTipOffBand();
    int64_t SecondsAt(int x) const;

    PlayerEngine& engine_;
    PlaybackView& view_;
    TimerPort& timers_;
    PlayRecord& record_;
    std::string& lastAddress_;
    PlaybackHooks hooks_;
    SourcesGetter sources_;
    Clock clock_;

    bool userStopped_ = false;
    bool retryAllowed_ = false;
    bool retryingRequest_ = false;  // a P2P retry's play request is under way
    bool opened_ = false;           // the current source reached OpenSucceeded
    bool played_ = false;           // the current source showed its first frame
    bool reconnecting_ = false;     // a dropped stream is being reopened
    ReconnectBackoff backoff_;
    int64_t openAskedAt_ = 0;  // clock_ when OpenResolved asked the engine
    bool liveMode_ = true;
    bool soundOnly_ = false;
    bool mediaOpen_ = false;
    // The seek bar and the media's extras wait for the first frame: a popup mapped, or the
    // engine asked for its tracks, while the engine starts the picture holds up that frame.
    bool firstFrameDue_ = false;
    int64_t durationSeconds_ = 0;
    std::string durationText_;
    int64_t lastHoverKey_ = -1;
    int32_t currentSource_ = 0;
};

}  // namespace norla
