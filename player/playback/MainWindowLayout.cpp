/*
 * Places each control from the client size: the browser takes a fixed strip on the right, the
 * control strip a fixed band below, and the buttons follow one another at 52-pixel steps.
 */
#include "player/playback/MainWindowLayout.h"

namespace norla {

MainWindowLayout ComputeMainWindowLayout(int w, int h) {
    MainWindowLayout l;
    // For a 1000 by 600 client the player is 740 by 550, and the browser starts at x 740.
    l.player = {0, 0, w - kBrowserWidth, h - kControlStripHeight};
    l.browser = {l.player.x + l.player.width, 0, kBrowserWidth, l.player.height};
    l.play = {26, l.player.height + 12, kButtonSize, kButtonSize};
    l.stop = {l.play.x + 52, l.play.y, kButtonSize, kButtonSize};
    l.volume = {l.stop.x + 52, l.stop.y, kButtonSize, kButtonSize};
    // The status text fills the gap between volume and sources; at width 1000 it starts at x 178
    // and is 740 - 130 - 175 = 435 wide.
    l.status = {l.stop.x + 100, l.stop.y - 3, l.player.width - l.volume.x - 175, 32};
    l.sources = {l.status.x + l.status.width + 50, l.stop.y, kButtonSize, kButtonSize};
    l.fullscreen = {l.sources.x + 52, l.stop.y, kButtonSize, kButtonSize};
    l.version = {w - 140, l.status.y, 100, 32};
    return l;
}

PopupPlaces ComputePopupPlaces(const MainWindowLayout& l) {
    PopupPlaces p;
    p.seekBar = {l.player.x + kSeekBarInset, l.player.y + l.player.height - kSeekBarHeight,
                 l.player.width - kSeekBarInset, kSeekBarHeight};
    p.hoverTip = {l.player.x + 20, p.seekBar.y - kHoverTipAbove, 60, 20};
    p.volumePopup = {l.volume.x + 4, l.volume.y - kVolumePopupHeight - kVolumePopupGap, 30,
                     kVolumePopupHeight};
    return p;
}

Box ComputeFullscreenSeekBar(int width, int height) {
    return {kSeekBarInset, height - kSeekBarHeight, width - kSeekBarInset, kSeekBarHeight};
}

}  // namespace norla
