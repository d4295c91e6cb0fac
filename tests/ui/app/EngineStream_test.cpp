// The player's engine and playback status together on a real stream served over loopback HTTP.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "player/core/Text.h"
#include "player/platform/qt/MpvEngine.h"
#include "player/platform/qt/QtText.h"
#include "player/playback/PlayRequests.h"
#include "player/playback/PlaybackController.h"
#include "player/ui/window/MainWindow.h"
#include "player/ui/window/MainWindowView.h"
#include "tests/support/Fakes.h"
#include "tests/support/FixtureServer.h"
#include "tests/support/PlaybackFakes.h"
#include "tests/support/TempDir.h"

using namespace Qt::StringLiterals;

namespace norla {
namespace {

namespace fs = std::filesystem;

// An HLS stream of `seconds` seconds in one-second segments, served from `folder`.
void ServeHls(test::FixtureServer& server, const test::TempDir& folder, int seconds) {
    const QString playlist = QString::fromStdString((folder / "stream.m3u8").string());
    ASSERT_EQ(QProcess::execute(u"ffmpeg"_s, {u"-loglevel"_s,
                                              u"error"_s,
                                              u"-y"_s,
                                              u"-f"_s,
                                              u"lavfi"_s,
                                              u"-i"_s,
                                              u"testsrc=size=320x240:rate=25"_s,
                                              u"-t"_s,
                                              QString::number(seconds),
                                              u"-c:v"_s,
                                              u"libx264"_s,
                                              u"-g"_s,
                                              u"25"_s,
                                              u"-pix_fmt"_s,
                                              u"yuv420p"_s,
                                              u"-f"_s,
                                              u"hls"_s,
                                              u"-hls_time"_s,
                                              u"1"_s,
                                              u"-hls_playlist_type"_s,
                                              u"vod"_s,
                                              playlist}),
              0);
    const fs::path root = folder.Path();
    server.On("GET", "/hls/(.+)",
              [root](const httplib::Request& request, httplib::Response& response) {
                  const fs::path file = root / fs::path(request.matches[1].str()).filename();
                  if (!fs::exists(file)) {
                      response.status = 404;
                      return;
                  }
                  response.set_content(test::ReadFile(file), file.extension() == ".m3u8"
                                                                 ? "application/vnd.apple.mpegurl"
                                                                 : "video/mp2t");
              });
}

// The main window, the real engine and the playback controller that takes its events, wired as
// the player wires them. No picture is looked at, so no video output: one less X client to tear
// down.
class EngineStreamTest : public testing::Test {
  protected:
    EngineStreamTest() { window.show(); }
    ~EngineStreamTest() override { engine.Destroy(); }

    bool CreateEngine() {
        QWidget* area = window.PlayerArea();
        return engine.CreateInPlayerArea(static_cast<NativeWindow>(area->winId()), area->width(),
                                         area->height(), &listener, "");
    }

    MainWindow window;
    MainWindowView view{window};
    MainTimerPort timers{window.Timers()};
    MpvEngine mpv{MpvEngine::Options{{"ao", "null"}, {"vo", "null"}}};
    PlayerEngine engine{&mpv};
    PlayRecord record;
    std::string lastAddress;
    PlaybackController controller{engine, view, timers, record, lastAddress};
    PlaybackController* pointer = &controller;
    test::ControllerListener listener{pointer};
};

TEST_F(EngineStreamTest, StreamPlaysWithTheDefaultAgentAndEndsAtTheWelcomeText) {
    test::TempDir folder;
    test::FixtureServer server;
    ServeHls(server, folder, 3);

    ASSERT_TRUE(CreateEngine());

    record.address = server.Url("/hls/stream.m3u8");
    controller.OpenResolved();
    EXPECT_EQ(record.title, "stream.m3u8");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return engine.GetState() == StateValue(EngineState::Playing); }, 20000));
    EXPECT_EQ(view.StatusText(), Gbk("正在播放中 > stream.m3u8"));
    EXPECT_TRUE(window.StopButton()->isEnabled());
    EXPECT_TRUE(window.PauseButton()->isVisibleTo(&window));
    EXPECT_EQ(controller.DurationSeconds(), 3);
    EXPECT_FALSE(controller.LiveMode());
    EXPECT_EQ(server.Requests().front().Header("User-Agent"), kDefaultUserAgent);

    // A stream with a duration that ends by itself is not retried.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.StatusText() == WelcomeText(); }, 20000));
    const auto playlistRequests = [&server] {
        const std::vector<test::RecordedRequest> requests = server.Requests();
        return std::count_if(requests.begin(), requests.end(), [](const auto& request) {
            return request.path == "/hls/stream.m3u8";
        });
    };
    const auto before = playlistRequests();
    QTest::qWait(500);
    EXPECT_EQ(playlistRequests(), before);
    EXPECT_FALSE(window.StopButton()->isEnabled());
}

// Addresses the engine may not open (here after a service named them) fail like dead sources:
// the chain goes on, and its end is the failure text. Unrefused, the first would play a test
// picture.
TEST_F(EngineStreamTest, EngineProtocolsFailLikeDeadSourcesToTheEndOfTheChain) {
    ASSERT_TRUE(CreateEngine());

    const std::vector<SourceEntry> sources = {{1, "av://lavfi:testsrc", "1"},
                                              {2, "edl://av://lavfi:testsrc", "2"}};
    controller.SetSources([&]() -> const std::vector<SourceEntry>& { return sources; });
    std::vector<std::string> played;
    bool failed = false;
    PlaybackHooks hooks;
    hooks.playSource = [&](const std::string& address) {
        played.push_back(address);
        record.address = address;
        controller.OpenResolved();
    };
    hooks.markPlayFailed = [&] { failed = true; };
    controller.SetHooks(std::move(hooks));

    controller.SwitchSource(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return failed; }, 10000)) << view.StatusText();
    EXPECT_EQ(view.StatusText(), Gbk("播放失败,没有可用的源"));
    EXPECT_EQ(played, (std::vector<std::string>{sources[0].address, sources[1].address}));
    EXPECT_EQ(engine.GetState(), StateValue(EngineState::Stopped));
}

