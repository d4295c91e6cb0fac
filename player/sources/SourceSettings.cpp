#include "player/sources/SourceSettings.h"

#include "player/core/Settings.h"

namespace norla {

IntakeSettings ReadIntakeSettings(const SettingsStore& store) {
    IntakeSettings settings;
    settings.videoSites = ReadHostSetting(store, "videosites");
    settings.music.searchUrl = ReadHostSetting(store, "kgsearchurl");
    settings.music.audioUrl = ReadHostSetting(store, "kgaudiourl");
    settings.music.videoUrl = ReadHostSetting(store, "kgvideourl");
    settings.music.audioSalt = ReadHostSetting(store, "kgaudiosalt");
    settings.music.videoSalt = ReadHostSetting(store, "kgvideosalt");
    return settings;
}

}  // namespace norla
