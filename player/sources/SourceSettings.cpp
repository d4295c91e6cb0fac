/*
 * Copies the host settings that address intake reads into an IntakeSettings value, field by field.
 */
#include "player/sources/SourceSettings.h"

#include "player/core/Settings.h"

namespace norla {

IntakeSettings IntakeSettingsFrom(const HostSettings& hosts) {
    IntakeSettings settings;
    settings.videoSites = hosts.videoSites;
    settings.music.searchUrl = hosts.musicSearchUrl;
    settings.music.audioUrl = hosts.musicAudioUrl;
    settings.music.videoUrl = hosts.musicVideoUrl;
    settings.music.audioSalt = hosts.musicAudioSalt;
    settings.music.videoSalt = hosts.musicVideoSalt;
    // The parse module counts as configured only when IsPlaceholderHost does not report the update
    // host as a placeholder.
    settings.moduleConfigured = !IsPlaceholderHost(hosts, &HostSettings::updateUrl);
    return settings;
}

}  // namespace norla
