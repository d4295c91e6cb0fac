#include "player/platform/qt/MpvEngine.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPixmap>
#include <QProcess>
#include <QScreen>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "player/core/Text.h"
#include "tests/support/BrightPixels.h"
#include "tests/support/EngineHarness.h"

using namespace Qt::StringLiterals;

namespace norla::test {
namespace {

constexpr int32_t kStopped = StateValue(EngineState::Stopped);
constexpr int32_t kOpening = StateValue(EngineState::Opening);
constexpr int32_t kPaused = StateValue(EngineState::Paused);
constexpr int32_t kPreparing = StateValue(EngineState::Preparing);
constexpr int32_t kPlaying = StateValue(EngineState::Playing);
constexpr int32_t kClosing = StateValue(EngineState::Closing);

class LocalMedia : public EngineTest {
  protected:
    static void SetUpTestSuite() {
        media = new TempDir();
        ASSERT_TRUE(Ffmpeg(TestSignal(3), *media / "clip.mp4"));
        ASSERT_TRUE(Ffmpeg("-f lavfi -i sine=frequency=440:duration=3 -c:a libmp3lame",
                           *media / "song.mp3"));
        WriteFile(*media / "clip.srt", "1\n00:00:00,000 --> 00:00:03,000\nHello\n");
    }
    static void TearDownTestSuite() {
        delete media;
        media = nullptr;
    }
    static std::string PathOf(const std::string& name) { return (*media / name).string(); }

    int BrightPixelsAtTheBottom() const { return test::BrightPixelsAtTheBottom(VideoFrame()); }

    // The player area's direct children, topmost first, as Qt stacks them.
    std::vector<QWidget*> AreaWidgetsFromTop() const {
        std::vector<QWidget*> widgets;
        for (QObject* child : area->children()) {
            if (auto* widget = qobject_cast<QWidget*>(child); widget && !widget->isHidden())
                widgets.insert(widgets.begin(), widget);
        }
        return widgets;
    }

    static TempDir* media;
};

TempDir* LocalMedia::media = nullptr;

// Counts one kind of event a widget gets.
class EventCounter : public QObject {
  public:
    EventCounter(QWidget* widget, QEvent::Type type, int& count) : type_(type), count_(count) {
        widget->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        count_ += event->type() == type_ ? 1 : 0;
        return QObject::eventFilter(watched, event);
    }

  private:
    QEvent::Type type_;
    int& count_;
};

TEST_F(LocalMedia, AFilePlaysToItsEndAndReportsWhatItIs) {
    std::string fileSize, frameRate, ratio, soundOnly;
    int32_t width = 0, durationAtOpen = 0;
    listener.onOpened = [&] { durationAtOpen = engine->GetDuration(); };
    listener.onState = [&](int32_t state) {
        if (state != kPlaying)
            return;
        width = engine->GetVideoWidth();
        fileSize = engine->GetConfigA(int32_t(EngineConfig::FileSize));
        soundOnly = engine->GetConfigA(int32_t(EngineConfig::SoundOnly));
    };
    ASSERT_EQ(engine->OpenA(PathOf("clip.mp4")), 0);
    EXPECT_EQ(engine->GetState(), kOpening);  // at once, before mpv has started
    ASSERT_TRUE(QTest::qWaitFor([&] { return listener.sizeChanges > 0; }, 10000));
    frameRate = engine->GetConfigA(int32_t(EngineConfig::FrameRate));
    ratio = engine->GetConfigA(int32_t(EngineConfig::AspectRatio));
    EXPECT_EQ(engine->GetVideoHeight(), 240);
    ASSERT_TRUE(WaitForState(kStopped, 10000));

    EXPECT_EQ(listener.states, (std::vector<int32_t>{kOpening, kPreparing, kPlaying, kStopped}));
    EXPECT_EQ(listener.opened, 1);
    EXPECT_NEAR(durationAtOpen, 3000, 100);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(fileSize, std::to_string(std::filesystem::file_size(*media / "clip.mp4")));
    EXPECT_EQ(soundOnly, "0");
    EXPECT_EQ(frameRate, "25.00");
    EXPECT_EQ(ratio, "4;3");
    // Nothing loaded: no answers about media.
    EXPECT_EQ(engine->GetDuration(), 0);
    EXPECT_EQ(engine->GetConfigA(int32_t(EngineConfig::AspectRatio)), "");
}

TEST_F(LocalMedia, CloseReportsTheStopBeforeItReturnsAndTheEngineIsReused) {
    ASSERT_EQ(engine->OpenA(PathOf("clip.mp4")), 0);
    ASSERT_TRUE(WaitForState(kPlaying, 10000));
    listener.states.clear();
    listener.states.push_back(kPlaying);
    engine->Close();
    EXPECT_EQ(listener.states, (std::vector<int32_t>{kPlaying, kClosing, kStopped}));
    EXPECT_EQ(engine->GetState(), kStopped);
    // mpv's own report of that stop comes later and changes nothing.
    QTest::qWait(500);
    EXPECT_EQ(listener.states.size(), 3u);
    engine->Close();  // nothing loaded: no events
    EXPECT_EQ(listener.states.size(), 3u);

    // The same engine opens the next media, and a handler may open again from the stop
    // that the end of the file brings.
    int reopened = 0;
    listener.onState = [&](int32_t state) {
        if (state == kStopped && reopened++ == 0)
            engine->OpenA(PathOf("clip.mp4"));
    };
    ASSERT_EQ(engine->OpenA(PathOf("clip.mp4")), 0);
    ASSERT_TRUE(WaitForState(kPlaying, 10000));
    engine->SetPosition(2800);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return listener.opened == 2 && engine->GetState() == kPlaying; }, 10000));
    listener.onState = nullptr;
    engine->Close();
}

