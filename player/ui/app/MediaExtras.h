#pragma once
// Subtitles, lyrics and the properties view, wired into the application and its menus.
#include <memory>

#include "player/playback/SubtitlesAndLyrics.h"
#include "player/ui/app/SubtitleMenuAdapter.h"
#include "player/ui/dialogs/SubtitleFileDialog.h"

namespace norla {

class Application;
class Commands;

class MediaExtras {
  public:
    // `app` and `commands` outlive the object.
    MediaExtras(Application& app, Commands& commands);

  private:
    // The menus exist only once the engine does, so the feature is made on first use.
    SubtitlesAndLyrics* Feature();
    void ShowProperties();

    Application& app_;
    Commands& commands_;
    std::unique_ptr<SubtitleMenuAdapter> menu_;
    std::unique_ptr<SubtitleFileDialog> chooser_;
    std::unique_ptr<SubtitlesAndLyrics> feature_;
};

}  // namespace norla
