// Subtitles beside a file, lyrics for sound-only media and the properties report, over the real
// engine with media made by ffmpeg.
#include "player/playback/SubtitlesAndLyrics.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QWidget>

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "player/core/Text.h"
#include "player/net/HttpClient.h"
#include "player/platform/qt/MpvEngine.h"
#include "player/playback/PlayerEngine.h"
#include "player/playback/PropertiesReport.h"
#include "player/ui/app/SubtitleMenuAdapter.h"
#include "player/ui/dialogs/PropertiesWindow.h"
#include "tests/support/BrightPixels.h"
#include "tests/support/EngineHarness.h"
#include "tests/support/FixtureServer.h"

namespace norla::test {
namespace {

// The subtitle menu as a list of what was done to it.
class RecordingMenu : public SubtitleMenuPort {
  public:
    // Puts back the menu's starting state: the default choose text, no stream items and "off"
    // checked. Tests compare against exactly these values after a reset.
    void ResetSubtitleMenu() override {
        chooseText = Gbk("选择外挂字幕");
        streams.clear();
        checked = command::kSubtitleOff;
    }
    void SetChooseItemText(std::string_view text) override { chooseText = std::string(text); }
    // Replaces the list instead of adding to it, so `streams` always holds the latest list given.
    void AppendStreamItems(const std::vector<std::string>& names) override { streams = names; }
    void CheckItem(int command) override { checked = command; }

    std::string chooseText;
    std::vector<std::string> streams;
    int checked = 0;
};

// Records each question as "title|filter|patterns" and returns `answer`. An empty answer acts as a
// cancel.
class ScriptedChooser : public SubtitleFileChooser {
  public:
    std::string ChooseFile(std::string_view title, std::string_view filterText,
                           std::string_view patterns) override {
        asked.push_back(std::string(title) + "|" + std::string(filterText) + "|" +
                        std::string(patterns));
        return answer;
    }
    std::vector<std::string> asked;
    std::string answer;
};

class SubtitlesAndLyricsTest : public testing::Test {
  protected:
    // Made once per suite and shared through a static pointer. The 15 s black video with a sine
    // tone leaves time to switch subtitles while it plays, and the 6 s AAC file is a sound-only
    // song. Tests copy these files with Place and never use them in place.
    static void SetUpTestSuite() {
        media = new TempDir();
        // A black picture, so that a subtitle line is the only bright thing on it; long enough
        // to switch subtitles while it plays.
        ASSERT_TRUE(
            Ffmpeg("-f lavfi -i color=c=black:size=320x240:rate=25:duration=15 "
                   "-f lavfi -i sine=frequency=440:duration=15 -c:v libx264 -preset "
                   "ultrafast -pix_fmt yuv420p -c:a aac -ac 2 -shortest",
                   *media / "black.mp4"));
        ASSERT_TRUE(
            Ffmpeg("-f lavfi -i sine=frequency=440:duration=6 -c:a aac", *media / "song.m4a"));
    }
    static void TearDownTestSuite() {
        delete media;
        media = nullptr;
    }

    // Each test gets a fresh area, an mpv engine with the null audio output, and a wrapper created
    // over it. The feature is built last, because it takes the created player and the lyrics
    // server's base address.
    void SetUp() override {
        area = std::make_unique<QWidget>();
        area->setGeometry(40, 40, 320, 240);
        area->show();
        mpv = std::make_unique<MpvEngine>(MpvEngine::Options{{"ao", "null"}});
        player = PlayerEngine(mpv.get());
        ASSERT_TRUE(player.Create(area->winId(), 0, 0, 320, 240, &listener));
        feature =
            std::make_unique<SubtitlesAndLyrics>(player, menu, chooser, FetchUrl, lyrics.Url(""));
    }
    // Tears down in reverse order. The feature uses the player, the player drives mpv, and mpv
    // draws into the area, so each one goes before what it depends on.
    void TearDown() override {
        feature.reset();
        player.Destroy();
        mpv.reset();
        area.reset();
    }

