// Live streams that drop, over the real engine: reopened on the same source when their server
// comes back within the reconnect round, the next source when it never does.
#include <gtest/gtest.h>

#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "player/core/Text.h"
#include "tests/support/EngineHarness.h"
#include "tests/ui/app/EngineStreamFixture.h"
#include "tools/demo-service/LivePlaylist.h"

namespace norla {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Length of the clip; ServeLiveTs spreads the file's bytes evenly over this many seconds, and the
// HLS window is built with it too.
constexpr int kClipSeconds = 20;
// A live encoder's server sends what is due by now and this much more.
constexpr int64_t kSentAheadMs = 1000;
// At most this much is written per provider call, so the cut check runs between chunks.
constexpr size_t kChunkBytes = 16 * 1024;

// When a loopback server fails, counted from its first request: from `failAfterMs` on, for
// `downMs` (for ever when negative). Its connections are cut then; requests get 503.
class Outage {
  public:
    // For example, (5000, 3000) is down from 5 s to 8 s after the first request, and (2000, -1) is
    // down from 2 s for ever.
    Outage(int64_t failAfterMs, int64_t downMs) : failAfterMs_(failAfterMs), downMs_(downMs) {}

    // Milliseconds since the first request; the first call is that request.
    int64_t Now() {
        // Server handlers may run on several threads, so fixing the zero and reading it are done
        // under the mutex.
        const std::lock_guard lock(mutex_);
        const auto now = std::chrono::steady_clock::now();
        if (!first_)
            first_ = now;
        return std::chrono::duration_cast<std::chrono::milliseconds>(now - *first_).count();
    }
    // With (5000, 3000), 7999 is down and 8000 is up again; a negative downMs never reaches EndMs.
    bool Down(int64_t at) const { return at >= failAfterMs_ && (downMs_ < 0 || at < EndMs()); }
    // A connection opened before the outage is cut when it begins.
    bool Cut(int64_t openedAt, int64_t at) const {
        // Only connections opened before failAfterMs are cut. Ones opened during the outage got
        // 503, and ones opened after it are never cut: opened at 1000 and asked at 5000 is cut.
        return openedAt < failAfterMs_ && at >= failAfterMs_;
    }
    int64_t FailAfterMs() const { return failAfterMs_; }
    // Meaningful only for a finite outage.
    int64_t EndMs() const { return failAfterMs_ + downMs_; }

