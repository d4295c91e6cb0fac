#pragma once
// The settings that source resolution reads: outside hosts, salts and video sites.
#include "player/core/PlayerSettings.h"
#include "player/sources/AddressIntake.h"

namespace norla {

// "videosites" and the music service's "kgsearchurl", "kgaudiourl", "kgvideourl",
// "kgaudiosalt" and "kgvideosalt".
IntakeSettings IntakeSettingsFrom(const HostSettings& hosts);

}  // namespace norla
