// The on-screen display draws over the playing picture (it is one surface with the video now) and
// its texts go after their time.
#include <gtest/gtest.h>

#include <QScreen>
#include <QTest>

#include "player/core/Text.h"
#include "player/platform/qt/MpvEngine.h"
#include "player/platform/qt/MpvVideo.h"
#include "player/ui/window/MainWindow.h"
#include "tests/support/EngineHarness.h"

namespace norla {
namespace {

// Mean lightness of a part of a picture.
int Lightness(const QImage& picture, const QRect& part) {
    long sum = 0;
    int count = 0;
    for (int y = part.top(); y <= part.bottom(); ++y) {
        for (int x = part.left(); x <= part.right(); ++x) {
            sum += picture.pixelColor(x, y).lightness();
            ++count;
        }
    }
    return count > 0 ? static_cast<int>(sum / count) : 0;
}

class OnScreenDisplayTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        media = new test::TempDir();
        // The player area's own size, so that the picture fills it.
        ASSERT_TRUE(
            test::Ffmpeg("-f lavfi -i color=c=white:size=764x500:rate=25:duration=30 "
                         "-c:v libx264 -preset ultrafast -pix_fmt yuv420p",
                         *media / "white.mp4"));
    }
    static void TearDownTestSuite() {
        delete media;
        media = nullptr;
    }
    void SetUp() override {
        MpvVideo* video = MakeMpvVideo(window.PlayerArea());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        mpv.SetVideo(video);
        QWidget* area = window.PlayerArea();
        ASSERT_TRUE(mpv.Create(0, 0, 0, area->width(), area->height(), &listener));
        window.Osd()->raise();
        ASSERT_EQ(mpv.OpenA((*media / "white.mp4").string()), 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return mpv.GetState() == 5; }, 10000));
        // The white picture is up.
        ASSERT_TRUE(QTest::qWaitFor([&] { return Lightness(Shot(), Band()) > 240; }, 3000));
    }
    void TearDown() override { mpv.Destroy(); }

    // What the screen shows of the player area: the picture and what is drawn over it.
    QImage Shot() const {
        const QWidget* area = window.PlayerArea();
        return window.screen()
            ->grabWindow(window.winId(), area->x(), area->y(), area->width(), area->height())
            .toImage();
    }
    // Where the channel band shows: the top left corner.
    QRect Band() const { return QRect(20, 20, 60, 20); }

    static test::TempDir* media;
    MainWindow window;
    test::RecordingListener listener;
    MpvEngine mpv{MpvEngine::Options{{"ao", "null"}}};
};

test::TempDir* OnScreenDisplayTest::media = nullptr;

TEST_F(OnScreenDisplayTest, TheChannelShowsOverThePictureReadablyAndGoesAfterItsTime) {
    OnScreenDisplay* osd = window.Osd();
    osd->ShowChannel(QStringLiteral("3 CCTV-5"), QStringLiteral("Football"));
    EXPECT_EQ(osd->ChannelText(), QStringLiteral("3 CCTV-5"));
    // A dark band under white text on the white picture.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Lightness(Shot(), Band()) < 200; }, 1000));
    QTest::qWait(OnScreenDisplay::kChannelShownMs + 300);
    EXPECT_EQ(osd->ChannelText(), QString());
    EXPECT_GT(Lightness(Shot(), Band()), 240);
}

TEST_F(OnScreenDisplayTest, PauseVolumeAndTheEngineTextShowWhileTheyHold) {
    OnScreenDisplay* osd = window.Osd();
    const QRect middle(window.PlayerArea()->width() / 2 - 20,
                       window.PlayerArea()->height() / 2 - 30, 40, 20);
    osd->SetPaused(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Lightness(Shot(), middle) < 200; }, 1000));
    osd->SetPaused(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Lightness(Shot(), middle) > 240; }, 1000));

    // The engine's text over the video comes to the display, not to mpv, and stays until cleared.
    QObject::connect(&mpv, &MpvEngine::overlayTextChanged, osd, &OnScreenDisplay::SetEngineText);
    mpv.SetConfigA(int32_t(EngineConfig::OverlayText), Gbk("静音"));
    EXPECT_EQ(osd->EngineText(), QString::fromUtf8("静音"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Lightness(Shot(), Band()) < 200; }, 1000));
    mpv.SetConfigA(int32_t(EngineConfig::OverlayText), "");
    EXPECT_TRUE(QTest::qWaitFor([&] { return Lightness(Shot(), Band()) > 240; }, 1000));

    osd->ShowVolume(40);
    EXPECT_EQ(osd->VolumeText(), QString::fromUtf8("音量：40%"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return osd->VolumeText().isEmpty(); },
                                OnScreenDisplay::kVolumeShownMs + 500));
}

}  // namespace
}  // namespace norla
