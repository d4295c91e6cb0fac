#pragma once
// The settings that source resolution reads: outside hosts, salts and video sites.
#include "player/core/PlayerSettings.h"
#include "player/sources/AddressIntake.h"

namespace norla {

// "videosites", the music service's "kgsearchurl", "kgaudiourl", "kgvideourl", "kgaudiosalt"
// and "kgvideosalt", and whether "updateurl" is configured (the parse module's host).
IntakeSettings IntakeSettingsFrom(const HostSettings& hosts);

}  // namespace norla
