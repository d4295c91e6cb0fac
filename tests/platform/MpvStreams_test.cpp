// Network streams from a loopback server: request settings, broken live streams, stalls.
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "player/platform/qt/MpvEngine.h"
#include "tests/support/EngineHarness.h"
#include "tests/support/FixtureServer.h"

namespace norla::test {
namespace {

constexpr int32_t kStopped = StateValue(EngineState::Stopped);
constexpr int32_t kOpening = StateValue(EngineState::Opening);
constexpr int32_t kPlaying = StateValue(EngineState::Playing);

class Streams : public EngineTest {
  protected:
    static void SetUpTestSuite() {
        media = new TempDir();
        ASSERT_TRUE(Ffmpeg(TestSignal(4) + " -f mpegts", *media / "clip.ts"));
        // A live playlist: no end mark, so the player keeps asking for more.
        ASSERT_TRUE(Ffmpeg(TestSignal(6) + " -g 25 -f hls -hls_time 1 -hls_list_size 0" +
                               " -hls_flags omit_endlist",
                           *media / "live.m3u8"));
    }
    static void TearDownTestSuite() {
        delete media;
        media = nullptr;
    }
    static std::string Bytes(const std::string& name) { return ReadFile(*media / name); }
    // Every file of the media folder, by name.
    static void ServeMedia(FixtureServer& fixture) {
        fixture.On("GET", "/([a-z0-9]+\\.(m3u8|ts))",
                   [](const httplib::Request& request, httplib::Response& response) {
                       response.set_content(Bytes(request.matches[1].str()),
                                            "application/octet-stream");
                   });
    }

    static TempDir* media;
};

TempDir* Streams::media = nullptr;

TEST_F(Streams, OpeningSettingsReachTheRequestAndSecretsStayOutOfTheLog) {
    TempDir logFolder;
    const std::string logPath = (logFolder / "norla.log").string();
    setenv("NORLA_LOG", logPath.c_str(), 1);
    FixtureServer fixture;
    const std::string clip = Bytes("clip.ts");
    fixture.Reply("/clip.ts", clip, "video/mp2t");

    engine->SetConfigA(int32_t(EngineConfig::UserAgent), "NorlaTest/1.0");
    engine->SetConfigA(int32_t(EngineConfig::Referer), "http://127.0.0.1/page.html");
    // A comma stays inside the one header; a line break cannot start another header.
    engine->SetConfigA(int32_t(EngineConfig::Cookie), "sid=abc, theme=dark\r\nX-Evil: 1");
    engine->SetConfigA(int32_t(EngineConfig::ExtraHeader), "X-Token=t1");
    ASSERT_EQ(engine->OpenA(fixture.Url("/clip.ts")), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fixture.RequestCount() == 0; }, 10000));
    const RecordedRequest first = fixture.Requests().front();
    EXPECT_EQ(first.Header("User-Agent"), "NorlaTest/1.0");
    EXPECT_EQ(first.Header("Referer"), "http://127.0.0.1/page.html");
    EXPECT_EQ(first.Header("Cookie"), "sid=abc, theme=darkX-Evil: 1");
    EXPECT_FALSE(first.HasHeader("X-Evil"));
    EXPECT_EQ(first.Header("X-Token"), "t1");

