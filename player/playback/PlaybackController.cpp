#include "player/playback/PlaybackController.h"

#include <chrono>
#include <cmath>

#include "player/core/DiagnosticsLog.h"
#include "player/core/Text.h"
#include "player/platform/MediaAddress.h"
#include "player/sources/EnginePorts.h"
#include "player/sources/PlayService.h"

namespace norla {
namespace {

constexpr int kHideAfterMs = 3000;
constexpr int kProgressEveryMs = 1000;

std::string TwoDigits(int64_t value) {
    return (value < 10 ? "0" : "") + std::to_string(value);
}

int64_t SteadyMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int64_t Round(double value) {
    return static_cast<int64_t>(std::llround(value));
}

template <typename Hook, typename... Args>
void Call(const Hook& hook, Args&&... args) {
    if (hook)
        hook(std::forward<Args>(args)...);
}

}  // namespace

std::string WelcomeText() {
    return Gbk("欢迎使用“Norla”,有问题请加群报告！");
}

std::string FormatClock(int64_t seconds) {
    int64_t hours = seconds / 3600;
    int64_t minutes = (seconds - 3600 * hours) / 60;
    int64_t rest = seconds - 3600 * hours - 60 * minutes;
    if (hours > 99)
        hours = minutes = rest = 0;
    return TwoDigits(hours) + ":" + TwoDigits(minutes) + ":" + TwoDigits(rest);
}

PlaybackController::PlaybackController(PlayerEngine& engine, PlaybackView& view, TimerPort& timers,
                                       PlayRecord& record, std::string& lastAddress, Clock clock)
    : engine_(engine),
      view_(view),
      timers_(timers),
      record_(record),
      lastAddress_(lastAddress),
      clock_(clock ? std::move(clock) : Clock(SteadyMilliseconds)) {}

void PlaybackController::ShowStatus(std::string_view text) {
    view_.SetStatusText(text);
    LogEvent("status", text);
}

std::string PlaybackController::Titled(const char* utf8Prefix) const {
    return Gbk(utf8Prefix) + record_.title;
}

std::string PlaybackController::PlayingText() const {
    std::string text = Titled("正在播放中 > ");
    if (hooks_.programmeNow) {
        if (const std::string programme = hooks_.programmeNow(); !programme.empty())
            text += Gbk(" · ") + programme;
    }
    return text;
}

void PlaybackController::ProgrammeChanged() {
    if (engine_.GetState() == static_cast<int32_t>(EngineState::Playing))
        ShowStatus(PlayingText());
}

void PlaybackController::ResetPlayback() {
    liveMode_ = true;
    soundOnly_ = false;
    mediaOpen_ = false;
    firstFrameDue_ = false;
    HideSeekBar();
}

void PlaybackController::OnStateChanged(int32_t state) {
    const bool wasLive = liveMode_;
    const auto value = static_cast<EngineState>(state);
    const bool pending = hooks_.requestPending && hooks_.requestPending();
    // While a request is pending the engines already serve (or prepare) the new channel.
    if (value == EngineState::Stopped && !pending) {
        Call(hooks_.stopEngines);
    }
    if (value == EngineState::Stopped || value == EngineState::Opening)
        ResetPlayback();

    switch (value) {
        case EngineState::Stopped:
            view_.SetStopEnabled(false);
            view_.ShowPauseButton(false);
            Call(hooks_.enableStopMenu, false);
            if (!pending)
                HandleStopped(wasLive);
            // Between attempts the stream looks held, not stopped.
            if (reconnecting_ && engine_.GetState() == StateValue(EngineState::Stopped))
                ShowBusyButtons();
            break;
        case EngineState::Opening:
            ShowBusyButtons();
            ShowStatus(reconnecting_ ? ReconnectText() : Titled("正在连接资源 > "));
            break;
        case EngineState::Pausing:
        case EngineState::Paused:
            played_ = true;  // the engine pauses only a shown picture
            view_.SetStopEnabled(true);
            view_.ShowPauseButton(false);
            ShowStatus(Titled("播放已暂停 > "));
            break;
        case EngineState::Preparing:
            view_.SetStopEnabled(true);
            view_.ShowPauseButton(true);
            ShowStatus(Titled("准备播放 > "));
            break;
        case EngineState::Playing:
            played_ = true;
            view_.SetStopEnabled(true);
            view_.ShowPauseButton(true);
            ShowStatus(PlayingText());
            break;
        case EngineState::Closing:
            view_.SetStopEnabled(false);
            view_.ShowPauseButton(false);
            ShowStatus(Gbk("正在停止当前播放"));
            break;
    }
    // After the state's own texts: the first frame's report comes first.
    if (value == EngineState::Playing || value == EngineState::Paused ||
        value == EngineState::Pausing)
        AfterFirstFrame();
}

void PlaybackController::HandleStopped(bool wasLive) {
    // A user stop, or the end of media with a duration, is no failure.
    if (userStopped_ || !wasLive) {
        EndReconnect();
        ShowStatus(WelcomeText());
        return;
    }
    if (ReconnectsOnDrop()) {
        // Its reconnects take the place of the one retry: once they are spent, the next source.
        if (!reconnecting_) {
            backoff_.Dropped(clock_());
            reconnecting_ = true;
        }
        if (ScheduleReconnect())
            return;
        EndReconnect();
    } else if (retryAllowed_ && (opened_ || FailedFast())) {
        // Media that opened gets its retry (a P2P channel, a local stream, one that showed no
        // picture); so does a source that failed fast, since a host that guards its links may
        // answer once its own address is the referer. A source that timed out goes straight to
        // the next: a second try would wait as long again.
        ShowStatus(Gbk("正在重试当前播放源……"));
        retryAllowed_ = false;
        if (UsesP2pEngine(lastAddress_)) {
            // The local address died with its channel or its engine: the engine prepares the
            // channel again. That open is still the one retry.
            retryingRequest_ = true;
            Call(hooks_.playSource, std::string(lastAddress_));
            retryingRequest_ = false;
        } else {
            Call(hooks_.beginRequest);
            engine_.Retry(record_.address);
        }
        return;
    }
    ShowStatus(Gbk("准备跳转到下一个源"));
    const int32_t next = currentSource_ + 1;
    const size_t count = sources_ ? sources_().size() : 0;
    if (next >= 1 && static_cast<size_t>(next) <= count) {
        SwitchSource(next);
        return;
    }
    ShowStatus(Gbk("播放失败,没有可用的源"));
    Call(hooks_.markPlayFailed);
}

bool PlaybackController::ReconnectsOnDrop() const {
    // A P2P engine's local stream dies with its channel: that retry prepares the channel again.
    return played_ && !UsesP2pEngine(lastAddress_) &&
           ClassifyMediaAddress(record_.address) == MediaAddressKind::Network;
}

bool PlaybackController::ScheduleReconnect() {
    const std::optional<int64_t> wait = backoff_.NextAttempt(clock_());
    if (!wait)
        return false;
    engine_.KeepLastPicture(true);
    ShowStatus(ReconnectText());
    timers_.Stop(MainTimer::Reconnect);
    if (*wait <= 0) {
        Reconnect();
        return true;
    }
    timers_.Start(MainTimer::Reconnect, static_cast<int>(*wait), [this] {
        timers_.Stop(MainTimer::Reconnect);
        Reconnect();
    });
    return true;
}

void PlaybackController::Reconnect() {
    if (!reconnecting_)
        return;
    // A newer request owns the player now.
    if (hooks_.requestPending && hooks_.requestPending()) {
        EndReconnect();
        return;
    }
    Call(hooks_.beginRequest);
    // The request settings of the source's open are still in force.
    engine_.Open(record_.address);
}

void PlaybackController::EndReconnect() {
    timers_.Stop(MainTimer::Reconnect);
    if (!reconnecting_)
        return;
    reconnecting_ = false;
    engine_.KeepLastPicture(false);
}

std::string PlaybackController::ReconnectText() const {
    return Gbk("正在重新连接……（第 ") + std::to_string(backoff_.Attempts()) + Gbk(" 次）");
}

void PlaybackController::ShowBusyButtons() {
    view_.SetStopEnabled(true);
    view_.ShowPauseButton(true);
    Call(hooks_.enableStopMenu, true);
}

bool PlaybackController::FailedFast() const {
    return clock_() - openAskedAt_ < kEngineNetworkTimeout.count();
}

void PlaybackController::OnBufferProgress(int32_t percent) {
    if (percent < 100)
        ShowStatus(Gbk("开始缓冲 ") + std::to_string(percent) + "%");
    else
        ShowStatus(PlayingText());
}

void PlaybackController::OnOpenSucceeded() {
    opened_ = true;
    // Back: the engine drops the held picture at the first frame of the new one.
    reconnecting_ = false;
    timers_.Stop(MainTimer::Reconnect);
    soundOnly_ = false;
    liveMode_ = true;
    mediaOpen_ = true;
    durationSeconds_ = engine_.GetDuration() / 1000;
    if (durationSeconds_ > 0 && durationSeconds_ <= kLongestSeekableSeconds) {
        liveMode_ = false;
        durationText_ = FormatClock(durationSeconds_);
    }
    Call(hooks_.applyHardwareDecoding);
    if (liveMode_)
        HideSeekBar();
    firstFrameDue_ = true;
}

void PlaybackController::TogglePlayPause() {
    const int32_t state = engine_.GetState();
    if (state == StateValue(EngineState::Playing)) {
        userStopped_ = false;
        engine_.Pause();
    } else if (state == StateValue(EngineState::Paused)) {
        userStopped_ = false;
        engine_.Play();
    }
}

void PlaybackController::Stop() {
    userStopped_ = true;
    if (reconnecting_ && engine_.GetState() < 1) {
        // Between attempts: the held picture and the busy buttons go as after any stop.
        EndReconnect();
        view_.SetStopEnabled(false);
        view_.ShowPauseButton(false);
        Call(hooks_.enableStopMenu, false);
        ShowStatus(WelcomeText());
        return;
    }
    EndReconnect();
    if (engine_.GetState() < 1) {
        ShowStatus(Gbk("已停止"));
        return;
    }
    view_.SetStopEnabled(false);
    // Decided before Close: an engine may report Stopped (and the welcome text) inside it.
    if (view_.StatusText() != WelcomeText())
        ShowStatus(Gbk("正在停止播放……"));
    engine_.Close();
}

void PlaybackController::PlayButton() {
    if (view_.StopEnabled()) {
        TogglePlayPause();
    } else if (!lastAddress_.empty()) {
        Call(hooks_.playSource, std::string(lastAddress_));
    } else {
        Call(hooks_.openFileCommand);
    }
}

std::string PlaybackController::SourceAddress(int32_t number) const {
    if (sources_) {
        for (const SourceEntry& entry : sources_()) {
            if (entry.index == number)
                return entry.address;
        }
    }
    return {};
}

void PlaybackController::SwitchSource(int32_t number) {
    EndReconnect();
    // A loop, not a recursion: a list may hold many refused sources in a row.
    for (;;) {
        if (currentSource_ > 0)
            Call(hooks_.checkSourceMenu, SourceMenuId(currentSource_), false);
        currentSource_ = number;
        Call(hooks_.checkSourceMenu, SourceMenuId(number), true);
        const std::string address = SourceAddress(number);
        const std::string refusal =
            hooks_.sourceRefusal ? hooks_.sourceRefusal(address) : std::string();
        if (refusal.empty()) {
            Call(hooks_.playSource, address);
            return;
        }
        // Fails as a dead source would, without asking anyone: what played before ends (its
        // stop reports at once), the reason shows, and the next source is tried. At the end of
        // the list the reason stays: it says more than the general failure text.
        Call(hooks_.beginRequest);
        if (engine_.GetState() != static_cast<int32_t>(EngineState::Stopped))
            Stop();
        ShowStatus(refusal);
        const size_t count = sources_ ? sources_().size() : 0;
        if (number < 1 || static_cast<size_t>(number) >= count) {
            Call(hooks_.markPlayFailed);
            return;
        }
        ++number;
    }
}

void PlaybackController::OpenResolved() {
    EndReconnect();
    backoff_.Reset();
    userStopped_ = false;
    retryAllowed_ = !retryingRequest_;
    opened_ = false;
    played_ = false;
    openAskedAt_ = clock_();
    engine_.OpenSource(record_,
                       [](std::string_view address) { return TitleFromAddress(address, false); });
}

void PlaybackController::ShowSeekBar() {
    if (!view_.SeekBarVisible()) {
        view_.SetSeekBarVisible(true);
        timers_.Start(MainTimer::Progress, kProgressEveryMs, [this] { OnProgressTick(); });
    }
    RestartHideTimer();
}

void PlaybackController::AfterFirstFrame() {
    if (!firstFrameDue_)
        return;
    firstFrameDue_ = false;
    if (!liveMode_)
        ShowSeekBar();
    Call(hooks_.afterFirstFrame);
}

void PlaybackController::RestartHideTimer() {
    timers_.Stop(MainTimer::SeekBarHide);
    timers_.Start(MainTimer::SeekBarHide, kHideAfterMs, [this] {
        timers_.Stop(MainTimer::SeekBarHide);
        HideSeekBar();
    });
}

void PlaybackController::HideSeekBar() {
    if (!view_.SeekBarVisible())
        return;
    view_.HideHoverTip();
    view_.SetSeekBarVisible(false);
    timers_.Stop(MainTimer::Progress);
}

void PlaybackController::ShowPlayed(int64_t positionSeconds) {
    int width = 0;
    if (positionSeconds > 0) {
        const int64_t parts = Round(100.0 * static_cast<double>(durationSeconds_) /
                                    static_cast<double>(positionSeconds));
        const int barWidth = view_.SeekBarWidth();
        width = parts > 0 ? static_cast<int>(Round(barWidth / static_cast<double>(parts) * 100))
                          : barWidth;
    }
    view_.SetPlayedWidth(width);
}

void PlaybackController::OnProgressTick() {
    if (liveMode_) {
        timers_.Stop(MainTimer::Progress);
        view_.SetClockText(durationText_);
        return;
    }
    const int64_t position = engine_.GetPosition() / 1000;
    ShowPlayed(position);
    view_.SetClockText(FormatClock(position) + "/" + durationText_);
}

int64_t PlaybackController::SecondsAt(int x) const {
    const int width = view_.SeekBarWidth();
    if (width <= 0)
        return 0;
    const int64_t percent = Round(x * 100.0 / width);
    return Round(static_cast<double>(durationSeconds_) * static_cast<double>(percent) / 100.0);
}

void PlaybackController::OnSeekBarPointer(int x, int y, int screenX) {
    if (y < 3 || y > 21) {
        HideTipOffBand();
        return;
    }
    if (x + y != lastHoverKey_) {
        lastHoverKey_ = x + y;
        view_.ShowHoverTip(screenX - 40, view_.PlayerAreaBottom() - 25, FormatClock(SecondsAt(x)));
    }
    // The bar stays while it is hovered.
    timers_.Stop(MainTimer::SeekBarHide);
}

void PlaybackController::HideTipOffBand() {
    if (!view_.HoverTipVisible())
        return;
    view_.HideHoverTip();
    if (view_.SeekBarVisible())
        RestartHideTimer();
}

void PlaybackController::OnSeekBarLeft() {
    // Hovering stopped the hide timer; leaving the bar must start it again.
    view_.HideHoverTip();
    if (view_.SeekBarVisible())
        RestartHideTimer();
}

void PlaybackController::OnSeekBarPressed(int x) {
    HideTipOffBand();
    const int64_t seconds = SecondsAt(x);
    ShowPlayed(seconds);
    engine_.SetPosition(static_cast<int32_t>(seconds * 1000));
}

void PlaybackController::RevealNearBottom(int screenY) {
    if (!mediaOpen_ || view_.VolumePopupVisible())
        return;
    const int bottom = view_.PlayerAreaBottom();
    if (bottom <= 0)
        return;
    const int64_t edge = static_cast<int64_t>(screenY) * 100 / bottom;
    if (edge >= 99 && edge <= 104 && !liveMode_)
        ShowSeekBar();
}

}  // namespace norla
