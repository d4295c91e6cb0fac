// The player's engine and playback status together on a real stream served over loopback HTTP.
#include <gtest/gtest.h>

#include <QTest>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "player/core/Text.h"
#include "tests/ui/app/EngineStreamFixture.h"

using namespace Qt::StringLiterals;

namespace norla {
namespace {

namespace fs = std::filesystem;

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