// A stream being reconnected keeps its last picture instead of the logo (kept from inside the
// stop, as the playback controller keeps it); the next media's first frame, or a release, ends
// that.
TEST_F(LocalMedia, AKeptPictureOutlivesTheEndOfItsMedia) {
    QImage logo(45, 23, QImage::Format_RGB32);
    logo.fill(Qt::darkGreen);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(logo.save(&buffer, "PNG"));
    engine->SetCustomLogo(std::string_view(png.constData(), size_t(png.size())));
    listener.onState = [this](int32_t state) {
        if (state == kStopped)
            engine->KeepLastPicture(true);
    };
    ASSERT_EQ(engine->OpenA(PathOf("clip.mp4")), 0);
    ASSERT_TRUE(WaitForState(kPlaying, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return BrightPixels(VideoFrame()) > 1000; }, 3000));
    ASSERT_TRUE(WaitForState(kStopped, 10000));
    listener.onState = nullptr;
    // Long enough for mpv to go idle and for the logo to have come up.
    QTest::qWait(700);
    EXPECT_FALSE(engine->LogoLabel()->isVisible());
    EXPECT_GT(BrightPixels(VideoFrame()), 1000);

    // The next media plays: its own picture, and a later stop shows the logo again.
    ASSERT_EQ(engine->OpenA(PathOf("clip.mp4")), 0);
    ASSERT_TRUE(WaitForState(kPlaying, 10000));
    engine->Close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return engine->LogoLabel()->isVisible(); }, 1000));

    // Kept while stopped, then released: the logo comes back.
    engine->KeepLastPicture(true);
    QTest::qWait(100);
    EXPECT_FALSE(engine->LogoLabel()->isVisible());
    engine->KeepLastPicture(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return engine->LogoLabel()->isVisible(); }, 1000));
}

// A play request closes and opens at once: the new media replaces the old in one step, and
// the old one's end changes nothing. A close with no open after it still stops mpv.
TEST_F(LocalMedia, CloseThenOpenReplacesTheMediaAndCloseAloneStopsThePicture) {
    ASSERT_EQ(engine->OpenA(PathOf("clip.mp4")), 0);
    ASSERT_TRUE(WaitForState(kPlaying, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return BrightPixelsAtTheBottom() > 1000; }, 3000));
    listener.states = {kPlaying};
    engine->Close();
    ASSERT_EQ(engine->OpenA(PathOf("clip.mp4")), 0);
    ASSERT_TRUE(WaitForState(kPlaying, 10000));
    QTest::qWait(300);
    EXPECT_EQ(listener.states,
              (std::vector<int32_t>{kPlaying, kClosing, kStopped, kOpening, kPreparing, kPlaying}));
    EXPECT_EQ(listener.opened, 2);

    // Well before the clip's end, the picture is gone.
    engine->Close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return BrightPixelsAtTheBottom() == 0; }, 1500));
    EXPECT_EQ(listener.states.back(), kStopped);
}

