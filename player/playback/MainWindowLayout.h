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
constexpr int kSeekBarInset = 20;   // from the player area's left edge
constexpr int kHoverTipAbove = 25;  // the tip's top above the seek bar's
constexpr int kVolumePopupHeight = 100;
constexpr int kVolumePopupGap = 4;  // between the popup and its button

MainWindowLayout ComputeMainWindowLayout(int clientWidth, int clientHeight);
// In the main window's client coordinates: the seek bar hangs inside the bottom edge of the player
// area, the volume popup stands above its button.
PopupPlaces ComputePopupPlaces(const MainWindowLayout& layout);
// The seek bar inside the bottom edge of a full-screen window of this size.
Box ComputeFullscreenSeekBar(int width, int height);

}  // namespace norla
