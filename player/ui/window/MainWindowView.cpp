/*
 * Carries out the playback view's calls on the main window's widgets. Text goes into the widgets
 * through FromLocal and comes back out through ToLocal.
 */
#include "player/ui/window/MainWindowView.h"

#include "player/platform/qt/QtText.h"

namespace norla {

void MainWindowView::SetStatusText(std::string_view text) {
    window_.StatusLabel()->setText(FromLocal(text));
    // Setting text also shows the label, so a hidden status label reappears.
    window_.StatusLabel()->show();
}

std::string MainWindowView::StatusText() const {
    return ToLocal(window_.StatusLabel()->text());
}

void MainWindowView::SetStopEnabled(bool enabled) {
    window_.StopButton()->setEnabled(enabled);
}

bool MainWindowView::StopEnabled() const {
    return window_.StopButton()->isEnabled();
}

void MainWindowView::ShowPauseButton(bool shown) {
    // Never both at once: hide first.
    if (shown) {
        window_.PlayButton()->hide();
        window_.PauseButton()->show();
    } else {
        window_.PauseButton()->hide();
        window_.PlayButton()->show();
    }
}

bool MainWindowView::SeekBarVisible() const {
    return window_.Seek()->isVisible();
}

void MainWindowView::SetSeekBarVisible(bool visible) {
    if (visible) {
        // The bar is placed before it is shown, so it appears where the current size and mode put
        // it, not where it was last placed.
        window_.PlacePopups();
        window_.Seek()->show();
    } else {
        window_.Seek()->hide();
    }
}

int MainWindowView::SeekBarWidth() const {
    return window_.Seek()->width();
}

void MainWindowView::SetPlayedWidth(int width) {
    window_.Seek()->SetPlayedWidth(width);
}

void MainWindowView::SetClockText(std::string_view text) {
    window_.Seek()->SetClockText(FromLocal(text));
}

bool MainWindowView::HoverTipVisible() const {
    return window_.Tip()->isVisible();
}

void MainWindowView::ShowHoverTip(int screenX, int screenY, std::string_view text) {
    HoverTip* tip = window_.Tip();
    tip->SetText(FromLocal(text));
    // The tip is a child of the window, so the screen point is mapped into the window's own
    // coordinates.
    tip->move(window_.mapFromGlobal(QPoint(screenX, screenY)));
    // show is called only when the tip is hidden, so a visible tip just moves and changes its
    // text.
    if (!tip->isVisible())
        tip->show();
}

void MainWindowView::HideHoverTip() {
    window_.Tip()->hide();
}

// The edge the seek bar hangs from, which in full screen lies just above the screen's bottom.
int MainWindowView::PlayerAreaBottom() const {
    return window_.SeekBarTop();
}

bool MainWindowView::VolumePopupVisible() const {
    return window_.Volume()->isVisible();
}

}  // namespace norla
