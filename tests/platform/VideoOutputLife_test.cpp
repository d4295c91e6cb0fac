// The player outlives mpv's x11 video output. Every engine that goes away closes the output, and
// mpv then puts back Xlib's default error handler, which would end the process at the next X
// error (a BadGC while the output closes, now and then). Many opens, closes and zaps across
// several engine lives, then an X error of our own: the process goes on.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "player/platform/qt/XErrors.h"
#include "tests/platform/XErrorProbe.h"
#include "tests/support/EngineHarness.h"

namespace norla::test {
namespace {

constexpr int32_t kStopped = StateValue(EngineState::Stopped);
constexpr int32_t kPlaying = StateValue(EngineState::Playing);

TEST(VideoOutputLife, TwoHundredOpensClosesAndZapsLeaveThePlayerAliveAndDrawing) {
    ASSERT_TRUE(KeepXErrorsNonFatal());
    TempDir media;
    const std::string signal = " -c:v libx264 -preset ultrafast -pix_fmt yuv420p";
    ASSERT_TRUE(
        Ffmpeg("-f lavfi -i testsrc=size=160x120:rate=25:duration=3" + signal, media / "a.mp4"));
    ASSERT_TRUE(
        Ffmpeg("-f lavfi -i testsrc=size=192x108:rate=25:duration=3" + signal, media / "b.mp4"));
    const std::string first = (media / "a.mp4").string();
    const std::string second = (media / "b.mp4").string();

    QWidget area;
    area.setGeometry(40, 40, 320, 240);
    area.show();
    constexpr int kLives = 4;
    constexpr int kRoundsPerLife = 17;  // three operations each: 4 x 17 x 3 = 204
    int operations = 0;
    for (int life = 0; life < kLives; ++life) {
        RecordingListener listener;
        auto engine = std::make_unique<MpvEngine>(MpvEngine::Options{{"ao", "null"}});
        ASSERT_TRUE(engine->Create(area.winId(), 0, 0, 320, 240, &listener));
        const auto playing = [&] {
            return QTest::qWaitFor([&] { return engine->GetState() == kPlaying; }, 15000);
        };
        for (int round = 0; round < kRoundsPerLife; ++round) {
            ASSERT_EQ(engine->OpenA(first), 0);
            ASSERT_TRUE(playing()) << "life " << life << " round " << round;
            // A zap: the player closes and opens at once.
            engine->Close();
            ASSERT_EQ(engine->OpenA(second), 0);
            ASSERT_TRUE(playing()) << "life " << life << " round " << round;
            engine->Close();
            EXPECT_EQ(engine->GetState(), kStopped);
            operations += 3;
        }
        // Leaves mpv's queued stop to run, then closes the output with the engine.
        QTest::qWait(50);
        engine.reset();
    }
    EXPECT_GE(operations, 200);
    ASSERT_TRUE(RaiseAnXError());
    SUCCEED() << "alive after " << operations << " operations and an X error";
}

}  // namespace
}  // namespace norla::test
