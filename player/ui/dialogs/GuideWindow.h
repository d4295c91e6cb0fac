#pragma once
// The "节目指南" window: the grid of the local page's channels and their programmes, the details
// of the selected one below it. A double-click or Enter plays (live, or from the archive), a
// programme to come only gives a hint; R or the menu's "提醒我" asks for a reminder; Escape
// closes.
#include <QLabel>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "player/guide/GuideGrid.h"
#include "player/ui/dialogs/GuideGridView.h"

namespace norla {

struct GuideWindowActions {
    // An address text to play with its title (GBK).
    std::function<void(const std::string& address, const std::string& title)> play;
    // A programme to come was asked to play: the hint (GBK) goes to the status line.
    std::function<void(const std::string& hint)> hint;
    // A reminder for the programme at that spot of the grid.
    std::function<void(const GuideGrid& grid, GuideSpot spot)> remind;
};

class GuideWindow : public QWidget {
    Q_OBJECT

  public:
    GuideWindow(GuideWindowActions actions, QWidget* parent = nullptr);

    // Shows `grid` at `now`, the programme on now of channel `playing` (GBK) selected.
    void Show(std::shared_ptr<const GuideGrid> grid, std::string_view playing, int64_t now);
    GuideGridView* View() const { return view_; }
    QLabel* Details() const { return details_; }
    // What Enter does on the selection; what the menu's start-over does.
    void PlaySelected(bool fromStart = false);

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void ShowDetails();
    void ShowMenu(QPoint screen);

    GuideWindowActions actions_;
    GuideGridView* view_;
    QLabel* details_;
    int64_t now_ = 0;
};

// The hint texts (GBK).
std::string NotYetHint();
std::string NoArchiveHint();

}  // namespace norla
