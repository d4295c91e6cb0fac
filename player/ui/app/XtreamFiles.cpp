/*
 * Keeps Xtream account lists in step with their servers and makes resolvers for account item
 * addresses. The constructor moves typed passwords into the store and gives the channel pages two
 * callbacks: one expands account lines into categories and guides, the other asks for a refresh.
 * Refresh runs one fetch at a time, spaced by kRefreshSpacing unless forced. The fetch starts from
 * the context's event loop and runs on a worker under RunStoppableWorkerWait, and the local page
 * is reshown only when some account's list was replaced. ResolverFor returns work for the
 * play-request worker that opens its own settings store.
 */
#include "player/ui/app/XtreamFiles.h"

#include <QTimer>

#include <atomic>
#include <chrono>
#include <ctime>
#include <memory>

#include "player/channels/ChannelPage.h"
#include "player/core/PlayerSettings.h"
#include "player/core/RunPaths.h"
#include "player/core/SettingsStore.h"
#include "player/platform/qt/WorkerWait.h"
#include "player/xtream/XtreamClient.h"
#include "player/xtream/XtreamLines.h"
#include "player/xtream/XtreamLive.h"

namespace norla {
namespace {

// A login and six lists, each within its own deadline.
constexpr std::chrono::milliseconds kRefreshIdle =
    kXtreamListDeadline * 6 + std::chrono::seconds(20);
// Lists change seldom; a page shown again does not log in again within this time.
constexpr int64_t kRefreshSpacing = 3600;

}  // namespace

XtreamFiles::XtreamFiles(XtreamParts parts) : parts_(parts) {
    // Runs before the expansion is handed over, so the expansion's first call already reads the
    // moved passwords from the store.
    MoveXtreamPasswords(parts_.paths.runDirectory, parts_.store);
    parts_.pages.SetListExpansion(
        [this](std::vector<ChannelCategory>& categories, std::vector<std::string>& guides) {
            const size_t before = categories.size();
            const bool listed = !XtreamLinesOf(categories, parts_.store).empty();
            ExpandXtreamAccounts(categories, parts_.paths.runDirectory, parts_.store, &guides);
            // Reports a change when the list held Xtream lines or the expansion added categories;
            // e.g. 3 categories before and 5 after gives true even with no listed lines.
            return listed || categories.size() != before;
        },
        [this](bool forced) { Refresh(forced); });
}

void XtreamFiles::Refresh(bool forced) {
    const int64_t now = std::time(nullptr);
    // A fetch under way, a requested stop, or an unforced call less than an hour after the last
    // start (e.g. 1800 s later) returns at once.
    if (fetching_ || stop_.stop_requested() || (!forced && now - lastRefresh_ < kRefreshSpacing))
        return;
    fetching_ = true;
    // Stamped when the fetch starts, not when it ends, so a failing fetch still waits out the
    // spacing.
    lastRefresh_ = now;
    // Deferred to the context's event loop instead of running inside the caller.
    QTimer::singleShot(0, &parts_.context, [this, now] {
        // Shared, so the flag stays valid for the worker and this lambda whichever finishes last.
        auto replaced = std::make_shared<std::atomic<bool>>(false);
        // Lines are read again from the list file here and copied into the worker with the run
        // directory, so the worker reaches no member.
        const std::vector<XtreamLine> lines = XtreamLinesOf(
            ParseCustomList(ReadListFile(CustomListPath(parts_.paths.runDirectory))), parts_.store);
        RunStoppableWorkerWait(
            [lines, run = parts_.paths.runDirectory, now, replaced](std::stop_token stop) {
                for (const XtreamLine& line : lines) {
                    if (stop.stop_requested())
                        return;
                    // Accounts without a password are skipped, and a stop request ends the loop
                    // between accounts.
                    if (!line.account.password.empty() &&
                        RefreshXtreamAccount(run, line.account, now, stop).replaced) {
                        replaced->store(true);
                    }
                }
            },
            kRefreshIdle, stop_);
        // Cleared whatever the outcome, so a later Refresh can start another fetch.
        fetching_ = false;
        // The local page is reshown only when no stop was asked, some list was replaced and mytv
        // is 1.
        if (!stop_.stop_requested() && replaced->load() && parts_.settings.mytv == 1)
            parts_.pages.ShowLocalChannelPage(false);
    });
}

XtreamFiles::Resolver XtreamFiles::ResolverFor(std::string_view address) const {
    // Archive addresses are tried before plain items, and only their resolver uses the stop token.
    if (std::optional<XtreamArchiveItem> archive = ParseXtreamArchive(address)) {
        // The server may be probed for its timeshift form: this runs on the worker.
        return [run = parts_.paths.runDirectory, file = parts_.paths.settingsFile,
                key = parts_.paths.keyFile,
                archive = std::move(*archive)](PlayRecord& record, std::stop_token stop) {
            // Each resolver opens its own SettingsStore from the file and key paths on the worker.
            const SettingsStore store(file, key);
            if (!ResolveXtreamArchive(XtreamItemAddress(archive.live), archive.start,
                                      archive.minutes, run, store, record, stop))
                record.address.clear();
        };
    }
    // Neither an archive nor an item address: an empty function tells the caller there is nothing
    // to resolve.
    if (!ParseXtreamItem(address))
        return nullptr;
    // Item resolution ignores the stop token; a failed lookup clears record.address.
    return [run = parts_.paths.runDirectory, file = parts_.paths.settingsFile,
            key = parts_.paths.keyFile](PlayRecord& record, std::stop_token) {
        const SettingsStore store(file, key);
        // An account no longer listed leaves nothing the engine could open.
        if (!ResolveXtreamItem(std::string(record.address), run, store, record))
            record.address.clear();
    };
}

}  // namespace norla