    // Copies a made file into this test's own folder, so neighbours do not leak between tests.
    std::string Place(const std::string& made, const std::string& name) {
        // copy_file with default options throws if the target already exists, so a name can be
        // placed only once per test.
        std::filesystem::copy_file(*media / made, folder / name);
        return (folder / name).string();
    }
    // Waits up to 10 s for the listener's open count to be positive. A second open in the same
    // test must first reset `opened`, or the wait passes at once.
    void OpenAndWait(const std::string& address) {
        player.Open(address);
        ASSERT_TRUE(QTest::qWaitFor([&] { return listener.opened > 0; }, 10000));
    }

    // Grabs the video widget, saves the picture for inspection, and counts bright pixels near the
    // bottom. On the black video, subtitle or lyric text is the only bright content there.
    int BrightPixelsAtTheBottom(const std::string& saveAs) const {
        const QImage shot = mpv->VideoWidget()->grab().toImage();
        shot.save(QString::fromStdString(saveAs));
        return test::BrightPixelsAtTheBottom(shot);
    }

    static TempDir* media;
    TempDir folder;
    FixtureServer lyrics;
    RecordingListener listener;
    std::unique_ptr<QWidget> area;
    std::unique_ptr<MpvEngine> mpv;
    PlayerEngine player;
    RecordingMenu menu;
    ScriptedChooser chooser;
    std::unique_ptr<SubtitlesAndLyrics> feature;
};

TempDir* SubtitlesAndLyricsTest::media = nullptr;

// The path on the lyrics fixture server that the feature requests.
const std::string kLyricsPath = "/new/app/i/krc.php";

// A .srt file with the video's base name is loaded automatically. The choose item then shows the
// loaded path, one stream is listed and the first track is checked. Patterns are the base list
// followed by each engine kind with "*." added. For example, kinds "srt;ass" add ";*.srt;*.ass",
// so srt appears twice.
TEST_F(SubtitlesAndLyricsTest, SameNamedSrtLoadsShowsAndCanBeSwitchedOff) {
    const std::string video = Place("black.mp4", "movie.mp4");
    WriteFile(folder / "movie.srt", "1\n00:00:00,000 --> 00:00:15,000\nHELLO SUBTITLE\n");
    OpenAndWait(video);
    feature->AutoLoadSubtitle(video, false);

    const std::string srt = (folder / "movie.srt").string();
    EXPECT_EQ(menu.chooseText, Gbk("已载入字幕：") + srt);
    ASSERT_EQ(menu.streams.size(), 1u);
    EXPECT_EQ(menu.checked, command::kFirstSubtitleTrack);
    // The fixed patterns come first, then every kind the engine names, duplicates kept.
    EXPECT_EQ(feature->Patterns(),
              std::string(kBaseSubtitlePatterns) + ";*." +
                  ReplaceAll(player.GetConfig(EngineConfig::SubtitleKinds), ";", ";*."));
    EXPECT_TRUE(
        StartsWith(feature->Patterns(), "*.srt;*.ass;*.ssa;*.smi;*.idx;*.sub;*.sup;*.srt;"));

    // The screenshot is written into the working directory and its path printed, so the picture
    // can be looked at after the run.
    const std::string shot = (std::filesystem::current_path() / "subtitle-on-video.png").string();
    ASSERT_TRUE(QTest::qWaitFor([&] { return BrightPixelsAtTheBottom(shot) > 50; }, 5000));
    std::cout << "screenshot with the subtitle line: " << shot << "\n";

    // "Off" takes the line off the picture; the stream entry brings it back.
    EXPECT_EQ(player.GetConfig(EngineConfig::SubtitleStream), "1");
    // The subtitle stream reads "1" while a track shows and "0" when off. The pixel waits confirm
    // that the picture follows: more than 50 bright pixels when on, none when off.
    EXPECT_TRUE(feature->ChooseSubtitleItem(command::kSubtitleOff));
    EXPECT_EQ(menu.checked, command::kSubtitleOff);
    EXPECT_EQ(player.GetConfig(EngineConfig::SubtitleStream), "0");
    EXPECT_TRUE(QTest::qWaitFor([&] { return BrightPixelsAtTheBottom(shot) == 0; }, 5000));
    EXPECT_TRUE(feature->ChooseSubtitleItem(command::kFirstSubtitleTrack));
    EXPECT_EQ(menu.checked, command::kFirstSubtitleTrack);
    EXPECT_EQ(player.GetConfig(EngineConfig::SubtitleStream), "1");
    EXPECT_TRUE(QTest::qWaitFor([&] { return BrightPixelsAtTheBottom(shot) > 50; }, 5000));
    // Past the listed streams, and other commands, are not this feature's.
    EXPECT_FALSE(feature->ChooseSubtitleItem(command::kFirstSubtitleTrack + 1));
    EXPECT_FALSE(feature->ChooseSubtitleItem(command::kSubtitleFile));
}

// Only the engine's first kind (srt) is looked for beside the file, so movie.ass is ignored and
// the menu stays in its reset state.
TEST_F(SubtitlesAndLyricsTest, OnlyTheEnginesFirstKindIsLookedForAndLiveStreamsNone) {
    const std::string video = Place("black.mp4", "movie.mp4");
    WriteFile(folder / "movie.ass", "[Script Info]\n");
    OpenAndWait(video);
    ASSERT_TRUE(StartsWith(player.GetConfig(EngineConfig::SubtitleKinds), "srt;"));
    feature->AutoLoadSubtitle(video, false);
    EXPECT_EQ(menu.chooseText, Gbk("选择外挂字幕"));
    EXPECT_TRUE(menu.streams.empty());
    EXPECT_EQ(menu.checked, command::kSubtitleOff);
    EXPECT_TRUE(player.GetConfig(EngineConfig::SubtitleFile).empty());

    // Live mode resets the menu and the patterns and looks for nothing.
    WriteFile(folder / "movie.srt", "1\n00:00:00,000 --> 00:00:15,000\nX\n");
    // In live mode the patterns go back to the base list even though movie.srt now exists. A later
    // chooser question then offers only those base patterns.
    feature->AutoLoadSubtitle(video, true);
    EXPECT_EQ(feature->Patterns(), kBaseSubtitlePatterns);
    EXPECT_EQ(menu.chooseText, Gbk("选择外挂字幕"));

    // A chosen file is loaded and listed; cancelling changes nothing.
    feature->ChooseSubtitleFile();
    EXPECT_TRUE(menu.streams.empty());
    chooser.answer = (folder / "movie.srt").string();
    feature->ChooseSubtitleFile();
    ASSERT_EQ(chooser.asked.size(), 2u);
    EXPECT_EQ(chooser.asked[1], Gbk("打开指定字幕文件|字幕文件(") +
                                    std::string(kBaseSubtitlePatterns) + ")|" +
                                    std::string(kBaseSubtitlePatterns));
    EXPECT_EQ(menu.streams.size(), 1u);
    EXPECT_EQ(menu.checked, command::kFirstSubtitleTrack);
}

// Uses the real menus through SubtitleMenuAdapter instead of RecordingMenu. After a second file is
// chosen, the choose item still shows the first path loaded, and the list has 3 base items, a
// separator and 2 streams.
TEST_F(SubtitlesAndLyricsTest, PlayerMenuKeepsOneTrackListAndOneCheckMark) {
    Menus menus;
    menus.BuildMenus();
    SubtitleMenuAdapter port(menus);
    SubtitlesAndLyrics withMenus(player, port, chooser, FetchUrl, lyrics.Url(""));
    const std::string video = Place("black.mp4", "movie.mp4");
    WriteFile(folder / "movie.srt", "1\n00:00:00,000 --> 00:00:15,000\nA\n");
    WriteFile(folder / "other.srt", "1\n00:00:00,000 --> 00:00:15,000\nB\n");
    OpenAndWait(video);
    withMenus.AutoLoadSubtitle(video, false);
    const std::string loaded = Gbk("已载入字幕：") + (folder / "movie.srt").string();
    EXPECT_EQ(menus.Text(command::kSubtitleFile), loaded);
    EXPECT_TRUE(menus.IsChecked(command::kFirstSubtitleTrack));
    EXPECT_FALSE(menus.IsChecked(command::kSubtitleOff));

    chooser.answer = (folder / "other.srt").string();
    withMenus.ChooseSubtitleFile();
    // Base items, one separator, the two streams.
    EXPECT_EQ(menus.Menu(Menus::Subtitle)->actions().size(), 3 + 1 + 2);
    EXPECT_EQ(menus.Text(command::kSubtitleFile), loaded);

    // Clicks on the items, as the player's menu routes them: the engine shows the chosen track
    // (the file added last was showing) and only the chosen item keeps a mark.
    CommandHandlers handlers;
    handlers.chooseSubtitleItem = [&](int32_t id) { withMenus.ChooseSubtitleItem(id); };
    menus.SetHandlers(handlers);
    // Triggers each action whose data equals the id, as a click routed by the player's menu would.
    const auto click = [&](int32_t id) {
        for (QAction* action : menus.Menu(Menus::Subtitle)->actions())
            if (action->data().toInt() == id)
                action->trigger();
    };
    // One character per item, for off, first and second track: "x" checked, "-" not.
    const auto marks = [&] {
        std::string checked;
        for (const int id : {command::kSubtitleOff, command::kFirstSubtitleTrack,
                             command::kFirstSubtitleTrack + 1})
            checked += menus.IsChecked(id) ? "x" : "-";
        return checked;
    };
    EXPECT_EQ(player.GetConfig(EngineConfig::SubtitleStream), "2");
    click(command::kFirstSubtitleTrack);
    EXPECT_EQ(player.GetConfig(EngineConfig::SubtitleStream), "1");
    EXPECT_EQ(marks(), "-x-");
    click(command::kFirstSubtitleTrack + 1);
    EXPECT_EQ(player.GetConfig(EngineConfig::SubtitleStream), "2");
    EXPECT_EQ(marks(), "--x");
    click(command::kSubtitleOff);
    EXPECT_EQ(player.GetConfig(EngineConfig::SubtitleStream), "0");
    EXPECT_EQ(marks(), "x--");
    // Choosing the checked "off" again keeps it checked.
    click(command::kSubtitleOff);
    EXPECT_EQ(marks(), "x--");
}

// A local song with no .lrc beside it is fetched once with GET. The keyword is the file name
// without its extension, and the length is the duration in milliseconds, about 6000 for the 6 s
// file. The text reaches the engine converted, and a copy is saved beside the song, readable and
// writable by its owner only.
TEST_F(SubtitlesAndLyricsTest, LocalSongFetchesLyricsOnceAndKeepsThemBeside) {
    const std::string lrc = "[00:00.50]第一行\r\n[00:01.50]第二行\r\n";
    lyrics.Reply(kLyricsPath, lrc, "text/plain; charset=utf-8");
    const std::string song = Place("song.m4a", "song.m4a");
    OpenAndWait(song);
    feature->AutoLoadSubtitle(song, false);
    EXPECT_TRUE(feature->LoadLyrics(song, "song.m4a"));

    ASSERT_EQ(lyrics.RequestCount(), 1u);
    const RecordedRequest request = lyrics.LastRequest();
    EXPECT_EQ(request.method, "GET");
    const std::string fixed = "type=0&cmd=200&keyword=song&timelength=";
    ASSERT_TRUE(StartsWith(request.query, fixed));
    // stoi reads the leading digits and stops at the first character that is not a digit.
    const int length = std::stoi(request.query.substr(fixed.size()));
    EXPECT_NEAR(length, 6000, 200);
    EXPECT_EQ(player.GetConfig(EngineConfig::LyricText), Gbk(lrc));
    // Saved as the text the engine got (code page 936), for the next play.
    EXPECT_EQ(ReadFile(folder / "song.lrc"), Gbk(lrc));
    EXPECT_EQ(std::filesystem::status(folder / "song.lrc").permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return ContainsText(player.GetConfig(EngineConfig::SubtitleStreams), "lyrics"); },
        5000));
    // The lyric line shows over the picture area of a song.
    const std::string shot = (std::filesystem::current_path() / "lyrics-over-song.png").string();
    EXPECT_TRUE(QTest::qWaitFor([&] { return BrightPixelsAtTheBottom(shot) > 50; }, 4000));
    std::cout << "screenshot with a lyric line: " << shot << "\n";

