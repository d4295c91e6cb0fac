// The pop-up menus, the command table and the display and sound options.
#include <gtest/gtest.h>

#include <QMenu>

#include <filesystem>
#include <string>
#include <vector>

#include "player/core/Settings.h"
#include "player/core/Text.h"
#include "player/platform/qt/QtText.h"
#include "player/playback/DisplayOptions.h"
#include "player/ui/dialogs/OpenFile.h"
#include "player/ui/window/Menus.h"
#include "player/ui/window/VolumeControl.h"
#include "tests/support/PlaybackFakes.h"
#include "tests/support/TempDir.h"

namespace norla {
namespace {

// One line per item: "text id", "-" for a separator, "text >" for a submenu; checked items end
// in " *", greyed ones in " x".
std::vector<std::string> Describe(const QMenu* menu) {
    std::vector<std::string> lines;
    for (const QAction* action : menu->actions()) {
        if (action->isSeparator()) {
            lines.push_back("-");
            continue;
        }
        std::string line = action->text().toStdString();
        // A submenu gets " >"; any other item gets its data, which holds its command number.
        line += action->menu() != nullptr ? " >" : " " + action->data().toString().toStdString();
        if (action->isChecked())
            line += " *";
        if (!action->isEnabled())
            line += " x";
        lines.push_back(line);
    }
    return lines;
}

using Lines = std::vector<std::string>;

// The menus are described in order, with their command numbers. Stop starts greyed out, subtitle
// "off" starts checked, and the source menu starts empty until FillSourceMenu runs.
TEST(MenusTest, BuildsTheSevenMenusWithTheirItemsInOrder) {
    Menus menus;
    menus.BuildMenus();
    EXPECT_EQ(Describe(menus.Menu(Menus::Main)), (Lines{"打开文件(&F) 10001",
                                                        "打开URL(&U) 10002",
                                                        "-",
                                                        "播放/暂停(&P) 10003",
                                                        "停止(&S) 10004 x",
                                                        "-",
                                                        "置顶(&X) 10005",
                                                        "画质增强 10006",
                                                        "硬解加速 >",
                                                        "-",
                                                        "全屏(&Q) 10007",
                                                        "-",
                                                        "声道 >",
                                                        "比例 >",
                                                        "字幕 >",
                                                        "-",
                                                        "播放列表管理 20004",
                                                        "影视 20006",
                                                        "属性(&R) 10010",
                                                        "从头播放 10070",
                                                        "-",
                                                        "启动时播放上次的频道 10060"}));
    EXPECT_EQ(Describe(menus.Menu(Menus::SoundChannel)),
              (Lines{"立体声 10011", "左声道 10012", "右声道 10013", "左右混合 10014"}));
    EXPECT_EQ(Describe(menus.Menu(Menus::Ratio)),
              (Lines{"4:3 10015", "16:9 10016", "自动适应 10017"}));
    EXPECT_EQ(Describe(menus.Menu(Menus::Page)),
              (Lines{"刷新(&R) 20001", "节目指南 20005", "-", "编辑自定义列表 20002",
                     "播放列表管理 20004", "切到内置列表 20003"}));
    EXPECT_EQ(Describe(menus.Menu(Menus::Subtitle)),
              (Lines{"关闭 29999 *", "-", "选择外挂字幕 30000"}));
    EXPECT_EQ(Describe(menus.Menu(Menus::Hardware)), (Lines{"关闭 10051", "开启 10052"}));
    EXPECT_TRUE(Describe(menus.Menu(Menus::Source)).empty());
}

TEST(MenusTest, SubtitleResetsKeepTheBaseAndOnlyTheCurrentTracks) {
    Menus menus;
    menus.BuildMenus();
    for (int round = 0; round < 3; ++round) {
        // Three rounds change every part of the subtitle menu: the tracks, the file item's text,
        // the off mark and the filter. Then one more reset and a single track must leave only the
        // base items plus that track.
        menus.ResetSubtitleMenu();
        menus.AppendSubtitleTracks({Gbk("中文"), "English"});
        menus.SetText(command::kSubtitleFile, Gbk("已载入字幕：/tmp/a.srt"));
        menus.SetChecked(command::kSubtitleOff, false);
        menus.SetSubtitleFilter("*.srt;*.xyz");
    }
    menus.ResetSubtitleMenu();
    menus.AppendSubtitleTracks({"Track"});
    // Tracks are numbered from 30001, just after the file item's 30000, and the reset has restored
    // the file item's text and the off mark.
    EXPECT_EQ(Describe(menus.Menu(Menus::Subtitle)),
              (Lines{"关闭 29999 *", "-", "选择外挂字幕 30000", "-", "Track 30001"}));
    // A reset also puts back the default subtitle filter in place of "*.srt;*.xyz".
    EXPECT_EQ(menus.SubtitleFilter(), std::string(kSubtitleFilter));
    // Items removed by a reset are forgotten, not left dangling.
    menus.SetChecked(30002, true);
    EXPECT_FALSE(menus.IsChecked(30002));
}

TEST(MenusTest, SourceMenuIsReplacedWholeAndNumberedFrom1001) {
    Menus menus;
    menus.BuildMenus();
    // A source's command number is 1000 plus its number, so source 1 becomes 1001. Clearing and
    // refilling leaves only the new list.
    menus.FillSourceMenu({{1, "tvbus://a", Gbk("源1-高清")}, {2, "tvbus://b", Gbk("源2")}});
    menus.ClearSourceMenu();
    menus.FillSourceMenu({{1, "tvbus://c", Gbk("源1-备用")}});
    menus.SetChecked(1001, true);
    EXPECT_EQ(Describe(menus.Menu(Menus::Source)), (Lines{"源1-备用 1001 *"}));
}

// Records which handler ran. note() builds a handler that logs a fixed name, while handlers taking
// a value log the value they receive.
struct Calls {
    std::vector<std::string> log;
    CommandHandlers Handlers() {
        CommandHandlers h;
        auto note = [this](std::string name) { return [this, name] { log.push_back(name); }; };
        h.switchSource = [this](int32_t n) { log.push_back("source " + std::to_string(n)); };
        h.openFile = note("openFile");
        h.openUrl = note("openUrl");
        h.togglePlayPause = note("togglePlayPause");
        h.stop = note("stop");
        h.toggleAlwaysOnTop = note("onTop");
        h.setQuality = [this](bool on) { log.push_back(on ? "quality on" : "quality off"); };
        h.toggleFullscreen = note("fullscreen");
        h.properties = note("properties");
        h.setSoundChannel = [this](int32_t c) { log.push_back("sound " + std::to_string(c)); };
        h.setAspectRatio = [this](int32_t c) { log.push_back("ratio " + std::to_string(c)); };
        h.setHardwareDecoding = [this](bool on) { log.push_back(on ? "hard on" : "hard off"); };
        h.refreshPage = note("refresh");
        h.editCustomList = note("editList");
        h.switchList = note("switchList");
        h.films = note("films");
        h.setPlayLast = [this](bool on) { log.push_back(on ? "playLast on" : "playLast off"); };
        h.chooseSubtitleFile = note("subtitleFile");
        h.chooseSubtitleItem = [this](int32_t c) {
            log.push_back("subtitle " + std::to_string(c));
        };
        return h;
    }
};

TEST(MenusTest, EveryCommandReachesItsHandler) {
    // Source commands pass the number minus 1000 (1999 gives 999). Sound, ratio and subtitle
    // commands pass their own command number. Quality and play-last log "on" because their items
    // start unchecked, and the two hardware items each give one fixed value.
    const std::vector<std::pair<int32_t, std::string>> table = {
        {1001, "source 1"},        {1999, "source 999"},       {10001, "openFile"},
        {10002, "openUrl"},        {10003, "togglePlayPause"}, {10004, "stop"},
        {10005, "onTop"},          {10006, "quality on"},      {10007, "fullscreen"},
        {10010, "properties"},     {10011, "sound 10011"},     {10014, "sound 10014"},
        {10015, "ratio 10015"},    {10017, "ratio 10017"},     {10051, "hard off"},
        {10052, "hard on"},        {20001, "refresh"},         {20002, "editList"},
        {29999, "subtitle 29999"}, {30000, "subtitleFile"},    {30002, "subtitle 30002"},
        {20003, "switchList"},     {10060, "playLast on"},     {20006, "films"},
    };
    Menus menus;
    menus.BuildMenus();
    // Two tracks make 30001 and 30002 real items, so 30002 reaches its handler and 30003 does not.
    menus.AppendSubtitleTracks({"a", "b"});
    for (const auto& [id, expected] : table) {
        Calls calls;
        // A fresh log and handler set for each command, so every entry must come from that one
        // command.
        menus.SetHandlers(calls.Handlers());
        menus.RunCommand(id);
        EXPECT_EQ(calls.log, std::vector<std::string>{expected}) << id;
    }
    // Past the listed tracks there is no item to choose.
    for (const int32_t id : {1000, 2000, 10008, 10018, 29998, 30003, 0}) {
        Calls calls;
        menus.SetHandlers(calls.Handlers());
        menus.RunCommand(id);
        EXPECT_TRUE(calls.log.empty()) << id;
    }
}

TEST(MenusTest, ChoosingAnItemRunsItsCommandWithTheMarkItHadBefore) {
    Menus menus;
    menus.BuildMenus();
    Calls calls;
    menus.SetHandlers(calls.Handlers());
    // The quality item is marked before being chosen from its QAction.
    menus.SetChecked(command::kQuality, true);
    QAction* quality = nullptr;
    for (QAction* action : menus.Menu(Menus::Main)->actions())
        if (action->data().toInt() == command::kQuality)
            quality = action;
    ASSERT_NE(quality, nullptr);
    quality->trigger();
    // The handler receives the opposite of the mark the item had before it was chosen: checked
    // gives "quality off".
    EXPECT_EQ(calls.log, std::vector<std::string>{"quality off"});
    EXPECT_TRUE(menus.IsChecked(command::kQuality));  // the option's owner sets the mark
}

// An engine whose picture is as wide as the test says.
class SizedEngine : public test::ScriptedEngine {
  public:
    // Reports the width the test sets, so ratio changes can be tried against different picture
    // widths.
    int32_t GetVideoWidth() const override { return width; }
    int32_t width = 0;
};

class DisplayOptionsTest : public testing::Test {
  protected:
    // Each test starts with a created engine on the fake and fully built menus.
    DisplayOptionsTest() {
        engine.Create(1, 0, 0, 10, 10, nullptr);
        menus.BuildMenus();
    }
    // Every call opens the same two files anew, so a second store sees only what an earlier one
    // committed, as after a restart.
    SettingsStore Store() const { return SettingsStore(dir / "settings.reg", dir / "key"); }
    // Reads the four display settings from the store; a fresh folder gives the values used at
    // first start.
    PlayerSettings Stored(const SettingsStore& store) const {
        PlayerSettings s;
        s.hard = ReadSetting(store, setting::kHard);
        s.quality = ReadSetting(store, setting::kQuality);
        s.sound = ReadSetting(store, setting::kSound);
        s.ratio = ReadSetting(store, setting::kRatio);
        return s;
    }