    // A retry of the same open, without a Close, keeps them; after a Close neither goes to the
    // next source, though nobody set them anew.
    ASSERT_EQ(engine->OpenA(fixture.Url("/clip.ts")), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fixture.RequestCount() >= 2; }, 10000));
    EXPECT_EQ(fixture.LastRequest().Header("X-Token"), "t1");
    EXPECT_TRUE(fixture.LastRequest().HasHeader("Cookie"));
    engine->Close();
    EXPECT_EQ(engine->GetConfigA(int32_t(EngineConfig::Cookie)), "");
    ASSERT_EQ(engine->OpenA(fixture.Url("/clip.ts")), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fixture.RequestCount() >= 3; }, 10000));
    const RecordedRequest next = fixture.LastRequest();
    EXPECT_FALSE(next.HasHeader("Cookie"));
    EXPECT_FALSE(next.HasHeader("X-Token"));
    engine->Close();

    // A header whose name is no HTTP token is left out rather than sent malformed.
    engine->SetConfigA(int32_t(EngineConfig::ExtraHeader), "Bad Name: x=1");
    ASSERT_EQ(engine->OpenA(fixture.Url("/clip.ts")), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fixture.RequestCount() >= 4; }, 10000));
    for (const std::string& name : fixture.LastRequest().HeaderNames())
        EXPECT_EQ(name.find("Bad"), std::string::npos) << name;
    EXPECT_EQ(fixture.LastRequest().Header("User-Agent"), "NorlaTest/1.0");
    engine->Close();
    unsetenv("NORLA_LOG");

    const std::string log = ReadFile(logPath);
    EXPECT_NE(log.find("engine: SetConfig 1105 ***\n"), std::string::npos) << log;
    EXPECT_NE(log.find("engine: SetConfig 1112 X-Token=***\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("sid=abc"), std::string::npos) << log;
    EXPECT_EQ(log.find("t1"), std::string::npos) << log;
}

// ffmpeg follows redirects on its own and would take the service's cookie and header along: a
// source that carries them follows none, so another host never sees them. A source without them
// still follows its redirect and plays.
TEST_F(Streams, ASourceWithTheServicesCookieFollowsNoRedirect) {
    FixtureServer first;
    FixtureServer second;
    ServeMedia(second);
    first.On("GET", "/(.*)",
             [&second](const httplib::Request& request, httplib::Response& response) {
                 response.set_redirect(second.Url("/" + request.matches[1].str()));
             });
    for (const char* name : {"/clip.ts", "/live.m3u8"}) {
        SCOPED_TRACE(name);
        listener.states.clear();
        engine->SetConfigA(int32_t(EngineConfig::Cookie), "sid=abc");
        engine->SetConfigA(int32_t(EngineConfig::ExtraHeader), "X-Token=t1");
        ASSERT_EQ(engine->OpenA(first.Url(name)), 0);
        ASSERT_TRUE(WaitForState(kStopped, 15000));  // like a dead source
        EXPECT_EQ(listener.opened, 0);
        engine->Close();
    }
    EXPECT_GE(first.RequestCount(), 2u);
    for (const RecordedRequest& request : second.Requests()) {
        EXPECT_FALSE(request.HasHeader("Cookie")) << request.path;
        EXPECT_FALSE(request.HasHeader("X-Token")) << request.path;
    }

    listener.states.clear();
    ASSERT_EQ(engine->OpenA(first.Url("/clip.ts")), 0);
    ASSERT_TRUE(WaitForState(kPlaying, 15000));
    EXPECT_GE(second.RequestCount(), 1u);
    engine->Close();
}

TEST_F(Streams, AMissingStreamEndsWithoutOpening) {
    FixtureServer fixture;
    ASSERT_EQ(engine->OpenA(fixture.Url("/missing.ts")), 0);
    ASSERT_TRUE(WaitForState(kStopped, 15000));
    EXPECT_EQ(listener.states, (std::vector<int32_t>{kOpening, kStopped}));
    EXPECT_EQ(listener.opened, 0);
}

TEST_F(Streams, ALiveStreamWhoseServerGoesAwayEnds) {
    auto fixture = std::make_unique<FixtureServer>();
    ServeMedia(*fixture);
    ASSERT_EQ(engine->OpenA(fixture->Url("/live.m3u8")), 0);
    ASSERT_TRUE(WaitForState(kPlaying, 15000));
    EXPECT_EQ(engine->GetDuration(), 0);  // live: no usable duration
    fixture.reset();
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(WaitForState(kStopped, 20000));
    EXPECT_LT(timer.elapsed(), 15000);
}

TEST_F(Streams, ALivePlaylistThatStopsGrowingEnds) {
    FixtureServer fixture;
    ServeMedia(fixture);
    ASSERT_EQ(engine->OpenA(fixture.Url("/live.m3u8")), 0);
    ASSERT_TRUE(WaitForState(kPlaying, 15000));
    // Three seconds of pieces are played, then only the same playlist comes back.
    ASSERT_TRUE(WaitForState(kStopped, 15000));
}

// A server that stops sending on an open connection: the read gives up after its share of the
// network time-out and ffmpeg connects again by itself; the server silent there too, it waits
// for that connection and its one try again, and reads the old connection once more. Then the
// stream ends and the player's own recovery can begin.
TEST_F(Streams, AServerThatStopsSendingWithoutClosingEndsTheStream) {
    FixtureServer fixture;
    const std::string clip = Bytes("clip.ts");
    std::atomic<bool> release{false};
    std::atomic<int> connections{0};
    const auto silence = [&release] {
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    };
    fixture.On("GET", "/stall.ts", [&](const httplib::Request&, httplib::Response& response) {
        if (++connections > 1) {
            silence();
            return;
        }
        response.set_chunked_content_provider(
            "video/mp2t", [&](size_t offset, httplib::DataSink& sink) {
                if (offset == 0)
                    return sink.write(clip.data(), clip.size() / 2);
                // Half of the stream, then silence on the open connection.
                silence();
                return false;
            });
    });
    QElapsedTimer timer;
    timer.start();
    ASSERT_EQ(engine->OpenA(fixture.Url("/stall.ts")), 0);
    const bool ended = WaitForState(kStopped, 35000);
    const qint64 elapsed = timer.elapsed();
    release = true;
    ASSERT_TRUE(ended);
    EXPECT_TRUE(listener.Reached(kPlaying));
    // The starved player reports buffering below 100 %, and 100 % once it goes on.
    ASSERT_FALSE(listener.buffering.empty());
    EXPECT_LT(listener.buffering.front(), 100);
    EXPECT_EQ(listener.buffering.back(), 100);
    // Four waits of five seconds.
    EXPECT_EQ(connections, 3);
    EXPECT_GT(elapsed, 19000);
    EXPECT_LT(elapsed, 26000);
}

}  // namespace
}  // namespace norla::test