// The window's thread draws mpv's frames. If it waits for mpv's core while the core waits for a
// frame to be drawn, mpv gives up after its own time-out and says so in its log; every open then
// took that long.
TEST_F(LocalMedia, OpensAndZapsNeverLeaveMpvWaitingForAFrame) {
    TempDir logs;
    const std::string log = (logs / "mpv.log").string();
    engine.reset();
    engine = std::make_unique<MpvEngine>(MpvEngine::Options{{"ao", "null"}, {"log-file", log}});
    ASSERT_TRUE(engine->Create(area->winId(), 0, 0, 320, 240, &listener));
    for (int zap = 0; zap < 6; ++zap) {
        engine->Close();
        ASSERT_EQ(engine->OpenA(PathOf("clip.mp4")), 0);
        ASSERT_TRUE(WaitForState(kPlaying, 10000)) << "zap " << zap;
        // What the player reads on a zap.
        engine->GetDuration();
        engine->GetVideoWidth();
        engine->GetConfigA(int32_t(EngineConfig::AspectRatio));
    }
    engine.reset();  // mpv writes its log to the end
    std::string written = ReadFile(log);
    // Up to the last zap's first frame: the engine's end may leave a frame undrawn.
    const size_t lastFrame = written.rfind("playback restart complete");
    ASSERT_NE(lastFrame, std::string::npos);
    written.resize(lastFrame);
    EXPECT_EQ(written.find("not being called or stuck"), std::string::npos);
}

TEST_F(LocalMedia, PauseAndPlayChangeTheState) {
    ASSERT_EQ(engine->OpenA(PathOf("clip.mp4")), 0);
    ASSERT_TRUE(WaitForState(kPlaying, 10000));
    engine->Pause();
    ASSERT_TRUE(WaitForState(kPaused, 3000));
    const int32_t position = engine->GetPosition();
    QTest::qWait(300);
    EXPECT_EQ(engine->GetPosition(), position);
    engine->SetPosition(2000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine->GetPosition() >= 1900; }, 3000));
    engine->Play();
    ASSERT_TRUE(WaitForState(kPlaying, 3000));
    engine->Close();
}

TEST_F(LocalMedia, SoundWithLyricsAndVideoWithSubtitles) {
    ASSERT_EQ(engine->OpenA(PathOf("song.mp3")), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return listener.opened == 1; }, 10000));
    EXPECT_EQ(engine->GetConfigA(int32_t(EngineConfig::SoundOnly)), "1");
    EXPECT_EQ(engine->GetVideoWidth(), 0);
    EXPECT_EQ(engine->GetVideoHeight(), 0);
    engine->SetConfigA(int32_t(EngineConfig::LyricText), Gbk("[00:00.92]暂无歌词"));
    EXPECT_EQ(engine->GetConfigA(int32_t(EngineConfig::SubtitleStreams)), "lyrics");
    // The lyric line is drawn at the bottom of the (pictureless) video window.
    EXPECT_TRUE(QTest::qWaitFor([&] { return BrightPixelsAtTheBottom() > 50; }, 3000));
    engine->Close();

    ASSERT_EQ(engine->OpenA(PathOf("clip.mp4")), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return listener.opened == 2; }, 10000));
    const std::string kinds = engine->GetConfigA(int32_t(EngineConfig::SubtitleKinds));
    EXPECT_EQ(kinds.substr(0, 4), "srt;");
    EXPECT_EQ(engine->GetConfigA(int32_t(EngineConfig::SubtitleStreams)), "");
    engine->SetConfigA(int32_t(EngineConfig::SubtitleFile), PathOf("clip.srt"));
    EXPECT_EQ(engine->GetConfigA(int32_t(EngineConfig::SubtitleStreams)), "clip.srt");
    engine->Close();
}

