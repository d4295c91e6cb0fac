// The wrapper over the real engine: what an open and the retry put on the wire.
#include <gtest/gtest.h>

#include <QWidget>

#include <string>

#include "player/platform/qt/MpvEngine.h"
#include "player/playback/PlayerEngine.h"
#include "tests/support/EngineHarness.h"
#include "tests/support/FixtureServer.h"

namespace norla::test {
namespace {

TEST(PlayerEngineOverMpv, OpeningAndRetryReachTheRequest) {
    TempDir media;
    ASSERT_TRUE(Ffmpeg(TestSignal(1) + " -f mpegts", media / "clip.ts"));
    const std::string clip = ReadFile(media / "clip.ts");
    FixtureServer fixture;
    fixture.Reply("/clip.ts", clip, "video/mp2t");

    QWidget area;
    area.setGeometry(40, 40, 320, 240);
    area.show();
    RecordingListener listener;
    MpvEngine mpv(MpvEngine::Options{{"ao", "null"}});
    PlayerEngine player(&mpv);
    ASSERT_TRUE(player.CreateInPlayerArea(area.winId(), 320, 240, &listener, ""));

    // A source that names no user agent, referer or cookie.
    PlayRecord record{fixture.Url("/clip.ts"), "", "", "", "", ""};
    player.OpenSource(record, [](std::string_view) { return std::string("clip.ts"); });
    EXPECT_EQ(record.title, "clip.ts");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fixture.RequestCount() == 0; }, 10000));
    const RecordedRequest first = fixture.Requests().front();
    EXPECT_EQ(first.Header("User-Agent"), kDefaultUserAgent);
    EXPECT_FALSE(first.HasHeader("Referer"));
    EXPECT_FALSE(first.HasHeader("Cookie"));

    // The stream ends by itself; the retry names the address as its own referer.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return listener.Reached(0) && player.GetState() == 0; }, 10000));
    const size_t before = fixture.RequestCount();
    player.Retry(record.address);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fixture.RequestCount() > before; }, 10000));
    EXPECT_EQ(fixture.LastRequest().Header("Referer"), record.address);
    EXPECT_EQ(fixture.LastRequest().Header("User-Agent"), kDefaultUserAgent);
    player.Close();
    player.Destroy();
}

}  // namespace
}  // namespace norla::test
