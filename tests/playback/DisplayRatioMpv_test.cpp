// "自动适应" over the real engine: every media shows at its own ratio, whatever was set before
// it (at start with nothing loaded, for an earlier media, or chosen by hand and then undone).
#include <gtest/gtest.h>

#include <QWidget>

#include <string>

#include "player/core/Settings.h"
#include "player/platform/qt/MpvEngine.h"
#include "player/playback/DisplayOptions.h"
#include "player/playback/PlayerEngine.h"
#include "player/ui/window/Menus.h"
#include "tests/support/EngineHarness.h"

namespace norla::test {
namespace {

TEST(AutomaticAspectOverMpv, EveryMediaShowsAtItsOwnRatio) {
    TempDir media;
    const std::string signal =
        ":rate=25:duration=10 -c:v libx264 -preset ultrafast -pix_fmt yuv420p";
    ASSERT_TRUE(Ffmpeg("-f lavfi -i testsrc=size=470x200" + signal, media / "film.mp4"));
    ASSERT_TRUE(Ffmpeg("-f lavfi -i testsrc=size=320x240" + signal, media / "picture.mp4"));

    QWidget area;
    area.setGeometry(40, 40, 320, 240);
    area.show();
    RecordingListener listener;
    MpvEngine mpv(MpvEngine::Options{{"ao", "null"}});
    PlayerEngine engine(&mpv);
    ASSERT_TRUE(engine.CreateInPlayerArea(area.winId(), 320, 240, &listener, ""));
    Menus menus;
    menus.BuildMenus();
    SettingsStore store(media / "settings.reg", media / "key");
    PlayerSettings settings;
    settings.ratio = setting::kRatio.defaultValue;
    DisplayOptions options(engine, settings, store, menus);
    // As the player wires it: every opened media and every new picture size re-apply.
    listener.onOpened = [&] { options.ReapplyHardwareDecoding(); };
    listener.onSizeChanged = [&] { options.ReapplyAspectRatio(); };
    options.ApplyStored();  // nothing loaded yet

    struct Step {
        const char* file;   // opened first, when set
        int32_t command;    // then chosen, when set
        const char* shown;  // the ratio the picture then shows
    };
    const Step steps[] = {
        {"film.mp4", 0, "47;20"},   // 2.35:1, not the 16:9 of an empty start
        {"picture.mp4", 0, "4;3"},  // nothing of the film stays
        {"film.mp4", 0, "47;20"},  {nullptr, 10015, "4;3"},  // chosen by hand
        {nullptr, 10017, "47;20"},                           // and undone while the film plays
        {"picture.mp4", 0, "4;3"},
    };
    for (const Step& step : steps) {
        if (step.file != nullptr) {
            engine.Close();
            engine.Open((media / step.file).string());
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return engine.GetState() == StateValue(EngineState::Playing); }, 15000))
                << step.file;
        }
        if (step.command != 0)
            options.SetAspectRatio(step.command);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return engine.GetConfig(EngineConfig::AspectRatio) == step.shown; }, 5000))
            << (step.file ? step.file : "") << " " << step.command << ": shows "
            << engine.GetConfig(EngineConfig::AspectRatio) << ", not " << step.shown;
    }
    engine.Close();
    engine.Destroy();
}

}  // namespace
}  // namespace norla::test