    test::TempDir dir;
    SizedEngine mpv;
    PlayerEngine engine{&mpv};
    Menus menus;
};

// An empty folder stands for a first start.
TEST_F(DisplayOptionsTest, FirstStartAppliesAndStoresTheDefaults) {
    SettingsStore store = Store();
    PlayerSettings settings = Stored(store);
    DisplayOptions options(engine, settings, store, menus);
    options.ApplyStored();

    EXPECT_EQ(mpv.config[404], "0");
    EXPECT_EQ(mpv.config[305], "1");
    // at() throws if the key was never written, so this proves the automatic ratio was applied as
    // an empty value; operator[] would create the key and pass regardless.
    EXPECT_EQ(mpv.config.at(204), "");  // automatic: no ratio of its own
    EXPECT_EQ(mpv.config[209], "1");
    EXPECT_EQ(mpv.config[210], "CUDA");
    // The defaults are stereo, automatic ratio, hardware decoding on and quality on.
    for (const int32_t id : {10011, 10017, 10052, 10006})
        EXPECT_TRUE(menus.IsChecked(id)) << id;
    for (const int32_t id : {10012, 10015, 10016, 10051})
        EXPECT_FALSE(menus.IsChecked(id)) << id;
    const std::string file = test::ReadFile(dir / "settings.reg");
    // The stored values are the chosen command numbers in hex: 0x271b is 10011 and 0x2721 is
    // 10017.
    for (const char* value : {"\"hard\"=dword:00000001", "\"quality\"=dword:00000001",
                              "\"sound\"=dword:0000271b", "\"ratio\"=dword:00002721"})
        EXPECT_NE(file.find(value), std::string::npos) << value << "\n" << file;
}

TEST_F(DisplayOptionsTest, ChoicesSurviveANewStart) {
    {
        SettingsStore store = Store();
        PlayerSettings settings = Stored(store);
        DisplayOptions options(engine, settings, store, menus);
        options.ApplyStored();
        options.SetSoundChannel(10013);
        options.SetAspectRatio(10015);
        options.SetHardwareDecoding(0);
        options.SetQualityEnhancement(0);
    }
    SettingsStore store = Store();
    PlayerSettings settings = Stored(store);
    // New menus and a new engine show that nothing but the settings file carries the choices over.
    Menus fresh;
    fresh.BuildMenus();
    test::ScriptedEngine other;
    PlayerEngine otherEngine(&other);
    otherEngine.Create(1, 0, 0, 10, 10, nullptr);
    DisplayOptions options(otherEngine, settings, store, fresh);
    options.ApplyStored();
    EXPECT_EQ(other.config[404], "2");
    EXPECT_EQ(other.config[204], "4;3");
    EXPECT_EQ(other.config[209], "0");
    EXPECT_EQ(other.config[305], "0");
    for (const int32_t id : {10013, 10015, 10051})
        EXPECT_TRUE(fresh.IsChecked(id)) << id;
    EXPECT_FALSE(fresh.IsChecked(10006));
}

TEST_F(DisplayOptionsTest, AutomaticRatioLiftsAnyRatioWhateverThePicture) {
    SettingsStore store = Store();
    PlayerSettings settings = Stored(store);
    DisplayOptions options(engine, settings, store, menus);
    // Whatever width the picture has, 16:9 sets a ratio and automatic clears it again.
    for (const int32_t width : {0, 640, 1920}) {
        mpv.width = width;
        options.SetAspectRatio(10016);
        EXPECT_EQ(mpv.config[204], "16;9");
        options.SetAspectRatio(10017);
        EXPECT_EQ(mpv.config[204], "") << width;
    }
    // A stored value outside the range is kept but changes nothing else.
    mpv.config.erase(204);
    // 4 is not a ratio command: it reaches the store, but the engine gets no ratio and the menu
    // keeps its automatic mark.
    options.SetAspectRatio(4);
    EXPECT_EQ(mpv.config.count(204), 0u);
    EXPECT_TRUE(menus.IsChecked(10017));
    EXPECT_EQ(ReadSetting(store, setting::kRatio), 4);
}

// The options are applied at start and again on every open: only a changed value is written.
TEST_F(DisplayOptionsTest, TheStoreIsWrittenOnlyWhenAValueChanges) {
    int writes = 0;
    // The hook counts each commit the store makes.
    const auto counted = [&](SettingsStore& store) {
        store.SetBeforeCommitForTest([&] {
            ++writes;
            return true;
        });
    };
    {
        SettingsStore store = Store();
        counted(store);
        PlayerSettings settings = Stored(store);
        DisplayOptions options(engine, settings, store, menus);
        options.ApplyStored();
        // Each of the four settings is missing at first start, so each is written once.
        EXPECT_EQ(writes, 4);  // a first start stores the defaults
    }
    writes = 0;
    SettingsStore store = Store();
    counted(store);
    PlayerSettings settings = Stored(store);
    DisplayOptions options(engine, settings, store, menus);
    options.ApplyStored();
    // Reapplying the hardware and ratio options three times, as three opens would, writes nothing
    // because no value changed.
    for (int open = 0; open < 3; ++open) {
        options.ReapplyHardwareDecoding();
        options.ReapplyAspectRatio();
    }
    EXPECT_EQ(writes, 0);
    options.SetAspectRatio(10015);
    // The second call with the same ratio and the reapply after it add no write.
    options.SetAspectRatio(10015);
    options.ReapplyAspectRatio();
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(ReadSetting(store, setting::kRatio), 10015);
    options.SetQualityEnhancement(0);
    // Quality off differs from the stored default and is written; stereo is already stored, so the
    // total rises by one.
    options.SetSoundChannel(10011);
    EXPECT_EQ(writes, 2);
}

TEST_F(DisplayOptionsTest, HardwareItemShowsWhatTheEngineReports) {
    // Each row gives the two values the fake engine reports after hardware decoding is switched
    // on, and the text the "on" item must then show. Status 1 shows the detail in brackets when
    // there is one, 2 to 6 each show their own error label, and an empty status or 0 leaves the
    // plain text.
    const std::vector<std::tuple<std::string, std::string, const char*>> table = {
        {"1", "vaapi", "开启[vaapi]"},   {"1", "", "开启"},
        {"2", "", "开启[未知错误]"},     {"3", "x", "开启[设备不支持]"},
        {"4", "", "开启[格式不支持]"},   {"5", "", "开启[操作系统不支持]"},
        {"6", "", "开启[解码器不支持]"}, {"", "", "开启"},
        {"0", "vaapi", "开启"},
    };
    SettingsStore store = Store();
    PlayerSettings settings = Stored(store);
    DisplayOptions options(engine, settings, store, menus);
    for (const auto& [status, detail, text] : table) {
        mpv.config[211] = status;
        mpv.config[212] = detail;
        options.SetHardwareDecoding(1);
        EXPECT_EQ(ToUtf8(menus.Text(command::kHardOn)), text) << status << " " << detail;
    }
    // Switching hardware decoding off puts back the plain text and moves the mark to "off".
    options.SetHardwareDecoding(0);
    EXPECT_EQ(ToUtf8(menus.Text(command::kHardOn)), "开启");
    EXPECT_TRUE(menus.IsChecked(command::kHardOff));
}

// The engine knows the decoder only some time after the open; the item follows its report then,
// and an engine report while hardware decoding is off leaves the plain item.
TEST_F(DisplayOptionsTest, HardwareItemFollowsALaterReport) {
    SettingsStore store = Store();
    PlayerSettings settings = Stored(store);
    DisplayOptions options(engine, settings, store, menus);
    mpv.config[211] = "";
    mpv.config[212] = "";
    options.SetHardwareDecoding(1);
    EXPECT_EQ(ToUtf8(menus.Text(command::kHardOn)), "开启");
    mpv.config[211] = "3";
    // ShowHardwareOutcome reads the engine's report again without setting anything, so a report
    // that arrives late still reaches the item.
    options.ShowHardwareOutcome();
    EXPECT_EQ(ToUtf8(menus.Text(command::kHardOn)), "开启[设备不支持]");
    options.SetHardwareDecoding(0);
    mpv.config[211] = "1";
    mpv.config[212] = "vaapi";
    // With hardware decoding off, even a success report leaves the plain text.
    options.ShowHardwareOutcome();
    EXPECT_EQ(ToUtf8(menus.Text(command::kHardOn)), "开启");
    EXPECT_TRUE(menus.IsChecked(command::kHardOff));
}

TEST_F(DisplayOptionsTest, QualityTwiceTurnsItOnAndOffAgain) {
    SettingsStore store = Store();
    PlayerSettings settings = Stored(store);
    // Quality starts off here instead of on as at first start.
    settings.quality = 0;
    DisplayOptions options(engine, settings, store, menus);
    CommandHandlers handlers;
    // The handler passes its value to the options, which set the mark; each run of the command
    // therefore flips quality from whatever mark it finds.
    handlers.setQuality = [&](bool on) { options.SetQualityEnhancement(on); };
    menus.SetHandlers(handlers);
    options.SetQualityEnhancement(0);
    menus.RunCommand(command::kQuality);
    EXPECT_EQ(mpv.config[305], "1");
    EXPECT_TRUE(menus.IsChecked(command::kQuality));
    menus.RunCommand(command::kQuality);
    EXPECT_EQ(mpv.config[305], "0");
    EXPECT_FALSE(menus.IsChecked(command::kQuality));
    // Two toggles end at off, and off is what is stored.
    EXPECT_EQ(ReadSetting(store, setting::kQuality), 0);
}

TEST(VolumeTest, PointerHeightGivesTheVolume) {
    struct Case {
        int y;
        int volume;
    };
    for (const Case& c : {Case{0, 100}, Case{1, 99}, Case{50, 50}, Case{99, 1}, Case{100, 0},
                          Case{-20, 100}, Case{250, 0}}) {
        // With a height of 100 the volume is 100 minus the pointer's y, kept within 0 to 100: y
        // -20 gives 100 and y 250 gives 0. levelTop is where the filled part begins, 100 minus the
        // volume.
        const VolumeLevel level = VolumeAtPointer(c.y, 100);
        EXPECT_EQ(level.volume, c.volume) << c.y;
        EXPECT_EQ(level.levelTop, 100 - c.volume) << c.y;
    }
}

TEST(OpenFileTest, DialogFilterBecomesQtNameFilters) {
    // The result is Qt's name-filter form: each group is "label (patterns)", with the patterns
    // separated by spaces and the groups joined by ";;".
    EXPECT_EQ(QtNameFilter(MediaFileFilter()),
              QString::fromUtf8(
                  "媒体文件 (*.wmv *.asf *.swf *.flv *.f4v *.mp4 *.hlv *.mp2 *.mp3 *.wma *.avi "
                  "*.mkv *.vob *.pfv *.ts *.mpg *.mts *.mpeg *.m3u8 *.rm *.rmvb *.dat *.tp);;"
                  "播放列表 (*.m3u *.m3u8);;所有文件 (*)"));
}

}  // namespace
}  // namespace norla
