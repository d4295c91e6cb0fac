#pragma once
// The fixed arithmetic of the main window: where every control and popup goes for a client size.
namespace norla {

struct Box {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Box&) const = default;
};

struct MainWindowLayout {
    Box player;
    Box browser;
    Box play;  // the pause button shares this place
    Box stop;
    Box volume;  // the muted-volume button shares this place
    Box status;
    Box sources;
    Box fullscreen;
    Box version;
};

struct PopupPlaces {
    Box seekBar;
    Box hoverTip;
    Box volumePopup;
};

constexpr int kBrowserWidth = 260;
constexpr int kControlStripHeight = 50;
constexpr int kButtonSize = 25;
constexpr int kSeekBarHeight = 24;
constexpr int kSeekBarInset = 20;  // from the player area's left edge

MainWindowLayout ComputeMainWindowLayout(int clientWidth, int clientHeight);
// `windowLeft`/`windowTop` are the main window's outer screen position.
PopupPlaces ComputePopupPlaces(int windowLeft, int windowTop, const MainWindowLayout& layout);
// The seek bar inside the bottom edge of a fullscreen window placed at `screen`: below it there
// is no room.
Box ComputeFullscreenSeekBar(const Box& screen);

}  // namespace norla
