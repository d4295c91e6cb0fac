/*
 * Switches the main window into and out of full screen. While active, it disables the two open
 * commands and relabels the full-screen command, then resizes the engine's picture to the player
 * area.
 */
#include "player/ui/window/Fullscreen.h"

#include <QEvent>

#include "player/core/Text.h"
#include "player/ui/window/MainWindow.h"

namespace norla {

Fullscreen::Fullscreen(MainWindow& window, PlayerEngine& engine, Menus& menus)
    : window_(window), engine_(engine), menus_(menus) {}

bool Fullscreen::Active() const {
    return window_.FullscreenActive();
}

QWidget* Fullscreen::Window() const {
    return Active() ? &window_ : nullptr;
}

void Fullscreen::EnterFullscreen() {
    // Entering twice does nothing, so the menus and the engine size change only on a real switch.
    if (Active())
        return;
    ShowMenuState(true);
    window_.SetFullscreen(true);
    window_.activateWindow();
    const QWidget* player = window_.PlayerArea();
    // The area is read after SetFullscreen returns, so the engine gets the size the area has after
    // the switch.
    engine_.Move(0, 0, player->width(), player->height());
}

void Fullscreen::ToggleFullscreen() {
    if (Active())
        LeaveFullscreen();
    else
        EnterFullscreen();
}

void Fullscreen::LeaveFullscreen() {
    if (!Active())
        return;
    window_.SetFullscreen(false);
    ShowMenuState(false);
    const QWidget* player = window_.PlayerArea();
    engine_.Move(0, 0, player->width(), player->height());
}

void Fullscreen::ShowMenuState(bool active) {
    menus_.SetEnabled(command::kOpenFile, !active);
    menus_.SetEnabled(command::kOpenUrl, !active);
    menus_.SetText(command::kFullscreen, active ? Gbk("退出全屏(&Q)") : Gbk("全屏(&Q)"));
}

}  // namespace norla
