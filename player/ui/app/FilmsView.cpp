/*
 * Keeps resume positions for non-live Xtream items and offers the next episode. StateChanged is
 * fed the engine's state. Opening starts tracking when the last address is a film or episode. The
 * first Playing seeks to the kept position and starts a one-second sampler, which writes the
 * position whenever it has moved kKeepEverySeconds. Stopped ends tracking, and a natural end to an
 * episode offers the one after. The films window and the prompt are made on demand.
 */
#include "player/ui/app/FilmsView.h"

#include <cstdlib>
#include <ctime>

#include "player/core/RunPaths.h"
#include "player/core/Text.h"
#include "player/films/FilmShelf.h"
#include "player/films/ResumePositions.h"
#include "player/platform/StatusLine.h"
#include "player/platform/qt/QtText.h"
#include "player/playback/PlaybackController.h"
#include "player/playback/PlayerEngine.h"
#include "player/ui/dialogs/FilmsWindow.h"
#include "player/ui/dialogs/NextEpisodePrompt.h"
#include "player/xtream/XtreamLines.h"

namespace norla {
namespace {

constexpr int kSampleEveryMs = 1000;
// The kept position is written again once playback has moved this far from it.
constexpr int64_t kKeepEverySeconds = 5;

// Only parsed items that are not live have a position to resume.
bool IsFilmOrEpisode(std::string_view address) {
    const auto item = ParseXtreamItem(address);
    return item && item->kind != XtreamKind::Live;
}

}  // namespace

FilmsView::FilmsView(FilmsViewParts parts) : parts_(std::move(parts)) {
    sampler_.setInterval(kSampleEveryMs);
    QObject::connect(&sampler_, &QTimer::timeout, [this] { Sample(); });
}

// The QPointers read null for windows already gone, and deleting null does nothing.
FilmsView::~FilmsView() {
    delete prompt_.data();
    delete films_.data();
}

void FilmsView::OpenWindow() {
    if (!films_) {
        films_ =
            new FilmsWindow(&parts_.window, parts_.paths.runDirectory, parts_.store, parts_.play);
    }
    films_->Open();
}

void FilmsView::StateChanged(int32_t state) {
    if (state == StateValue(EngineState::Opening)) {
        // Leave(false) first, so the item that played before is saved without counting as ended.
        Leave(false);
        if (IsFilmOrEpisode(parts_.lastAddress)) {
            item_ = parts_.lastAddress;
            position_ = duration_ = 0;
            // Starting from -1, the first write comes at 4 seconds: |4 − (−1)| = 5 ≥
            // kKeepEverySeconds, while 0 to 3 seconds are not written.
            keptPosition_ = -1;
            sampled_ = resumed_ = false;
        }
    } else if (state == StateValue(EngineState::Playing) && !item_.empty()) {
        // Only the first Playing after Opening seeks; resuming from pause does not jump back.
        // Positions are kept in seconds and the engine takes milliseconds.
        if (!resumed_) {
            resumed_ = true;
            const int64_t at =
                ResumePositions(ResumePositions::FileIn(parts_.paths.runDirectory)).Read(item_);
            if (at > 0) {
                parts_.engine.SetPosition(static_cast<int32_t>(at * 1000));
                keptPosition_ = at;
            }
        }
        sampler_.start();
    } else if (state == StateValue(EngineState::Stopped) && !item_.empty()) {
        // It counts as ended only with a sample taken, PlayedToEnd true, and no stop by the user.
        Leave(sampled_ && PlayedToEnd(position_, duration_) && !parts_.controller.UserStopped());
    }
}

void FilmsView::Sample() {
    if (item_.empty() || parts_.engine.GetState() != StateValue(EngineState::Playing))
        return;
    // Integer division turns milliseconds into whole seconds.
    position_ = parts_.engine.GetPosition() / 1000;
    duration_ = parts_.engine.GetDuration() / 1000;
    sampled_ = true;
    if (std::llabs(position_ - keptPosition_) >= kKeepEverySeconds) {
        ResumePositions(ResumePositions::FileIn(parts_.paths.runDirectory))
            .Keep(item_, position_, duration_, std::time(nullptr));
        keptPosition_ = position_;
    }
}

void FilmsView::Leave(bool ended) {
    sampler_.stop();
    if (item_.empty())
        return;
    // item_ is cleared before anything else, so a later Sample or Stopped for this item does
    // nothing.
    const std::string item = std::exchange(item_, {});
    // An item that never played keeps where it was left before.
    if (sampled_) {
        ResumePositions(ResumePositions::FileIn(parts_.paths.runDirectory))
            .Keep(item, ended ? duration_ : position_, duration_, std::time(nullptr));
    }
    if (ended)
        OfferNext(item);
}

// Each step can fail: parse, then the line, the kept series, and the next episode. Any miss ends
// quietly with no prompt.
void FilmsView::OfferNext(const std::string& item) {
    const auto parsed = ParseXtreamItem(item);
    if (!parsed || parsed->kind != XtreamKind::Episode)
        return;
    const auto line = FindXtreamLine(parts_.paths.runDirectory, parts_.store, parsed->lineName);
    if (!line)
        return;
    const auto series = FindKeptSeriesOf(parts_.paths.runDirectory, line->account, parsed->id);
    const auto next = series ? NextEpisodeOf(parsed->lineName, *series, parsed->id) : std::nullopt;
    if (!next)
        return;
    parts_.status.ShowStatus(Gbk("下一集：") + next->title);
    // Any earlier prompt is closed before a new one replaces it in prompt_.
    if (prompt_)
        prompt_->close();
    prompt_ = new NextEpisodePrompt(&parts_.window, FromLocal(next->title));
    // The play function and the episode are copied into the slot, so accepting works after this
    // returns.
    QObject::connect(prompt_, &QDialog::accepted,
                     [play = parts_.play, next = *next] { play(next.address, next.title); });
    prompt_->show();
    prompt_->raise();
    prompt_->activateWindow();
}

// A last sample makes the saved position current. Leave(false) then saves it and offers no next
// episode.
void FilmsView::Stop() {
    if (films_)
        films_->Stop();
    Sample();
    Leave(false);
}

}  // namespace norla