// The player's engine, playback status and play requests over loopback, wired as the player
// wires them, with a channel of two sources.
class FailoverTest : public EngineStreamTest {
  protected:
    void SetUp() override {
        ServeHls(server, folder, 20);
        PlayRequestPorts ports{controller, dialogs, {}, {}, {}, {}, {}, {}};
        ports.stop = [this] { controller.Stop(); };
        ports.open = [this] { controller.OpenResolved(); };
        requests = std::make_unique<PlayRequests>(record, lastAddress, std::move(ports));
        PlaybackHooks hooks;
        hooks.playSource = [this](const std::string& address) { requests->PlaySource(address); };
        hooks.requestPending = [this] { return requests->Pending(); };
        hooks.beginRequest = [this] { requests->Begin(); };
        hooks.markPlayFailed = [this] { ++failures; };
        controller.SetHooks(std::move(hooks));
        controller.SetSources([this]() -> const std::vector<SourceEntry>& { return sources; });
        ASSERT_TRUE(CreateEngine());
    }
    // The engine goes while the play requests its events reach still exist.
    void TearDown() override { engine.Destroy(); }

    // Milliseconds from the click on the channel to the backup's first frame; -1 when it
    // never plays within `limitMs`.
    qint64 ClickUntilBackupPlays(const std::string& first, int limitMs) {
        sources = {{1, first, "源1"}, {2, backup, "源2"}};
        controller.ResetSourceNumber();
        QElapsedTimer clock;
        clock.start();
        controller.SwitchSource(1);
        const bool played = QTest::qWaitFor(
            [&] {
                return record.address == backup &&
                       engine.GetState() == StateValue(EngineState::Playing);
            },
            limitMs);
        return played ? clock.elapsed() : -1;
    }

    test::TempDir folder;
    test::FixtureServer server;
    const std::string backup = server.Url("/hls/stream.m3u8");
    test::FakeDialogs dialogs;
    std::unique_ptr<PlayRequests> requests;
    std::vector<SourceEntry> sources;
    int failures = 0;
};

TEST_F(FailoverTest, DeadFirstSourceFailsAtOnceAndTheBackupPlays) {
    server.Reply("/gone.m3u8", "", "text/plain", 404);
    server.Reply("/broken.m3u8", "", "text/plain", 500);
    server.Reply("/page.m3u8", "<html><body>moved</body></html>", "text/html");
    const std::pair<const char*, std::string> cases[] = {
        {"refused", "http://127.0.0.1:9/live.m3u8"},
        {"404", server.Url("/gone.m3u8")},
        {"500", server.Url("/broken.m3u8")},
        {"not media", server.Url("/page.m3u8")},
    };
    for (const auto& [name, address] : cases) {
        const qint64 ms = ClickUntilBackupPlays(address, 20000);
        ASSERT_GE(ms, 0) << name;
        // Far below the network time-out: nothing waited for one.
        EXPECT_LT(ms, 5000) << name;
        std::printf("failover %s: %lld ms\n", name, static_cast<long long>(ms));
    }
    EXPECT_EQ(failures, 0);
}

// A host that guards its links answers 403 until the referer is its own address: the one retry
// of the fast failure names it, and the channel's first source plays after all.
TEST_F(FailoverTest, GuardedHostPlaysOnTheRetryThatNamesItsOwnAddress) {
    const std::string guarded = server.Url("/guarded/stream.m3u8");
    const fs::path root = folder.Path();
    server.On(
        "GET", "/guarded/(.+)",
        [root, guarded](const httplib::Request& request, httplib::Response& response) {
            const fs::path file = root / fs::path(request.matches[1].str()).filename();
            const bool playlist = file.extension() == ".m3u8";
            if (!fs::exists(file) || (playlist && request.get_header_value("Referer") != guarded)) {
                response.status = 403;
                return;
            }
            response.set_content(test::ReadFile(file),
                                 playlist ? "application/vnd.apple.mpegurl" : "video/mp2t");
        });
    sources = {{1, guarded, "源1"}, {2, backup, "源2"}};
    controller.SwitchSource(1);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return record.address == guarded &&
                   engine.GetState() == StateValue(EngineState::Playing);
        },
        20000))
        << view.StatusText();

    std::vector<std::string> referers;
    for (const test::RecordedRequest& request : server.Requests()) {
        EXPECT_NE(request.path, "/hls/stream.m3u8");  // the backup was never needed
        if (request.path == "/guarded/stream.m3u8")
            referers.push_back(request.Header("Referer"));
    }
    // One try without a referer; the engine may read the playlist more than once on the retry.
    ASSERT_GE(referers.size(), 2u);
    EXPECT_EQ(referers.front(), "");
    EXPECT_EQ(std::count(referers.begin(), referers.end(), guarded),
              static_cast<std::ptrdiff_t>(referers.size() - 1));
    EXPECT_EQ(failures, 0);
}

TEST_F(FailoverTest, SilentSourceEndsWithinTheNetworkTimeOutAndTheChainGoesOn) {
    test::SilentListener silent;
    const qint64 ms = ClickUntilBackupPlays(silent.Url("/live.m3u8"), 30000);
    ASSERT_GE(ms, 0);
    EXPECT_LT(ms, 14000);  // one time-out of 10 s, not one per attempt
}

}  // namespace
}  // namespace norla
