#pragma once
// The settings that source resolution reads: outside hosts, salts and video sites.
#include "player/core/SettingsStore.h"
#include "player/sources/AddressIntake.h"

namespace norla {

// "videosites" and the music service's "kgsearchurl", "kgaudiourl", "kgvideourl",
// "kgaudiosalt" and "kgvideosalt", each its default when unset.
IntakeSettings ReadIntakeSettings(const SettingsStore& store);

}  // namespace norla
