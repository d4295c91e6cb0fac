#pragma once
// Connects the desktop's media controls and screensaver to the running player.
#include <functional>
#include <memory>
#include <string>

#include "player/platform/qt/DesktopControls.h"

namespace norla {

class ChannelZapping;
class MainWindow;
class PlaybackController;
class PlayerEngine;
struct PlayerSettings;
struct PlayRecord;

// Everything passed in outlives the returned controls.
std::unique_ptr<DesktopControls> ConnectDesktopControls(
    PlayerEngine& engine, PlaybackController& controller, PlayerSettings& settings,
    const PlayRecord& record, const std::string& lastAddress, MainWindow& window,
    ChannelZapping& zapping, std::function<void()> toggleFullscreen);

}  // namespace norla
