/*
 * Shows the guide window over the listed channels that match the page's search text. Each showing
 * builds a fresh GuideGrid from the GuideFiles board. It also starts the playing channel's current
 * programme from its beginning through its archive. Open asks the page for its search text and
 * starts a one-second timer. The first of the two to arrive shows the window; the other is dropped
 * by the request number. The window is created once and reused.
 */
#include "player/ui/app/ProgrammeGuide.h"

#include <QTimer>

#include <chrono>

#include "player/channels/ChannelPage.h"
#include "player/channels/ChannelSearch.h"
#include "player/core/DiagnosticsLog.h"
#include "player/core/Text.h"
#include "player/platform/StatusLine.h"
#include "player/ui/app/GuideFiles.h"
#include "player/ui/dialogs/GuideWindow.h"

namespace norla {
namespace {

// The page answers within milliseconds; a page still busy by then gives no filter.
constexpr int kSearchAnswerMs = 1000;

int64_t SystemSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

ProgrammeGuide::ProgrammeGuide(ProgrammeGuideParts parts, Clock clock)
    : parts_(std::move(parts)), clock_(clock ? std::move(clock) : Clock(SystemSeconds)) {}

ProgrammeGuide::~ProgrammeGuide() = default;

std::shared_ptr<const GuideGrid> ProgrammeGuide::MakeGrid(std::string_view search) const {
    // The grid is built against the clock read once here, and it is shared read-only with the
    // window.
    return std::make_shared<const GuideGrid>(
        ChannelsMatching(parts_.pages.ListedChannels(), search), parts_.guide.Board(), clock_());
}

void ProgrammeGuide::Open() {
    // A newer Open makes the answers to any earlier one stale.
    const uint64_t request = ++openRequest_;
    // Whichever comes first opens the window: the page's answer, or the deadline without it.
    const auto answered = [this, alive = std::weak_ptr<bool>(alive_),
                           request](std::string_view search) {
        // The page's callback is not tied to this object. The weak pointer expires with alive_, so
        // a late answer returns before touching openRequest_.
        if (!alive.lock() || request != openRequest_)
            return;
        // For example, Open sets the counter to 3 and the page answers first: 3 matches, the
        // counter becomes 4 and the window shows. The timer then fires with 3, which no longer
        // matches, and returns.
        ++openRequest_;
        Show(search);
    };
    parts_.pages.ReadSearchText([answered](std::string search) { answered(search); });
    // The deadline passes an empty search, so every listed channel is shown.
    QTimer::singleShot(kSearchAnswerMs, &parts_.owner, [answered] { answered({}); });
}

void ProgrammeGuide::Show(std::string_view search) {
    const auto began = std::chrono::steady_clock::now();
    // The actions are bound only when the window is first made. Later showings reuse the window
    // with the same actions.
    if (!window_) {
        GuideWindowActions actions;
        actions.play = parts_.play;
        actions.hint = [this](const std::string& hint) { parts_.status.ShowStatus(hint); };
        actions.remind = parts_.remind;
        window_ = std::make_unique<GuideWindow>(std::move(actions), &parts_.owner);
    }
    std::shared_ptr<const GuideGrid> grid = MakeGrid(search);
    // The row count is read before the grid is moved into the window.
    const size_t rows = grid->Rows();
    window_->Show(std::move(grid), parts_.playing(), clock_());
    LogEvent("guide", "window opened with " + std::to_string(rows) + " channels in " +
                          std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                                             std::chrono::steady_clock::now() - began)
                                             .count()) +
                          " ms");
}

void ProgrammeGuide::StartOver() {
    const std::string playing = parts_.playing();
    const std::shared_ptr<const GuideGrid> grid = MakeGrid();
    const GuideSpot spot = grid->Initial(playing);
    // The initial spot counts only when it is in range and its channel has the playing title.
    // Otherwise a NoArchive result leads to the hint.
    const bool found = spot.row < grid->Rows() && grid->Channel(spot.row).name == playing;
    const int64_t now = clock_();
    const GuidePlay play =
        found ? grid->FromStart(spot, now, SystemTimeZone()) : GuidePlay{GuideUse::NoArchive, {}};
    if (play.use == GuideUse::Archive) {
        // The title joins the channel and the programme with " · ".
        parts_.play(play.address, playing + Gbk(" · ") + Gbk(grid->At(spot)->title));
        return;
    }
    parts_.status.ShowStatus(NoArchiveHint());
}

}  // namespace norla
