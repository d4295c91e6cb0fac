#include "player/ui/app/GuideFiles.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>

#include "player/channels/ChannelPage.h"
#include "player/core/DiagnosticsLog.h"
#include "player/core/RunPaths.h"
#include "player/guide/GuideGrid.h"
#include "player/guide/GuideSources.h"
#include "player/guide/KeptCopies.h"
#include "player/platform/qt/WorkerWait.h"

namespace norla {
namespace {

// A whole read of a large guide takes seconds on a busy machine; each download ends by its own
// deadline.
constexpr std::chrono::milliseconds kReadIdle = kGuideDeadline + std::chrono::seconds(30);
// Fresh page data this long before the page runs out; no timer waits longer than an hour.
constexpr int64_t kPushLead = 60;
constexpr int64_t kLongestTimer = 3600;

int64_t SystemSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::chrono::milliseconds Until(int64_t at, int64_t now) {
    return std::chrono::seconds(std::clamp<int64_t>(at - now, 1, kLongestTimer));
}

}  // namespace

GuideFiles::GuideFiles(GuideParts parts, Clock clock)
    : parts_(parts), clock_(clock ? std::move(clock) : Clock(SystemSeconds)) {
    push_.setSingleShot(true);
    programme_.setSingleShot(true);
    QObject::connect(&push_, &QTimer::timeout, &parts_.context, [this] { Show(); });
    QObject::connect(&programme_, &QTimer::timeout, &parts_.context, [this] {
        if (changed_)
            changed_();
    });
    parts_.pages.SetPageAddition(
        [this](const std::vector<ChannelEntry>&) { return PageAddition(); });
    parts_.pages.SetLinkAttributes([this](const std::vector<ChannelEntry>& shown) {
        return board_.LinkAttributes(shown, clock_());
    });
    parts_.pages.SetRefreshHandler([this] { Update(true); });
}

GuideFiles::~GuideFiles() {
    parts_.pages.SetPageAddition({});
    parts_.pages.SetLinkAttributes({});
    parts_.pages.SetRefreshHandler({});
}

void GuideFiles::Stop() {
    stop_.request_stop();
    push_.stop();
    programme_.stop();
}

std::string GuideFiles::PageAddition() {
    // The lines are in the links; the data that moves them on is sent once the page loaded.
    std::string addition = GuideBoard::PageScript();
    // After the build: the page may name other guides or channels the guide was not read for.
    QTimer::singleShot(0, &parts_.context, [this] {
        PruneCopies();
        if (parts_.pages.GuideAddresses() != readFor_ ||
            !board_.Covers(parts_.pages.ShownChannels())) {
            Update(false);
        }
    });
    return addition;
}

void GuideFiles::Update(bool fetchAll) {
    if (stop_.stop_requested())
        return;
    if (reading_) {
        again_ = true;
        againFetch_ = againFetch_ || fetchAll;
        return;
    }
    reading_ = true;
    Read(fetchAll);
    reading_ = false;
    if (again_ && !stop_.stop_requested()) {
        const bool fetch = againFetch_;
        again_ = againFetch_ = false;
        QTimer::singleShot(0, &parts_.context, [this, fetch] { Update(fetch); });
    }
}

void GuideFiles::Read(bool fetchAll) {
    const std::vector<std::string> addresses = parts_.pages.GuideAddresses();
    const std::vector<ChannelEntry> shown = parts_.pages.ShownChannels();
    if (addresses.empty()) {
        readFor_.clear();
        if (!board_.Empty()) {
            board_ = {};
            Show();
        }
        return;
    }
    const std::vector<GuideChannel> channels = GuideBoard::ChannelsOf(shown);
    // The guide window shows the past as deep as the channels' archives reach.
    const int64_t past = GuidePastSeconds(shown);
    const std::filesystem::path run = parts_.paths.runDirectory;
    // The kept copies first, so what is known shows at once; then the copies due are fetched.
    for (const bool fetching : {false, true}) {
        if (fetching == false && fetchAll)
            continue;
        auto guide = std::make_shared<Guide>();
        auto changed = std::make_shared<std::atomic<bool>>(!fetching);
        const int64_t now = clock_();
        const bool finished = RunStoppableWorkerWait(
            [=](std::stop_token stop) {
                if (fetching) {
                    const auto fileNow = std::filesystem::file_time_type::clock::now();
                    for (const std::string& address : addresses) {
                        const std::optional<GuidePlace> place = GuidePlaceOf(address, run);
                        if (stop.stop_requested())
                            return;
                        if (!place || !place->remote ||
                            (!fetchAll && !GuideCopyStale(place->file, fileNow))) {
                            continue;
                        }
                        if (FetchGuideCopy(place->address, run, stop) == GuideFetch::Replaced)
                            changed->store(true);
                    }
                }
                if (changed->load() && !stop.stop_requested())
                    *guide = LoadGuides(addresses, run, channels, now, past);
            },
            kReadIdle, stop_);
        if (!finished || stop_.stop_requested())
            return;
        if (!changed->load())
            continue;
        size_t known = 0;
        for (const int32_t list : guide->listOf)
            known += list >= 0 ? 1 : 0;
        LogEvent("guide", std::to_string(known) + " of " + std::to_string(channels.size()) +
                              " channels have programmes");
        if (fetching)
            PruneCopies();
        board_.Take(shown, std::move(*guide));
        readFor_ = addresses;
        ++reads_;
        Show();
    }
}

void GuideFiles::PruneCopies() {
    // A handful of files: done here, as the page build reads its lists here too.
    PruneKeptCopies(parts_.paths.runDirectory,
                    KeptCopyNames(parts_.pages.RemotePlaylists(), parts_.pages.GuideAddresses(),
                                  parts_.paths.runDirectory));
}

void GuideFiles::PageLoaded() {
    if (!board_.Empty())
        Show();
}

void GuideFiles::Show() {
    int64_t dataEnds = 0;
    parts_.pages.RunLocalPageScript(
        board_.ShowScript(parts_.pages.ShownChannels(), clock_(), &dataEnds));
    ArmPush(dataEnds);
    if (changed_)
        changed_();
}

void GuideFiles::ArmPush(int64_t dataEnds) {
    if (dataEnds == 0) {
        push_.stop();
        return;
    }
    // Ahead of that moment, or just after it when it is too close: never over and over.
    const int64_t now = clock_();
    push_.start(Until(dataEnds - kPushLead > now ? dataEnds - kPushLead : dataEnds + 1, now));
}

std::string GuideFiles::ProgrammeNow(std::string_view name) {
    const ProgrammeList* list = board_.ListNamed(name);
    const int64_t now = clock_();
    if (list != nullptr) {
        if (const norla::NowAndNext at = ProgrammesAt(*list, now);
            at.now != nullptr || at.next != nullptr)
            programme_.start(Until(at.now != nullptr ? at.now->stop : at.next->start, now));
    }
    return ProgrammeNowText(list, now);
}

std::string GuideFiles::NowAndNext(std::string_view name) const {
    return NowAndNextLines(board_.ListNamed(name), clock_());
}

}  // namespace norla
