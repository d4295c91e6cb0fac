#pragma once
// The programme guide window on the window's side: opens it over the local page's channels (those
// its search field keeps) with the guide read for them, plays what it asks for through the player's
// play entry, and starts the programme on now over from its start ("从头播放").
#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "player/guide/GuideGrid.h"

namespace norla {

class ChannelPages;
class GuideFiles;
class GuideWindow;
class StatusLine;

struct ProgrammeGuideParts {
    QWidget& owner;
    ChannelPages& pages;
    GuideFiles& guide;
    StatusLine& status;
    // Plays an address text with its title (GBK): the player's own entry.
    std::function<void(const std::string& address, const std::string& title)> play;
    // The title of the channel playing (GBK), empty when nothing plays.
    std::function<std::string()> playing;
    // A reminder was asked for a programme of the grid.
    std::function<void(const GuideGrid& grid, GuideSpot spot)> remind;
};

class ProgrammeGuide {
  public:
    using Clock = std::function<int64_t()>;
    explicit ProgrammeGuide(ProgrammeGuideParts parts, Clock clock = {});
    ~ProgrammeGuide();
    ProgrammeGuide(const ProgrammeGuide&) = delete;
    ProgrammeGuide& operator=(const ProgrammeGuide&) = delete;

    // Opens once the page said what its search field holds (or without its filter when the
    // page does not answer in time).
    void Open();
    // The programme on now of the playing channel from its start; a hint when it cannot.
    void StartOver();
    // The window, once opened (for tests).
    GuideWindow* Window() const { return window_.get(); }

  private:
    std::shared_ptr<const GuideGrid> MakeGrid(std::string_view search = {}) const;
    void Show(std::string_view search);

    ProgrammeGuideParts parts_;
    Clock clock_;
    std::unique_ptr<GuideWindow> window_;
    // The page answers after a while: its answer finds out whether this is still there.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    uint64_t openRequest_ = 0;  // the open still waiting for the page, when it has this number
};

}  // namespace norla