  private:
    const int64_t failAfterMs_;
    const int64_t downMs_;
    std::mutex mutex_;
    // Unset until the first request, so the schedule starts when the stream is first asked for,
    // not when the Outage is built.
    std::optional<std::chrono::steady_clock::time_point> first_;
};

// A live MPEG-TS channel at `path`: each connection starts at the clip's beginning and gets
// what the encoder would have sent by then.
void ServeLiveTs(test::FixtureServer& server, const std::string& path, const fs::path& clip,
                 const std::shared_ptr<Outage>& outage) {
    // The file is read once per route and shared by every connection's provider.
    const auto bytes = std::make_shared<const std::string>(test::ReadFile(clip));
    // A 2,000,000-byte file over 20 s gives 100 bytes per millisecond.
    const double bytesPerMs = static_cast<double>(bytes->size()) / (kClipSeconds * 1000.0);
    server.On("GET", path,
              [bytes, bytesPerMs, outage](const httplib::Request&, httplib::Response& response) {
                  // The open time is kept per connection and compared by Cut on every later chunk.
                  const int64_t opened = outage->Now();
                  if (outage->Down(opened)) {
                      response.status = 503;
                      return;
                  }
                  // httplib calls the provider repeatedly with the offset sent so far; returning
                  // false ends the connection.
                  response.set_content_provider(
                      "video/mp2t", [=](size_t offset, httplib::DataSink& sink) {
                          const int64_t now = outage->Now();
                          if (outage->Cut(opened, now))
                              return false;
                          // Opened at 1000 and now at 3000 gives (2000 + 1000) × 100 = 300,000
                          // bytes due at 100 bytes per millisecond, never more than the file.
                          const auto due = std::min(
                              bytes->size(),
                              static_cast<size_t>(static_cast<double>(now - opened + kSentAheadMs) *
                                                  bytesPerMs));
                          // Once the whole file is sent, the response ends normally.
                          if (offset >= bytes->size()) {
                              sink.done();
                              return true;
                          }
                          // Ahead of schedule: sleeping and returning true makes httplib call
                          // again, which paces the bytes like a live encoder.
                          if (offset >= due) {
                              std::this_thread::sleep_for(20ms);
                              return true;
                          }
                          // A failed write makes this return false, which ends the connection.
                          return sink.write(bytes->data() + offset,
                                            std::min(due - offset, kChunkBytes));
                      });
              });
}

// A live HLS channel at `prefix` + "live.m3u8": a playlist that slides one segment a second
// over the one-second segments in `segments`, answering 503 during the outage.
void ServeLiveHls(test::FixtureServer& server, const std::string& prefix, const fs::path& segments,
                  const std::shared_ptr<Outage>& outage) {
    server.On("GET", prefix + "live.m3u8",
              [outage](const httplib::Request&, httplib::Response& response) {
                  const int64_t now = outage->Now();
                  if (outage->Down(now)) {
                      response.status = 503;
                      return;
                  }
                  // A fresh playlist for each request, built from whole seconds since the first
                  // request: 4500 ms gives 4.
                  const demo::LiveWindow window{kClipSeconds, 1, 4};
                  response.set_content(demo::LivePlaylist(window, now / 1000, ""),
                                       "application/vnd.apple.mpegurl");
              });
    // Segments ignore the outage, so only playlist requests fail during it.
    server.On("GET", prefix + "(seg[0-9]+\\.ts)",
              [segments](const httplib::Request& request, httplib::Response& response) {
                  // matches[1] is the captured file name, such as "seg003.ts", looked up in the
                  // segments folder.
                  response.set_content(test::ReadFile(segments / request.matches[1].str()),
                                       "video/mp2t");
              });
}

class ReconnectTest : public FailoverTest {
  protected:
    static void SetUpTestSuite() {
        // At 25 frames a second, -g 25 puts a keyframe every second, so each one-second HLS
        // segment starts on one.
        media = std::make_unique<test::TempDir>();
        const std::string picture =
            "-f lavfi -i testsrc=size=320x240:rate=25:duration=" + std::to_string(kClipSeconds) +
            " -c:v libx264 -preset ultrafast -g 25 -pix_fmt yuv420p ";
        ASSERT_TRUE(test::Ffmpeg(picture + "-f mpegts", *media / "clip.ts"));
        // Gives the segNNN.ts files that ServeLiveHls serves by name; segments.m3u8 itself is
        // never served.
        ASSERT_TRUE(test::Ffmpeg(picture +
                                     "-f hls -hls_time 1 -hls_playlist_type vod "
                                     "-hls_segment_filename '" +
                                     (*media / "seg%03d.ts").string() + "'",
                                 *media / "segments.m3u8"));
    }
    static void TearDownTestSuite() { media.reset(); }

    bool PlayingOn(const std::string& address) const {
        // Both the recorded address and the engine's state must match; the address alone could be
        // set while still opening.
        return record.address == address && engine.GetState() == StateValue(EngineState::Playing);
    }
    size_t BackupRequests() const {
        // Counts the recorded requests for "/hls/stream.m3u8"; the first test requires none.
        const std::vector<test::RecordedRequest> all = server.Requests();
        return static_cast<size_t>(std::count_if(all.begin(), all.end(), [](const auto& request) {
            return request.path == "/hls/stream.m3u8";
        }));
    }