    // Reset so that OpenAndWait waits for this second open. This time the saved .lrc is used, with
    // no new request, and its path is handed to the engine as the lyric file.
    listener.opened = 0;
    OpenAndWait(song);
    EXPECT_TRUE(feature->LoadLyrics(song, "song.m4a"));
    EXPECT_EQ(lyrics.RequestCount(), 1u);
    EXPECT_EQ(player.GetConfig(EngineConfig::LyricFile), (folder / "song.lrc").string());
}

// For a streamed address, the keyword is the title without its extension, percent-encoded as
// UTF-8. The space becomes %20 and '%' becomes %25, while the apostrophe stays. No .lrc file is
// written anywhere under the media folder.
TEST_F(SubtitlesAndLyricsTest, StreamedSongNeverWritesALyricFile) {
    FixtureServer radio;
    radio.Reply("/live/radio.m4a", ReadFile(*media / "song.m4a"), "audio/mp4");
    lyrics.Reply(kLyricsPath, "[00:00.50]line\n");
    const std::string address = radio.Url("/live/radio.m4a");
    OpenAndWait(address);
    EXPECT_TRUE(feature->LoadLyrics(address, Gbk("电台's 100%.m4a")));
    EXPECT_TRUE(ContainsText(lyrics.LastRequest().query,
                             "keyword=%E7%94%B5%E5%8F%B0's%20100%25&timelength="));
    EXPECT_EQ(player.GetConfig(EngineConfig::LyricText), "[00:00.50]line\n");
    for (const auto& entry : std::filesystem::recursive_directory_iterator(media->Path()))
        EXPECT_NE(entry.path().extension(), ".lrc") << entry.path();

    // An answer without a time tag shows the no-lyrics line.
    lyrics.Reply(kLyricsPath, "");
    // An empty answer has no time tag, so the engine gets the fixed no-lyrics line instead.
    EXPECT_TRUE(feature->LoadLyrics(address, "radio"));
    EXPECT_EQ(player.GetConfig(EngineConfig::LyricText), Gbk("[00:00.92]暂无歌词"));
}

