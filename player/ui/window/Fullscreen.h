#pragma once
// Fullscreen: the player area moves into a frameless full-screen window and back. The engine's
// window stays inside the player area throughout.
#include <QPointer>
#include <QWidget>

#include "player/playback/PlayerEngine.h"
#include "player/ui/window/Menus.h"

namespace norla {

class MainWindow;

class Fullscreen : public QObject {
    Q_OBJECT
  public:
    Fullscreen(MainWindow& window, PlayerEngine& engine, Menus& menus);
    ~Fullscreen() override;

    void EnterFullscreen();
    // Closes the fullscreen window, which brings the player area back.
    void ToggleFullscreen();
    bool Active() const { return !screen_.isNull(); }
    QWidget* Window() const { return screen_.data(); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void LeaveFullscreen();
    void FitPlayer();

    MainWindow& window_;
    PlayerEngine& engine_;
    Menus& menus_;
    QPointer<QWidget> screen_;
};

}  // namespace norla
