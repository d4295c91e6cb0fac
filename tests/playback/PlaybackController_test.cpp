#include "player/playback/PlaybackController.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "player/core/Text.h"
#include "tests/support/PlaybackFakes.h"

namespace norla {
namespace {

using test::FakeTimers;
using test::FakeView;
using test::ScriptedEngine;
using Texts = std::vector<std::string>;

TEST(FormatClockTest, WritesHoursMinutesSecondsAndWrapsAtOneHundredHours) {
    const std::pair<int64_t, const char*> cases[] = {
        {0, "00:00:00"},    {59, "00:00:59"},     {61, "00:01:01"},     {3599, "00:59:59"},
        {3600, "01:00:00"}, {359999, "99:59:59"}, {360000, "00:00:00"}, {1000000, "00:00:00"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(FormatClock(seconds), text) << seconds;
}

class PlaybackTest : public testing::Test {
  protected:
    PlaybackTest() {
        player.Create(1, 0, 0, 100, 100, &listener);
        PlaybackHooks hooks;
        // A play request as the player makes it: stop, then open the resolved address.
        hooks.playSource = [this](const std::string& address) {
            requests.push_back(address);
            controller.Stop();
            now += resolveMs;
            record.address = address;
            record.title = "";
            controller.OpenResolved();
        };
        hooks.markPlayFailed = [this] { ++failures; };
        hooks.stopEngines = [this] { ++engineStops; };
        hooks.openFileCommand = [this] { ++openFileCommands; };
        hooks.requestPending = [this] { return pending; };
        hooks.beginRequest = [this] { ++begun; };
        hooks.checkSourceMenu = [this](int32_t id, bool checked) {
            checks.push_back(std::to_string(id) + (checked ? "+" : "-"));
        };
        hooks.afterFirstFrame = [this] { ++extrasLoaded; };
        hooks.sourceRefusal = [this](const std::string& address) {
            return std::count(refused.begin(), refused.end(), address) != 0 ? Gbk("需要模块")
                                                                            : std::string();
        };
        controller.SetHooks(hooks);
        controller.SetSources([this]() -> const std::vector<SourceEntry>& { return sources; });
    }

    void OpenFile(int32_t durationSeconds) {
        engine.durationMs = durationSeconds * 1000;
        record.address = "http://127.0.0.1/media/film.mp4";
        record.title = "film";
        controller.OpenResolved();
        engine.Start();
    }

    ScriptedEngine engine;
    PlayerEngine player{&engine};
    FakeView view;
    FakeTimers timers;
    PlayRecord record;
    std::string lastAddress;
    int64_t now = 0;        // the controller's clock, in milliseconds
    int64_t resolveMs = 0;  // how long each play request takes before it opens
    PlaybackController::Clock clock = [this] { return now; };
    PlaybackController controller{player, view, timers, record, lastAddress, clock};
    PlaybackController* controllerPointer = &controller;
    test::ControllerListener listener{controllerPointer};
    std::vector<SourceEntry> sources;
    Texts requests;
    Texts refused;  // sources the player cannot play in this run
    Texts checks;
    int failures = 0;
    int engineStops = 0;
    int openFileCommands = 0;
    bool pending = false;
    int begun = 0;
    int extrasLoaded = 0;
};

TEST_F(PlaybackTest, EachStateSetsTheButtonsAndTheStatus) {
    record.title = "CCTV";
    struct Case {
        EngineState state;
        bool stopEnabled;
        bool pauseShown;
        const char* status;
    };
    const Case cases[] = {
        {EngineState::Opening, true, true, "正在连接资源 > CCTV"},
        {EngineState::Preparing, true, true, "准备播放 > CCTV"},
        {EngineState::Playing, true, true, "正在播放中 > CCTV"},
        {EngineState::Pausing, true, false, "播放已暂停 > CCTV"},
        {EngineState::Paused, true, false, "播放已暂停 > CCTV"},
        {EngineState::Closing, false, false, "正在停止当前播放"},
    };
    for (const Case& c : cases) {
        controller.OnStateChanged(StateValue(c.state));
        EXPECT_EQ(view.stopEnabled, c.stopEnabled) << StateValue(c.state);
        EXPECT_EQ(view.pauseShown, c.pauseShown) << StateValue(c.state);
        EXPECT_EQ(view.status, Gbk(c.status)) << StateValue(c.state);
    }
}

std::string ReconnectText(int attempt) {
    return Gbk("正在重新连接……（第 ") + std::to_string(attempt) + Gbk(" 次）");
}

bool Shown(const Texts& history, const char* utf8) {
    return std::count(history.begin(), history.end(), Gbk(utf8)) != 0;
}

// A live stream that played and dropped is opened again at once, then after 1, 2, 4 and 8 s,
// its last picture held and its buttons those of a loading stream; it comes back on the same
// source. A drop long after begins a new round.
TEST_F(PlaybackTest, DroppedLiveStreamIsReopenedWithBackOffAndComesBack) {
    sources = {{1, "http://127.0.0.1/live/one.ts", "源1"},
               {2, "http://127.0.0.1/live/two.ts", "源2"}};
    controller.SwitchSource(1);
    engine.Start();  // no duration: live
    view.history.clear();

    engine.End();
    EXPECT_EQ(engine.opened, (Texts{sources[0].address, sources[0].address}));
    EXPECT_EQ(view.status, ReconnectText(1));
    EXPECT_TRUE(engine.pictureKept);
    EXPECT_EQ(begun, 1);  // each attempt is a request of its own
    const int64_t waits[] = {1000, 2000, 4000};
    int attempt = 1;
    for (const int64_t wait : waits) {
        engine.End();  // the attempt failed
        ++attempt;
        EXPECT_EQ(timers.Interval(MainTimer::Reconnect), wait);
        EXPECT_EQ(view.status, ReconnectText(attempt));
        EXPECT_TRUE(view.stopEnabled);  // held, not stopped: the user can still stop it
        EXPECT_TRUE(view.pauseShown);
        EXPECT_TRUE(engine.pictureKept);
        EXPECT_EQ(engine.opened.size(), static_cast<size_t>(attempt));
        now += wait;
        timers.Fire(MainTimer::Reconnect);
        EXPECT_FALSE(timers.IsRunning(MainTimer::Reconnect));
        EXPECT_EQ(engine.opened.back(), sources[0].address);
        EXPECT_EQ(view.status, ReconnectText(attempt));
    }
    engine.Start();
    EXPECT_FALSE(controller.Reconnecting());
    EXPECT_EQ(view.status, Gbk("正在播放中 > one.ts"));
    EXPECT_EQ(requests, Texts{sources[0].address});
    EXPECT_FALSE(Shown(view.history, "准备跳转到下一个源"));
    EXPECT_FALSE(Shown(view.history, "正在重试当前播放源……"));
    // The open's own request settings stay: nothing was closed or set anew.
    EXPECT_EQ(std::count(engine.calls.begin(), engine.calls.end(), "Close"), 1);
    EXPECT_EQ(engine.config[static_cast<int32_t>(EngineConfig::Referer)], "");

    now += 60000;
    engine.End();
    EXPECT_EQ(view.status, ReconnectText(1));
    EXPECT_EQ(engine.opened.size(), 6u);
}

// Attempts at 0, 1, 3, 7, 15, 23 and 30 s of a stream that never comes back, then the next
// source without the quick retry; that one gets a round of its own, then the failure text.
TEST_F(PlaybackTest, StreamThatNeverComesBackMovesOnAfterThirtySeconds) {
    sources = {{1, "http://127.0.0.1/live/one.ts", "源1"}, {2, "rtmp://127.0.0.1/live/two", "源2"}};
    controller.SwitchSource(1);
    for (const SourceEntry& source : sources) {
        SCOPED_TRACE(source.address);
        engine.Start();
        view.history.clear();
        const size_t opensBefore = engine.opened.size();
        const int64_t droppedAt = now;
        std::vector<int64_t> attempts;
        engine.End();
        while (engine.opened.size() > opensBefore + attempts.size()) {
            attempts.push_back(now - droppedAt);
            engine.End();
            if (!timers.IsRunning(MainTimer::Reconnect))
                break;
            now += timers.Interval(MainTimer::Reconnect);
            timers.Fire(MainTimer::Reconnect);
        }
        EXPECT_EQ(attempts, (std::vector<int64_t>{0, 1000, 3000, 7000, 15000, 23000, 30000}));
        EXPECT_TRUE(Shown(view.history, "准备跳转到下一个源"));
        EXPECT_FALSE(Shown(view.history, "正在重试当前播放源……"));
        EXPECT_FALSE(controller.Reconnecting());
    }
    EXPECT_EQ(requests, (Texts{sources[0].address, sources[1].address}));
    EXPECT_EQ(view.status, Gbk("播放失败,没有可用的源"));
    EXPECT_EQ(failures, 1);
    EXPECT_FALSE(engine.pictureKept);
}

// Only a network stream without a duration that showed a picture, and that no P2P engine
// serves, is reconnected; every other stop keeps its own recovery.
TEST_F(PlaybackTest, WhichStopsAreReconnected) {
    struct Case {
        const char* name;
        const char* request;  // what was asked to play
        const char* address;  // what the engine opened
        int32_t durationSeconds;
        bool firstFrame;
        bool userStops;
        const char* status;  // the first text after the stop
    };
    const Case cases[] = {
        {"live http stream", "http://h/live.m3u8", "http://h/live.m3u8", 0, true, false,
         "正在重新连接……（第 1 次）"},
        {"live rtsp stream", "rtsp://h/live", "rtsp://h/live", 0, true, false,
         "正在重新连接……（第 1 次）"},
        {"longer than five hours", "http://h/day.ts", "http://h/day.ts", 20000, true, false,
         "正在重新连接……（第 1 次）"},
        {"opened, no picture yet", "http://h/live.m3u8", "http://h/live.m3u8", 0, false, false,
         "正在重试当前播放源……"},
        {"a local live file", "/media/pipe.ts", "/media/pipe.ts", 0, true, false,
         "正在重试当前播放源……"},
        {"a P2P channel", "tvbus://one", "http://127.0.0.1:8902/one.ts", 0, true, false,
         "正在重试当前播放源……"},
        {"a film that ended", "http://h/film.mp4", "http://h/film.mp4", 90, true, false,
         "欢迎使用“Norla”,有问题请加群报告！"},
        {"stopped by the user", "http://h/live.m3u8", "http://h/live.m3u8", 0, true, true,
         "正在停止播放……"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lastAddress = c.request;
        record.address = c.address;
        engine.durationMs = c.durationSeconds * 1000;
        controller.OpenResolved();
        engine.Enter(EngineState::Preparing);
        listener.OpenSucceeded();
        if (c.firstFrame)
            engine.Enter(EngineState::Playing);
        view.history.clear();
        if (c.userStops)
            controller.Stop();
        else
            engine.End();
        ASSERT_FALSE(view.history.empty());
        EXPECT_EQ(view.history.front(), Gbk(c.status));
        EXPECT_EQ(controller.Reconnecting(), view.history.front() == ReconnectText(1));
        controller.Stop();
    }
}

// A stop between attempts ends the round: the held picture goes, the buttons are those of a
// stop, and no attempt follows. A stop during an attempt ends it the same way.
TEST_F(PlaybackTest, StopEndsTheReconnects) {
    for (const bool duringAttempt : {false, true}) {
        SCOPED_TRACE(duringAttempt ? "during an attempt" : "between attempts");
        record.address = "http://127.0.0.1/live/one.ts";
        controller.OpenResolved();
        engine.Start();
        engine.End();
        engine.End();  // the first attempt failed: one second to the next
        ASSERT_TRUE(timers.IsRunning(MainTimer::Reconnect));
        const size_t opens = engine.opened.size();
        if (duringAttempt) {
            now += 1000;
            timers.Fire(MainTimer::Reconnect);
        }
        controller.Stop();
        EXPECT_FALSE(controller.Reconnecting());
        EXPECT_FALSE(timers.IsRunning(MainTimer::Reconnect));
        EXPECT_FALSE(engine.pictureKept);
        EXPECT_FALSE(view.stopEnabled);
        EXPECT_FALSE(view.pauseShown);
        EXPECT_EQ(view.status, WelcomeText());
        EXPECT_EQ(engine.opened.size(), opens + (duringAttempt ? 1 : 0));
    }
}

// A P2P engine's local stream dies with its channel or its engine: the one retry asks for the
// channel again instead of reopening the dead local address.
TEST_F(PlaybackTest, BrokenP2pStreamIsRetriedByPreparingTheChannelAgain) {
    for (const std::string request :
         {"tvbus://channel", "sop://broker:3912/1", "p2p://srv:1/a.ts"}) {
        SCOPED_TRACE(request);
        requests.clear();
        failures = 0;
        lastAddress = request;
        record.address = "http://127.0.0.1:8902/channel.ts";
        controller.OpenResolved();
        engine.Start();
        const size_t opened = engine.opened.size();

        engine.End();
        EXPECT_EQ(requests, Texts{request});
        EXPECT_EQ(engine.opened.size(), opened + 1);
        EXPECT_EQ(engine.opened.back(), request);  // what the fake request resolved it to
        EXPECT_FALSE(controller.RetryAllowed());

        engine.End();  // the retry broke too: no source left
        EXPECT_EQ(requests.size(), 1u);
        EXPECT_EQ(failures, 1);
    }
}

// The one retry of a source that never played: one that failed before the network time-out
// (refused, an error answer, not media) gets it, with its own address as the referer; a source
// that timed out goes straight to the next, as does nothing after a stop the user asked for. The
// time counts from the open, not from the click. (A live stream that played is reconnected.)
TEST_F(PlaybackTest, OneRetryUnlessTheSourceTimedOutOrTheUserStopped) {
    struct Case {
        const char* name;
        int64_t resolveMs;  // from the click to the open
        bool played;
        int64_t endsAfterMs;  // from the open to the stop
        bool userStops;
        bool retried;
    };
    const Case cases[] = {
        {"refused at once", 0, false, 0, false, true},
        {"error answer just inside the time-out", 0, false, 9999, false, true},
        {"slow to resolve, then refused", 12000, false, 300, false, true},
        {"silent until the time-out", 0, false, 10000, false, false},
        {"silent past the time-out", 0, false, 25000, false, false},
        {"stopped by the user while opening", 0, false, 100, true, false},
        {"stopped by the user while playing", 0, true, 100, true, false},
    };
    const std::string first = "http://127.0.0.1:9/guarded.m3u8";
    const std::string second = "http://127.0.0.1/live/two.m3u8";
    sources = {{1, first, "源1"}, {2, second, "源2"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        requests.clear();
        engine.opened.clear();
        engine.config.clear();
        view.history.clear();
        begun = 0;
        resolveMs = c.resolveMs;
        controller.ResetSourceNumber();

        controller.SwitchSource(1);
        EXPECT_EQ(engine.config[static_cast<int32_t>(EngineConfig::Referer)], "");
        if (c.played)
            engine.Start();
        now += c.endsAfterMs;
        if (c.userStops)
            controller.Stop();
        else
            engine.End();

        const bool retrying =
            std::count(view.history.begin(), view.history.end(), Gbk("正在重试当前播放源……")) != 0;
        EXPECT_EQ(retrying, c.retried);
        if (c.userStops) {
            EXPECT_EQ(engine.opened, Texts{first});
            EXPECT_EQ(view.status, WelcomeText());
            continue;
        }
        if (c.retried) {
            EXPECT_EQ(engine.opened, (Texts{first, first}));
            EXPECT_EQ(engine.config[static_cast<int32_t>(EngineConfig::Referer)], first);
            EXPECT_EQ(begun, 1);  // the retry is a request of its own
            EXPECT_EQ(requests, Texts{first});
            engine.End();  // the retry fails at once too: no second retry
        }
        EXPECT_EQ(requests, (Texts{first, second}));
        EXPECT_EQ(engine.opened.back(), second);
        EXPECT_EQ(engine.opened.size(), c.retried ? 3u : 2u);
        EXPECT_TRUE(controller.RetryAllowed());  // the next source has its own retry
        engine.End();
    }
}

// A refused source (a web page without a parse module) fails at once, without a request: what
// played stops, the reason shows, and the list goes on. Refused at the end of the list, the
// reason stays on show and the channel is marked failed.
TEST_F(PlaybackTest, RefusedSourceFailsAtOnceAndTheListGoesOn) {
    record.address = "http://127.0.0.1/live/before.m3u8";
    controller.OpenResolved();
    engine.Start();
    sources = {{1, "http://h/a.html", "源1"},
               {2, "vod:http://h/b", "源2"},
               {3, "http://127.0.0.1/live/three.m3u8", "源3"}};
    refused = {sources[0].address, sources[1].address};
    view.history.clear();
    controller.SwitchSource(1);
    EXPECT_EQ(requests, Texts{sources[2].address});
    EXPECT_EQ(engine.opened.back(), sources[2].address);
    EXPECT_EQ(checks, (Texts{"1001+", "1001-", "1002+", "1002-", "1003+"}));
    EXPECT_EQ(std::count(view.history.begin(), view.history.end(), Gbk("需要模块")), 2);
    EXPECT_EQ(engine.calls.front(), "Close");  // the stream of before, at the first refusal
    EXPECT_EQ(begun, 2);
    EXPECT_EQ(failures, 0);

    // Dead, then refused: the reason is the last word.
    sources = {{1, "http://127.0.0.1:9/dead.m3u8", "源1"}, {2, "http://h/a.html", "源2"}};
    refused = {sources[1].address};
    requests.clear();
    controller.ResetSourceNumber();
    controller.SwitchSource(1);
    engine.End();
    engine.End();  // its retry
    EXPECT_EQ(requests, Texts{sources[0].address});
    EXPECT_EQ(view.status, Gbk("需要模块"));
    EXPECT_EQ(failures, 1);

    // Refused alone, while something plays: the stop's own texts come first.
    engine.Start();
    sources = {{1, "http://h/a.html", "源1"}};
    refused = {sources[0].address};
    controller.ResetSourceNumber();
    controller.SwitchSource(1);
    EXPECT_EQ(engine.GetState(), StateValue(EngineState::Stopped));
    EXPECT_EQ(view.status, Gbk("需要模块"));
    EXPECT_EQ(failures, 2);
}

TEST_F(PlaybackTest, RetryOfAP2pChannelPreparesItAgain) {
    sources = {{1, "tvbus://one", "源1"}, {2, "tvbus://two", "源2"}};
    controller.SwitchSource(1);
    lastAddress = sources[0].address;  // as the play request sets it
    engine.Start();
    engine.End();  // the engine died: its local address is gone
    EXPECT_EQ(requests, (Texts{"tvbus://one", "tvbus://one"}));
    EXPECT_FALSE(controller.RetryAllowed());
    engine.Start();
    engine.End();
    EXPECT_EQ(requests, (Texts{"tvbus://one", "tvbus://one", "tvbus://two"}));
}

TEST_F(PlaybackTest, EndOfTheOldStreamWhileARequestIsPendingStartsNoRecovery) {
    sources = {{1, "tvbus://one", "源1"}, {2, "tvbus://two", "源2"}};
    controller.SwitchSource(1);
    engine.Start();
    const int stopsBefore = engineStops;
    view.history.clear();
    pending = true;  // a new channel is being prepared
    engine.End();    // the engines dropped the old channel, so its stream ends
    EXPECT_EQ(requests, Texts{sources[0].address});
    EXPECT_EQ(engine.opened.size(), 1u);
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(engineStops, stopsBefore);  // the new channel's engine is left alone
    EXPECT_TRUE(view.history.empty());
    EXPECT_FALSE(view.stopEnabled);
}

TEST_F(PlaybackTest, MediaWithADurationThatEndsShowsTheWelcomeText) {
    OpenFile(90);
    engine.End();
    EXPECT_EQ(view.status, WelcomeText());
    EXPECT_EQ(engine.opened.size(), 1u);
    EXPECT_FALSE(view.seekBarVisible);
}

TEST_F(PlaybackTest, UserStopShowsStoppingThenWelcomeAndNeverRetries) {
    record.address = "http://127.0.0.1/live/one.m3u8";
    controller.OpenResolved();
    engine.Start();
    view.history.clear();
    controller.Stop();
    EXPECT_TRUE(controller.UserStopped());
    EXPECT_EQ(view.history.front(), Gbk("正在停止播放……"));
    EXPECT_EQ(view.status, WelcomeText());
    EXPECT_EQ(engine.opened.size(), 1u);
    EXPECT_FALSE(view.stopEnabled);
}

TEST_F(PlaybackTest, StopWithNothingLoadedOnlySaysStopped) {
    view.stopEnabled = true;  // left as it is
    controller.Stop();
    EXPECT_EQ(view.status, Gbk("已停止"));
    EXPECT_TRUE(view.stopEnabled);
    EXPECT_TRUE(engine.calls.empty());
}

TEST_F(PlaybackTest, SeekBarOnlyForDurationsUpToFiveHours) {
    // The bar and the media's extras come with the first frame, not while the engine is still
    // starting the picture, and once a media.
    engine.durationMs = 18000 * 1000;
    controller.OpenResolved();
    engine.Enter(EngineState::Preparing);
    controller.OnOpenSucceeded();
    EXPECT_FALSE(view.seekBarVisible);
    EXPECT_EQ(extrasLoaded, 0);
    engine.Enter(EngineState::Playing);
    EXPECT_TRUE(view.seekBarVisible);
    engine.Enter(EngineState::Paused);
    engine.Enter(EngineState::Playing);
    EXPECT_EQ(extrasLoaded, 1);

    OpenFile(18000);
    EXPECT_FALSE(controller.LiveMode());
    EXPECT_TRUE(view.seekBarVisible);
    EXPECT_EQ(timers.Interval(MainTimer::Progress), 1000);
    EXPECT_EQ(timers.Interval(MainTimer::SeekBarHide), 3000);

    OpenFile(18001);
    EXPECT_TRUE(controller.LiveMode());
    EXPECT_FALSE(view.seekBarVisible);
    EXPECT_FALSE(timers.IsRunning(MainTimer::Progress));
}

// The guide's programme follows the channel's name while it plays, and only then.
TEST_F(PlaybackTest, ThePlayingStatusNamesTheProgrammeOnNow) {
    std::string programme = Gbk("新闻联播");
    PlaybackHooks hooks;
    hooks.programmeNow = [&programme] { return programme; };
    controller.SetHooks(hooks);
    record.title = "CCTV";
    engine.durationMs = 0;
    controller.OpenResolved();
    EXPECT_EQ(view.status, Gbk("正在连接资源 > CCTV"));
    engine.Start();
    EXPECT_EQ(view.status, Gbk("正在播放中 > CCTV · 新闻联播"));

    programme = Gbk("天气预报");
    controller.ProgrammeChanged();
    EXPECT_EQ(view.status, Gbk("正在播放中 > CCTV · 天气预报"));
    controller.OnBufferProgress(100);
    EXPECT_EQ(view.status, Gbk("正在播放中 > CCTV · 天气预报"));

    programme.clear();  // the guide knows nothing now
    controller.ProgrammeChanged();
    EXPECT_EQ(view.status, Gbk("正在播放中 > CCTV"));

    programme = Gbk("焦点访谈");
    engine.Enter(EngineState::Paused);
    controller.ProgrammeChanged();
    EXPECT_EQ(view.status, Gbk("播放已暂停 > CCTV"));
}

TEST_F(PlaybackTest, BufferingShowsThePercentUntilFull) {
    record.title = "CCTV";
    controller.OnBufferProgress(37);
    EXPECT_EQ(view.status, Gbk("开始缓冲 37%"));
    controller.OnBufferProgress(100);
    EXPECT_EQ(view.status, Gbk("正在播放中 > CCTV"));
}

TEST_F(PlaybackTest, HoverTipOnlyInsideTheBarsMiddleBand) {
    OpenFile(3600);
    for (int y : {2, 22}) {
        controller.OnSeekBarPointer(372, y, 900);
        EXPECT_FALSE(view.tipVisible) << y;
    }
    for (int y : {3, 21}) {
        view.tipVisible = false;
        controller.OnSeekBarPointer(372, y, 900);
        EXPECT_TRUE(view.tipVisible) << y;
        EXPECT_FALSE(timers.IsRunning(MainTimer::SeekBarHide));
    }
    EXPECT_EQ(view.tipText, "00:30:00");
    EXPECT_EQ(view.tipX, 860);
    EXPECT_EQ(view.tipY, 575);

    controller.OnSeekBarPointer(372, 1, 900);  // off the band: tip goes, the bar may hide again
    EXPECT_FALSE(view.tipVisible);
    EXPECT_TRUE(timers.IsRunning(MainTimer::SeekBarHide));
    timers.Fire(MainTimer::SeekBarHide);
    EXPECT_FALSE(view.seekBarVisible);
    EXPECT_FALSE(timers.IsRunning(MainTimer::Progress));
}

TEST_F(PlaybackTest, ProgressAndClickToSeek) {
    OpenFile(100);
    engine.positionMs = 50900;
    timers.Fire(MainTimer::Progress);
    EXPECT_EQ(view.playedWidth, 372);
    EXPECT_EQ(view.clock, "00:00:50/00:01:40");

    controller.OnSeekBarPressed(186);
    EXPECT_EQ(engine.calls.back(), "SetPosition 25000");
    EXPECT_EQ(view.playedWidth, 186);

    engine.positionMs = 0;
    timers.Fire(MainTimer::Progress);
    EXPECT_EQ(view.playedWidth, 0);
}

TEST_F(PlaybackTest, PointerNearTheVideosBottomEdgeRevealsTheBar) {
    OpenFile(100);
    controller.HideSeekBar();
    controller.RevealNearBottom(587);  // 97 %
    EXPECT_FALSE(view.seekBarVisible);
    view.volumeVisible = true;
    controller.RevealNearBottom(600);
    EXPECT_FALSE(view.seekBarVisible);
    view.volumeVisible = false;
    controller.RevealNearBottom(600);
    EXPECT_TRUE(view.seekBarVisible);
}

TEST_F(PlaybackTest, PlayButtonPausesReplaysOrAsksForAFile) {
    controller.PlayButton();
    EXPECT_EQ(openFileCommands, 1);

    lastAddress = "http://127.0.0.1/live/one.m3u8";
    controller.PlayButton();
    EXPECT_EQ(requests, Texts{lastAddress});

    engine.Start();
    controller.PlayButton();
    EXPECT_EQ(engine.calls.back(), "Pause");
}

}  // namespace
}  // namespace norla