TEST_F(SubtitlesAndLyricsTest, LyricsDownloadedForAnOlderRequestAreDropped) {
    lyrics.Reply(kLyricsPath, "[00:00.50]line\n");
    const std::string song = Place("song.m4a", "song.m4a");
    int runs = 0;
    // The download runs away from this thread; a newer request began before it ended.
    SubtitlesAndLyrics feature(player, menu, chooser, FetchUrl, lyrics.Url(""),
                               [&runs](std::function<void()> work) {
                                   // This runner does the download on another thread and waits for
                                   // it. It then returns false, which stands for a newer request
                                   // having begun, so LoadLyrics returns false. The one answer
                                   // fetched is dropped: the lyric text is unchanged and no file
                                   // is saved.
                                   ++runs;
                                   std::thread(std::move(work)).join();
                                   return false;
                               });
    OpenAndWait(song);
    const std::string before = player.GetConfig(EngineConfig::LyricText);
    EXPECT_FALSE(feature.LoadLyrics(song, "song.m4a"));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(lyrics.RequestCount(), 1u);
    EXPECT_EQ(player.GetConfig(EngineConfig::LyricText), before);
    EXPECT_FALSE(std::filesystem::exists(folder / "song.lrc"));
}

// Once the engine reports a video width above 0, the media is not sound-only, so LoadLyrics
// refuses and no request is made.
TEST_F(SubtitlesAndLyricsTest, VideoIsNotSoundOnly) {
    const std::string video = Place("black.mp4", "clip.mp4");
    OpenAndWait(video);
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.GetVideoWidth() > 0; }, 5000));
    EXPECT_FALSE(feature->LoadLyrics(video, "clip.mp4"));
    EXPECT_EQ(lyrics.RequestCount(), 0u);
}

