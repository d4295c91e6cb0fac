#pragma once
// The subtitle submenu of the player's menus, as the subtitle feature changes it.
#include "player/playback/SubtitlesAndLyrics.h"
#include "player/ui/window/Menus.h"

namespace norla {

class SubtitleMenuAdapter : public SubtitleMenuPort {
  public:
    explicit SubtitleMenuAdapter(Menus& menus) : menus_(menus) {}

    void ResetSubtitleMenu() override;
    void SetChooseItemText(std::string_view text) override;
    void AppendStreamItems(const std::vector<std::string>& names) override;
    void CheckItem(int command) override;

  private:
    Menus& menus_;
    int streams_ = 0;
};

}  // namespace norla
