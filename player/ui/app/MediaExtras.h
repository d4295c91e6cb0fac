#pragma once
// Subtitles, lyrics and the properties view, as the menus and the opened media ask for them.
#include <functional>
#include <memory>
#include <string>

#include "player/core/PlayerSettings.h"
#include "player/playback/SubtitlesAndLyrics.h"
#include "player/ui/app/SubtitleMenuAdapter.h"
#include "player/ui/dialogs/SubtitleFileDialog.h"

namespace norla {

class MainWindow;
class Menus;
class PlaybackController;
class PlayerEngine;
class SettingsStore;
struct DeviceIdentity;
struct PlayRecord;

// What the extras use; all of it outlives the MediaExtras object.
struct MediaExtrasParts {
    MainWindow& window;
    Menus& menus;
    PlayerEngine& engine;
    const HostSettings& hosts;
    PlaybackController& controller;
    const PlayRecord& record;
    const std::string& lastAddress;
    const DeviceIdentity& identity;
};

class MediaExtras {
  public:
    // `runMediaWork` runs the lyrics download on a worker; false when its result must be dropped.
    MediaExtras(MediaExtrasParts parts, std::function<bool(std::function<void()>)> runMediaWork);
    ~MediaExtras();

    // At every opened media's first frame: its subtitle file, then its lyrics.
    void AfterFirstFrame();
    // Menu command kSubtitleFile, and "off" or a listed track.
    void ChooseSubtitleFile();
    void ChooseSubtitleItem(int32_t command);
    // A fresh properties window with the values of the moment.
    void ShowProperties();
    // The guide's lines for the channel that plays, for the properties window.
    void SetGuideLines(std::function<std::string()> lines) { guideLines_ = std::move(lines); }

  private:
    // The menus are built only once the engine exists, so the feature is made on first use.
    SubtitlesAndLyrics& Feature();

    MediaExtrasParts parts_;
    std::function<std::string()> guideLines_;
    std::function<bool(std::function<void()>)> runMediaWork_;
    std::unique_ptr<SubtitleMenuAdapter> menu_;
    std::unique_ptr<SubtitleFileDialog> chooser_;
    std::unique_ptr<SubtitlesAndLyrics> feature_;
};

}  // namespace norla