// A report read from a player with nothing open gives the single no-information line. The test
// then waits until the engine reports state 5, a width and a frame rate, so the report has all its
// parts. 320 x 240 reduces to a 4:3 aspect, and the size line uses FormatFileSize of the real
// file.
TEST_F(SubtitlesAndLyricsTest, PropertiesReportOfAPlayingVideo) {
    PropertiesWindow empty(nullptr, BuildPropertiesReport(ReadPropertiesValues(player, "U", "t")),
                           "");
    EXPECT_EQ(empty.ReportBox()->toPlainText(), QString::fromUtf8("没有任何信息"));

    const std::string video = Place("black.mp4", "clip.mp4");
    OpenAndWait(video);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return player.GetState() == 5 && player.GetVideoWidth() > 0 &&
                   !player.GetConfig(EngineConfig::FrameRate).empty();
        },
        10000));
    const PropertiesValues values = ReadPropertiesValues(player, "ABC123", "clip.mp4");
    const std::string report = BuildPropertiesReport(values);
    EXPECT_TRUE(ContainsText(report, Gbk("    分辨率：320 x 240\r\n")));
    EXPECT_TRUE(ContainsText(report, Gbk("    纵横比：4:3\r\n")));
    EXPECT_TRUE(ContainsText(report, Gbk("    实时帧率：") + values.frameRate + "\r\n"));
    EXPECT_TRUE(ContainsText(report, Gbk("    声道：立体声\r\n")));
    EXPECT_TRUE(ContainsText(report, Gbk("    设备UUID：ABC123\r\n")));
    const auto size = static_cast<int64_t>(std::filesystem::file_size(video));
    EXPECT_TRUE(ContainsText(report, Gbk("    文件大小：") + FormatFileSize(size) + "\r\n"));
    EXPECT_TRUE(EndsWith(report, Gbk("    文件名称：clip.mp4")));

    // The report reads the sound channel from the engine each time, so setting "3" changes its
    // line.
    player.SetConfig(EngineConfig::SoundChannel, "3");
    EXPECT_TRUE(ContainsText(BuildPropertiesReport(ReadPropertiesValues(player, "", "")),
                             Gbk("    声道：左右混合\r\n")));

    // The window has a fixed 600 x 300 size. It shows the report and the address in two read-only
    // boxes at fixed positions, with the address box holding the media path.
    PropertiesWindow window(nullptr, report, video);
    window.show();
    EXPECT_EQ(window.size(), QSize(600, 300));
    EXPECT_EQ(window.windowTitle(), QString::fromUtf8("属性"));
    EXPECT_TRUE(window.ReportBox()->isReadOnly());
    EXPECT_TRUE(window.AddressBox()->isReadOnly());
    EXPECT_EQ(window.ReportBox()->geometry(), QRect(10, 5, 580, 180));
    EXPECT_EQ(window.AddressBox()->geometry(), QRect(10, 190, 580, 68));
    EXPECT_EQ(window.AddressBox()->toPlainText().toStdString(), video);
    EXPECT_TRUE(window.ReportBox()->toPlainText().contains(QString::fromUtf8("分辨率：320 x 240")));
}

}  // namespace
}  // namespace norla::test