TEST_F(LocalMedia, OptionsReachMpvAndReadBack) {
    struct Case {
        EngineConfig id;
        const char* value;
        const char* readBack;
    };
    const Case cases[] = {
        {EngineConfig::Mute, "1", "1"},
        {EngineConfig::Mute, "0", "0"},
        {EngineConfig::SoundChannel, "2", "2"},
        {EngineConfig::HardwareDecoding, "0", "0"},  // the outcome code reads "off"
        {EngineConfig::StartupOption613, ";26;;", ";26;;"},
        {EngineConfig::DecoderFilter, "{09571A4B}", "{09571A4B}"},
    };
    for (const Case& c : cases) {
        const auto id = static_cast<int32_t>(c.id);
        const int32_t read =
            c.id == EngineConfig::HardwareDecoding ? int32_t(EngineConfig::HardwareStatus) : id;
        EXPECT_EQ(engine->SetConfigA(id, c.value), 0) << id;
        EXPECT_EQ(engine->GetConfigA(read), c.readBack) << id;
    }
    // Options that mpv applies to the playing media: a channel filter, an aspect override
    // and the text over the video must not break playback.
    ASSERT_EQ(engine->OpenA(PathOf("clip.mp4")), 0);
    ASSERT_TRUE(WaitForState(kPlaying, 10000));
    EXPECT_EQ(engine->SetConfigA(int32_t(EngineConfig::AspectOverride), "16;9"), 0);
    EXPECT_EQ(engine->SetConfigA(int32_t(EngineConfig::OverlayText), Gbk("音量：50% $x")), 0);
    EXPECT_EQ(engine->SetConfigA(int32_t(EngineConfig::SoundChannel), "3"), 0);
    EXPECT_EQ(engine->SetConfigA(int32_t(EngineConfig::ReloadCodecs), ""), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return engine->GetConfigA(203) == "16;9"; }, 3000));
    // Hardware decoding asked for: either in use (with its method) or refused by the device.
    engine->SetConfigA(int32_t(EngineConfig::HardwareDecoding), "1");
    engine->SetConfigA(int32_t(EngineConfig::HardwareMethod), "CUDA");
    std::string status;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return !(status = engine->GetConfigA(int32_t(EngineConfig::HardwareStatus))).empty();
        },
        3000));
    EXPECT_TRUE(status == "1" || status == "3") << status;
    EXPECT_EQ(engine->GetConfigA(int32_t(EngineConfig::HardwareDetail)).empty(), status != "1");
    EXPECT_EQ(engine->SetVolume(150), 0);
    EXPECT_EQ(engine->GetVolume(), 100);
    ASSERT_TRUE(WaitForState(kStopped, 10000));
    EXPECT_FALSE(listener.Reached(kClosing));
}

// The decoder in use is not read while mpv sets it up: the listener hears when it is known, and
// the outcome reads at once then.
TEST_F(LocalMedia, TheHardwareOutcomeArrivesAsAnEvent) {
    engine->SetConfigA(int32_t(EngineConfig::HardwareDecoding), "1");
    std::vector<std::string> reports;
    listener.onHardware = [&] {
        reports.push_back(engine->GetConfigA(int32_t(EngineConfig::HardwareStatus)) + " " +
                          engine->GetConfigA(int32_t(EngineConfig::HardwareDetail)));
    };
    EXPECT_EQ(engine->GetConfigA(int32_t(EngineConfig::HardwareStatus)), "");  // nothing open
    ASSERT_EQ(engine->OpenA(PathOf("clip.mp4")), 0);
    ASSERT_TRUE(WaitForState(kPlaying, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reports.empty(); }, 3000));
    const std::string& last = reports.back();
    EXPECT_TRUE(last == "3 " || (last.starts_with("1 ") && last.size() > 2)) << last;
    engine->Close();
}

