#pragma once
// Subtitles beside the opened file, the subtitle menu's track list, and lyrics for sound-only
// media (a lyric file beside a local file, or the music service's lyrics, saved beside it).
// No Qt here: the menu and the file dialog are reached through the ports below.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "player/playback/CommandIds.h"
#include "player/playback/PlayerEngine.h"

namespace norla {

// The subtitle file filter before the engine's own kinds are added.
inline constexpr std::string_view kBaseSubtitlePatterns =
    "*.srt;*.ass;*.ssa;*.smi;*.idx;*.sub;*.sup";

// The "字幕" submenu as this feature changes it.
class SubtitleMenuPort {
  public:
    virtual ~SubtitleMenuPort() = default;
    // Back to "关闭" (checked), a separator and "选择外挂字幕".
    virtual void ResetSubtitleMenu() = 0;
    // The text of the choose-a-file item (command::kSubtitleFile).
    virtual void SetChooseItemText(std::string_view text) = 0;
    // A separator, then one item per name with commands from command::kFirstSubtitleTrack up, in
    // place of any earlier list.
    virtual void AppendStreamItems(const std::vector<std::string>& names) = 0;
    // Unchecks the first checked item from command::kSubtitleOff up and checks `command`.
    virtual void CheckItem(int command) = 0;
};

class SubtitleFileChooser {
  public:
    virtual ~SubtitleFileChooser() = default;
    // The open-file dialog with one filter: `filterText`, matching the ";"-separated
    // `patterns`. The chosen full path, or empty when cancelled.
    virtual std::string ChooseFile(std::string_view title, std::string_view filterText,
                                   std::string_view patterns) = 0;
};

// The path of a local address ("file://" removed), or empty for anything else.
std::string LocalFilePath(std::string_view address);

// `path` with the extension of its file name replaced by `extension` (added when the name has
// none); the folders before the name are never cut.
std::string WithExtension(std::string_view path, std::string_view extension);

class SubtitlesAndLyrics {
  public:
    using FetchFn = std::function<std::string(std::string_view url)>;
    // Runs the lyrics download away from the window's thread and waits for it; false when its
    // result must be dropped (a newer request began, or the wait gave up on it). Empty: the
    // download runs on the calling thread.
    using RunWork = std::function<bool(std::function<void()> work)>;

    // `lyricsUrl` is the "kglyricsurl" setting, a base URL with its scheme.
    SubtitlesAndLyrics(PlayerEngine& engine, SubtitleMenuPort& menu, SubtitleFileChooser& chooser,
                       FetchFn fetch, std::string lyricsUrl, RunWork runWork = {});

    // After every successful open of `address` (the last address played).
    void AutoLoadSubtitle(std::string_view address, bool liveMode);
    // Menu command::kSubtitleFile.
    void ChooseSubtitleFile();
    // Lists the engine's subtitle streams in the menu, the first one checked.
    void RefreshSubtitleStreams();
    // After AutoLoadSubtitle. True when the media is sound only (lyrics were handed over);
    // false too when the download's result was dropped.
    bool LoadLyrics(std::string_view address, std::string_view title);
    // Menu commands command::kSubtitleOff and command::kFirstSubtitleTrack up (that stream on).
    // False for others.
    bool ChooseSubtitleItem(int command);

    // The subtitle file filter's patterns.
    const std::string& Patterns() const { return patterns_; }

  private:
    PlayerEngine& engine_;
    SubtitleMenuPort& menu_;
    SubtitleFileChooser& chooser_;
    FetchFn fetch_;
    std::string lyricsUrl_;
    RunWork runWork_;
    std::string patterns_{kBaseSubtitlePatterns};
    int streamCount_ = 0;
};

}  // namespace norla
