#pragma once
// The main window: player area (with the on-screen display over the picture), channel browser
// area, the control strip with its seven picture buttons and two labels, the three overlays and
// the seven timers. It lays itself out and reports what the user does; the playback, option and
// command logic live elsewhere.
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <functional>

#include "player/playback/MainWindowLayout.h"
#include "player/ui/window/ImageButton.h"
#include "player/ui/window/MainTimers.h"
#include "player/ui/window/OnScreenDisplay.h"
#include "player/ui/window/Popups.h"

namespace norla {

class MainWindow : public QWidget {
    Q_OBJECT
  public:
    MainWindow();

    // Re-applies the layout for the current client size (also after fullscreen ends).
    void LayoutMainWindow();
    // Re-places the seek bar and the volume popup over the player area, or the seek bar along
    // the bottom of the screen in full screen.
    void PlacePopups();
    // Full screen: the window covers the screen with the picture alone (page and control strip
    // hidden); the picture widget stays where it is, so its GL context lives on.
    void SetFullscreen(bool on);
    bool FullscreenActive() const { return fullscreenActive_; }
    // Screen y of the seek bar's top edge, inside the player area's bottom edge (in full screen,
    // the screen's). Pointing near it reveals the bar.
    int SeekBarTop() const;
    // Called by PlacePopups when it had to hide the hover tip while the seek bar shows.
    void SetHoverTipHiddenHandler(std::function<void()> handler) {
        hoverTipHidden_ = std::move(handler);
    }
    // Called once when the window is closing, before it goes away.
    void SetCloseHandler(std::function<void()> handler) { closing_ = std::move(handler); }

    QWidget* PlayerArea() const { return player_; }
    QWidget* BrowserArea() const { return browser_; }
    ImageButton* PlayButton() const { return play_; }
    ImageButton* PauseButton() const { return pause_; }
    ImageButton* StopButton() const { return stop_; }
    ImageButton* VolumeButton() const { return volume_; }
    ImageButton* MutedButton() const { return muted_; }
    ImageButton* SourcesButton() const { return sources_; }
    ImageButton* FullscreenButton() const { return fullscreen_; }
    QLabel* StatusLabel() const { return status_; }
    QLabel* VersionLabel() const { return version_; }
    SeekBar* Seek() const { return seekBar_; }
    HoverTip* Tip() const { return hoverTip_; }
    VolumePopup* Volume() const { return volumePopup_; }
    OnScreenDisplay* Osd() const { return osd_; }
    MainTimers& Timers() { return timers_; }
    const MainWindowLayout& Layout() const { return layout_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    ImageButton* MakeButton(const char* picture);
    QLabel* MakeLabel(const QString& text);
    void CentreOnScreen();
    void CentreWhenRestored();

    MainWindowLayout layout_;
    QWidget* player_;
    QWidget* browser_;
    ImageButton* play_;
    ImageButton* pause_;
    ImageButton* stop_;
    ImageButton* volume_;
    ImageButton* muted_;
    QLabel* status_;
    ImageButton* sources_;
    ImageButton* fullscreen_;
    QLabel* version_;
    SeekBar* seekBar_;
    HoverTip* hoverTip_;
    VolumePopup* volumePopup_;
    OnScreenDisplay* osd_;
    MainTimers timers_;
    bool fullscreenActive_ = false;
    bool centreWhenRestored_ = false;
    QElapsedTimer restored_;  // since the window came back from full screen
    bool closed_ = false;
    std::function<void()> hoverTipHidden_;
    std::function<void()> closing_;
};

}  // namespace norla
