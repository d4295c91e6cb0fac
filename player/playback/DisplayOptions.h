#pragma once
// The viewer's picture and sound options: sound channel, aspect ratio, hardware decoding,
// quality enhancement and the always-on-top mark. Each is applied to the engine, marked in the
// menus and kept in the settings store when it changes.
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "player/core/PlayerSettings.h"
#include "player/core/Settings.h"
#include "player/core/SettingsStore.h"
#include "player/playback/CommandIds.h"
#include "player/playback/PlayerEngine.h"

namespace norla {

// The text of the "on" item of the hardware decoding menu for the engine's outcome.
std::string HardwareItemText(std::string_view status, std::string_view detail);

class DisplayOptions {
  public:
    DisplayOptions(PlayerEngine& engine, PlayerSettings& settings, SettingsStore& store,
                   MenuItems& menus);

    // Applies the stored options once the menus exist.
    void ApplyStored();

    void SetSoundChannel(int32_t command);
    void SetAspectRatio(int32_t command);
    void SetHardwareDecoding(int32_t onOff);
    void SetQualityEnhancement(int32_t onOff);
    // Only the mark changes; `keepOnTop` (when set) follows it.
    void ToggleAlwaysOnTop();
    void SetKeepOnTop(std::function<void(bool)> keepOnTop) { keepOnTop_ = std::move(keepOnTop); }

    // For every opened media and every change of the picture size.
    void ReapplyHardwareDecoding() { SetHardwareDecoding(settings_.hard); }
    void ReapplyAspectRatio() { SetAspectRatio(settings_.ratio); }
    // The "on" item names what the engine reports of hardware decoding; the report comes after
    // the open, once the media's decoder is set up.
    void ShowHardwareOutcome();

  private:
    void Persist(const IntSetting& setting, int32_t value);

    PlayerEngine& engine_;
    PlayerSettings& settings_;
    SettingsStore& store_;
    MenuItems& menus_;
    std::function<void(bool)> keepOnTop_;
    std::map<std::string_view, int32_t> stored_;  // what the store holds, by setting name
};

}  // namespace norla
