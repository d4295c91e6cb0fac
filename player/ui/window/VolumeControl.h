#pragma once
// The volume popup over the volume button, its show/hide rules and the mute toggle.
#include <cstdint>

#include "player/core/PlayerSettings.h"
#include "player/playback/PlayerEngine.h"

namespace norla {

class MainWindow;

struct VolumeLevel {
    int32_t volume;    // 0 to 100
    int32_t levelTop;  // top of the level bar inside the popup
};

// The volume for a pointer at `y` inside a popup `height` pixels high: the top is 100, each
// pixel lower takes off 100 / height. A pointer dragged past the popup's edges stays in range.
VolumeLevel VolumeAtPointer(int y, int height);

class VolumeControl {
  public:
    VolumeControl(MainWindow& window, PlayerEngine& engine, PlayerSettings& settings);

    // The engine takes the stored volume; the level bar shows it.
    void ApplyStoredVolume();
    void ApplyPointer(int y);
    void ToggleMute();
    bool Muted() const;

    void ButtonEntered();
    void ButtonLeft();
    void PopupEntered();
    void PopupLeft();

  private:
    void StartHideTimer(int intervalMs);
    void HidePopup();

    MainWindow& window_;
    PlayerEngine& engine_;
    PlayerSettings& settings_;
};

}  // namespace norla