TEST_F(LocalMedia, TheLogoShowsWhileNothingPlays) {
    QImage picture(450, 235, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    QByteArray png;
    {
        QPixmap pixmap = QPixmap::fromImage(picture);
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        pixmap.save(&buffer, "PNG");
    }
    EXPECT_EQ(engine->SetCustomLogo(std::string_view(png.constData(), size_t(png.size()))), 0);
    EXPECT_TRUE(engine->LogoLabel()->isVisible());
    // Over the picture widget, which stays shown while idle.
    EXPECT_TRUE(engine->VideoWidget()->isVisible());
    const std::vector<QWidget*> fromTop = AreaWidgetsFromTop();
    ASSERT_EQ(fromTop.size(), 2u);
    EXPECT_EQ(fromTop[0], engine->LogoLabel());
    EXPECT_EQ(fromTop[1], engine->VideoWidget());
    // The text over the video goes to the player's on-screen display, not to mpv.
    QString announced;
    QObject::connect(engine.get(), &MpvEngine::overlayTextChanged,
                     [&](const QString& text) { announced = text; });
    engine->SetConfigA(int32_t(EngineConfig::OverlayText), Gbk("音量：50%"));
    EXPECT_EQ(announced, QString::fromUtf8("音量：50%"));
    EXPECT_EQ(engine->OverlayText(), announced);
    EXPECT_EQ(engine->GetConfigA(int32_t(EngineConfig::OverlayText)), Gbk("音量：50%"));

    // The logo answers the mouse like the video does.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(7, 9), QPointF(7, 9), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QCoreApplication::sendEvent(engine->LogoLabel(), &press);
    ASSERT_EQ(listener.windowEvents.size(), 1u);
    EXPECT_EQ(listener.windowEvents[0].message, kRightButtonDown);
    EXPECT_EQ(listener.windowEvents[0].buttons, kRightButtonHeld);
    EXPECT_EQ(listener.windowEvents[0].position, (9 << 16) | 7);

    ASSERT_EQ(engine->OpenA(PathOf("clip.mp4")), 0);
    EXPECT_FALSE(engine->LogoLabel()->isVisible());
    EXPECT_TRUE(engine->VideoWidget()->isVisible());
    EXPECT_NE(engine->GetWindow(), 0u);
    engine->Move(0, 0, 200, 100);
    EXPECT_EQ(engine->VideoWidget()->size(), QSize(200, 100));
    EXPECT_EQ(engine->LogoLabel()->size(), QSize(200, 100));

    // A play request closes and opens at once: the video window stays, the logo never shows.
    int videoHidden = 0;
    int logoShown = 0;
    EventCounter counter(engine->VideoWidget(), QEvent::Hide, videoHidden);
    EventCounter logoCounter(engine->LogoLabel(), QEvent::Show, logoShown);
    engine->Close();
    ASSERT_EQ(engine->OpenA(PathOf("clip.mp4")), 0);
    QTest::qWait(100);
    EXPECT_EQ(videoHidden, 0);
    EXPECT_EQ(logoShown, 0);

    engine->Close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return engine->LogoLabel()->isVisible(); }, 1000));
    EXPECT_TRUE(engine->VideoWidget()->isVisible());
    EXPECT_EQ(AreaWidgetsFromTop(), fromTop);
}

TEST_F(LocalMedia, TheMouseOverThePlayingVideoReachesTheListener) {
    ASSERT_EQ(engine->OpenA(PathOf("clip.mp4")), 0);
    ASSERT_TRUE(WaitForState(kPlaying, 10000));
    // Other test programs may show windows at the same time: keep to the screen's bottom
    // right corner and on top.
    const QRect screen = area->screen()->geometry();
    area->move(screen.right() - 340, screen.bottom() - 260);
    area->raise();
    QTest::qWait(300);  // let the window manager settle the moved window
    // Real pointer events on the picture widget.
    const QPoint at = engine->VideoWidget()->mapToGlobal(QPoint(100, 80));
    const std::string command = "xdotool mousemove " + std::to_string(at.x()) + " " +
                                std::to_string(at.y()) + " click 3 click --repeat 2 --delay 80 1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    auto seen = [&](int32_t message, int32_t buttons) {
        for (const WindowEvent& e : listener.windowEvents) {
            if (e.message == message && e.buttons == buttons && e.position == ((80 << 16) | 100)) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return seen(kLeftDoubleClick, kLeftButtonHeld); }, 3000));
    EXPECT_TRUE(seen(kRightButtonDown, kRightButtonHeld));
    EXPECT_TRUE(seen(kMouseMove, 0));
    engine->Close();
}