    static std::unique_ptr<test::TempDir> media;
};

std::unique_ptr<test::TempDir> ReconnectTest::media;

TEST_F(ReconnectTest, DroppedLiveStreamsComeBackOnTheSameSource) {
    struct Case {
        const char* name;
        std::string address;
        std::shared_ptr<Outage> outage;
        bool mustReconnect;  // the engine cannot bridge a closed connection by itself
    };
    // TS: cut at 5 s and answering 503 until 8 s. HLS: playlist answering 503 from 4 s to 8 s.
    const Case cases[] = {
        {"TS cut after 5 s, back 3 s later", server.Url("/live.ts"),
         std::make_shared<Outage>(5000, 3000), true},
        {"HLS playlist answering 503 for 4 s", server.Url("/live/live.m3u8"),
         std::make_shared<Outage>(4000, 4000), false},
    };
    // Both routes are registered before the loop; each Outage counts from its own route's first
    // request, so the HLS schedule starts only when its case opens it.
    ServeLiveTs(server, "/live.ts", *media / "clip.ts", cases[0].outage);
    ServeLiveHls(server, "/live/", media->Path(), cases[1].outage);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view.statuses.clear();
        sources = {{1, c.address, "源1"}, {2, backup, "源2"}};
        controller.ResetSourceNumber();
        controller.SwitchSource(1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return PlayingOn(c.address); }, 20000))
            << view.StatusText();

        // Past the outage the channel plays again from its server, and goes on playing.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // At least one second past the outage's end, playing on the same address, and no
                // longer reconnecting.
                return c.outage->Now() > c.outage->EndMs() + 1000 && PlayingOn(c.address) &&
                       !controller.Reconnecting();
            },
            30000))
            << view.StatusText();
        // One more second shows that playback keeps going, not just that it came back for a
        // moment.
        QTest::qWait(1000);
        EXPECT_TRUE(PlayingOn(c.address)) << view.StatusText();
        // The status text of the first reconnect attempt.
        const bool reconnected = view.Showed(Gbk("正在重新连接……（第 1 次）"));
        std::printf("%s: %s\n", c.name, reconnected ? "reconnected" : "played through");
        // The HLS case passes either way; the TS case must have reconnected.
        EXPECT_TRUE(reconnected || !c.mustReconnect);
        // Neither the message about moving to the next source nor the one about retrying the
        // current source may appear.
        EXPECT_FALSE(view.Showed(Gbk("准备跳转到下一个源")));
        EXPECT_FALSE(view.Showed(Gbk("正在重试当前播放源……")));
        EXPECT_EQ(BackupRequests(), 0u);
        controller.Stop();
    }
    EXPECT_EQ(failures, 0);
}

TEST_F(ReconnectTest, StreamThatNeverComesBackMovesToTheNextSourceWithinThirtyFiveSeconds) {
    // Down from 2 s after the first request and never back.
    const auto outage = std::make_shared<Outage>(2000, -1);
    ServeLiveTs(server, "/gone.ts", *media / "clip.ts", outage);
    const std::string gone = server.Url("/gone.ts");
    sources = {{1, gone, "源1"}, {2, backup, "源2"}};
    controller.SwitchSource(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return PlayingOn(gone); }, 20000)) << view.StatusText();

    // The 45 s wait leaves room above 35 s, so a slow move reports its measured time below instead
    // of timing out here.
    ASSERT_TRUE(QTest::qWaitFor([&] { return PlayingOn(backup); }, 45000)) << view.StatusText();
    // Time from the cut to the first check that sees the backup playing.
    const int64_t afterCutMs = outage->Now() - outage->FailAfterMs();
    std::printf("from the cut to the backup's first frame: %lld ms\n",
                static_cast<long long>(afterCutMs));
    EXPECT_LT(afterCutMs, 35000);
    // Reconnecting is tried first, then the move to the next source is announced, while the retry
    // of the current source never shows.
    EXPECT_TRUE(view.Showed(Gbk("正在重新连接……（第 1 次）")));
    EXPECT_TRUE(view.Showed(Gbk("准备跳转到下一个源")));
    EXPECT_FALSE(view.Showed(Gbk("正在重试当前播放源……")));
    EXPECT_EQ(failures, 0);
}

}  // namespace
}  // namespace norla
