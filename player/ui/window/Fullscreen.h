#pragma once
// Full screen: the main window covers the screen with the picture alone. The picture widget is
// never moved to another window, so its GL context and the playing media carry on untouched.
#include <QObject>

#include "player/playback/PlayerEngine.h"
#include "player/ui/window/Menus.h"

namespace norla {

class MainWindow;

class Fullscreen : public QObject {
    Q_OBJECT
  public:
    Fullscreen(MainWindow& window, PlayerEngine& engine, Menus& menus);

    void EnterFullscreen();
    void ToggleFullscreen();
    bool Active() const;
    // The window that covers the screen, null when not in full screen.
    QWidget* Window() const;

  private:
    void LeaveFullscreen();
    void ShowMenuState(bool active);

    MainWindow& window_;
    PlayerEngine& engine_;
    Menus& menus_;
};

}  // namespace norla
