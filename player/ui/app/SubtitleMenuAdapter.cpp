#include "player/ui/app/SubtitleMenuAdapter.h"

namespace norla {

void SubtitleMenuAdapter::ResetSubtitleMenu() {
    menus_.ResetSubtitleMenu();
    streams_ = 0;
}

void SubtitleMenuAdapter::SetChooseItemText(std::string_view text) {
    menus_.SetText(command::kSubtitleFile, text);
}

void SubtitleMenuAdapter::AppendStreamItems(const std::vector<std::string>& names) {
    // A later load lists the streams again: the earlier list goes, the loaded file's text stays.
    const std::string chooseText = menus_.Text(command::kSubtitleFile);
    menus_.ResetSubtitleMenu();
    menus_.SetText(command::kSubtitleFile, chooseText);
    menus_.AppendSubtitleTracks(names);
    streams_ = static_cast<int>(names.size());
}

void SubtitleMenuAdapter::CheckItem(int command) {
    // Qt has already toggled a clicked item, so every other item is unchecked, not just one.
    for (int id = command::kSubtitleOff; id < command::kFirstSubtitleTrack + streams_; ++id)
        menus_.SetChecked(id, id == command);
}

}  // namespace norla
