#pragma once
// Connects the desktop's media controls and screensaver to the running player.
#include <memory>

#include "player/platform/qt/DesktopControls.h"

namespace norla {

class Application;

std::unique_ptr<DesktopControls> ConnectDesktopControls(Application& app);

}  // namespace norla