TEST_F(LocalMedia, ThePictureShowsInTheWidget) {
    ASSERT_EQ(engine->OpenA(PathOf("clip.mp4")), 0);
    ASSERT_TRUE(WaitForState(kPlaying, 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return BrightPixels(VideoFrame()) > 1000; }, 3000));
    engine->Close();
}

// A white picture of each ratio in an area of 2:1: the picture keeps its ratio, bordered above
// and below or left and right.
struct AspectCase {
    const char* size;
    QSize shown;
};

class PictureAspect : public EngineTest, public testing::WithParamInterface<AspectCase> {};

QRect BrightArea(const QImage& picture) {
    QRect found;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (picture.pixelColor(x, y).lightness() > 128)
                found |= QRect(x, y, 1, 1);
        }
    }
    return found;
}

TEST_P(PictureAspect, KeepsItsRatioWhenTheAreaIsResized) {
    TempDir media;
    const std::string clip = (media / "white.mp4").string();
    ASSERT_TRUE(Ffmpeg(std::string("-f lavfi -i color=c=white:rate=25:duration=4:size=") +
                           GetParam().size + " -c:v libx264 -preset ultrafast -pix_fmt yuv420p",
                       clip));
    ASSERT_EQ(engine->OpenA(clip), 0);
    ASSERT_TRUE(WaitForState(kPlaying, 10000));
    area->resize(400, 200);
    engine->Move(0, 0, 400, 200);
    const auto near = [](QSize a, QSize b) {
        return std::abs(a.width() - b.width()) <= 3 && std::abs(a.height() - b.height()) <= 3;
    };
    QRect shown;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            shown = BrightArea(VideoFrame());
            return near(shown.size(), GetParam().shown);
        },
        3000))
        << shown.width() << "x" << shown.height();
    // Centred.
    EXPECT_NEAR(shown.center().x(), 200, 3);
    EXPECT_NEAR(shown.center().y(), 100, 3);
    engine->Close();
}

INSTANTIATE_TEST_SUITE_P(Ratios, PictureAspect,
                         testing::Values(AspectCase{"320x240", QSize(267, 200)},
                                         AspectCase{"640x360", QSize(356, 200)},
                                         AspectCase{"470x200", QSize(400, 170)}));

// Moving the player area to another top-level window gives the picture widget a new GL context:
// the render context goes with the old one and comes back with the new, and playback goes on.
TEST(MpvEngineWindow, SurvivesMovingThePlayerAreaToAnotherWindow) {
    TempDir media;
    ASSERT_TRUE(Ffmpeg(TestSignal(3), media / "clip.mp4"));
    QWidget main;
    main.setGeometry(20, 20, 400, 300);
    auto* area = new QWidget(&main);
    area->setGeometry(0, 0, 320, 240);
    main.show();
    RecordingListener listener;
    MpvEngine engine(MpvEngine::Options{{"ao", "null"}});
    engine.SetVideo(MakeMpvVideo(area));  // no native window for the area
    ASSERT_TRUE(engine.Create(0, 0, 0, 320, 240, &listener));
    const NativeWindow window = engine.GetWindow();
    ASSERT_EQ(engine.OpenA((media / "clip.mp4").string()), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine.GetState() == 5; }, 10000));

    QWidget full;
    full.setGeometry(0, 0, 640, 480);
    area->setParent(&full);
    area->setGeometry(0, 0, 640, 480);
    area->show();
    full.show();
    engine.Move(0, 0, 640, 480);
    EXPECT_EQ(engine.GetWindow(), window);
    const int32_t before = engine.GetPosition();
    QTest::qWait(700);
    EXPECT_EQ(engine.GetState(), 5);
    EXPECT_GT(engine.GetPosition(), before);

    area->setParent(&main);
    area->show();
    EXPECT_EQ(engine.GetWindow(), window);
    QTest::qWait(500);
    EXPECT_GT(BrightPixels(engine.VideoWidget()->grab().toImage()), 0);
    engine.Close();
    engine.Destroy();
}

}  // namespace
}  // namespace norla::test
