/*
 * Fetches the local page's remote playlists again on a worker and shows the page again when a copy
 * changed. Lists that were too large are reported by the name of their line in the custom list.
 * Web addresses and local files are taken into the custom list as playlists; each success sets
 * kMyTv to 1 and shows the local page. The constructor hands the channel pages the fetch and
 * refusal handlers. Only one fetch round runs at a time, guarded by fetching_, and Stop prevents
 * new rounds.
 */
#include "player/ui/app/PlaylistFiles.h"

#include <QTimer>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>

#include "player/channels/ChannelPage.h"
#include "player/channels/PlaylistLines.h"
#include "player/core/PlayerSettings.h"
#include "player/core/RunPaths.h"
#include "player/core/Settings.h"
#include "player/core/Text.h"
#include "player/net/HttpClient.h"
#include "player/platform/Dialogs.h"
#include "player/platform/StatusLine.h"
#include "player/platform/qt/WorkerWait.h"
#include "player/sources/SourceOptions.h"
#include "player/xtream/SourceLines.h"

namespace norla {
namespace {

// Each download ends by its own deadline; the wait allows that and a little more.
constexpr std::chrono::milliseconds kFetchIdle = kPlaylistDeadline + std::chrono::seconds(5);

// What the fetches of one round found; the worker may outlive an abandoned wait.
struct FetchRound {
    // The worker writes these fields and the event loop reads them, possibly while an abandoned
    // worker is still running, so both sides take this lock.
    std::mutex lock;
    bool replaced = false;
    std::vector<std::string> tooLarge;  // addresses
};

// The name of the list line that names the remote playlist at `address`.
std::string LineNameOf(const std::filesystem::path& runDirectory, std::string_view address) {
    // The custom list file is read again on each call. The name of the first line whose remote
    // place has this address is returned.
    for (const ChannelCategory& category :
         ParseCustomList(ReadListFile(CustomListPath(runDirectory)))) {
        for (const ChannelEntry& entry : category.entries) {
            const std::optional<PlaylistPlace> place = PlaylistPlaceOf(entry.address, runDirectory);
            if (place && place->remote && place->address == address)
                return entry.name;
        }
    }
    // When no line names the address, the address itself is shown.
    return std::string(address);
}

}  // namespace

PlaylistFiles::PlaylistFiles(PlaylistParts parts) : parts_(parts) {
    parts_.pages.SetPlaylistFetch(
        [this](const std::vector<std::string>& addresses) { Fetch(addresses); });
    parts_.pages.SetListRefused([this](std::string_view name) { TellTooLarge(name); });
}

void PlaylistFiles::TellTooLarge(std::string_view name) {
    parts_.status.ShowStatus(Gbk("列表过大，未载入：") + std::string(name));
}

void PlaylistFiles::Fetch(std::vector<std::string> addresses) {
    // A call that comes while a round is pending is dropped, not queued, and its addresses are
    // lost.
    if (fetching_ || stop_.stop_requested())
        return;
    // This is set before deferring, so a second call in the same turn of the event loop is already
    // dropped.
    fetching_ = true;
    // From the event loop, not inside the caller: the start-up and the page go on meanwhile.
    QTimer::singleShot(0, &parts_.context, [this, addresses = std::move(addresses)] {
        auto round = std::make_shared<FetchRound>();
        RunStoppableWorkerWait(
            [addresses, run = parts_.paths.runDirectory, round](std::stop_token stop) {
                for (const std::string& address : addresses) {
                    if (stop.stop_requested())
                        return;
                    const PlaylistFetch fetched = FetchPlaylistCopy(address, run, stop);
                    const std::lock_guard<std::mutex> held(round->lock);
                    if (fetched == PlaylistFetch::TooLarge)
                        round->tooLarge.push_back(address);
                    // A list that is too large also counts as replaced, so the page is shown
                    // again.
                    round->replaced = round->replaced || fetched == PlaylistFetch::Replaced ||
                                      fetched == PlaylistFetch::TooLarge;
                }
            },
            kFetchIdle, stop_);
        // The flag is cleared even after Stop, but the stop check below keeps the result from
        // being used.
        fetching_ = false;
        if (stop_.stop_requested())
            return;
        const std::lock_guard<std::mutex> held(round->lock);
        // The page is shown again only when the mytv setting is 1.
        if (round->replaced && parts_.settings.mytv == 1)
            parts_.pages.ShowLocalChannelPage(false);
        for (const std::string& address : round->tooLarge)
            TellTooLarge(LineNameOf(parts_.paths.runDirectory, address));
    });
}

bool PlaylistFiles::TakeWebPlaylist(const std::string& address) {
    // The kind stays empty when the download fails or the wait ends first, which gives the "cannot
    // download" message.
    auto kind = std::make_shared<std::optional<PlaylistKind>>();
    RunStoppableWorkerWait(
        [address, kind](std::stop_token stop) {
            HttpRequest request;
            request.url = address;
            request.use = HttpUse::kPage;
            request.raw = 1;
            HttpLimits limits = LimitsFor(HttpUse::kPage);
            limits.deadline = kPlaylistDeadline;
            request.limits = limits;
            request.stop = stop;
            const HttpReply reply = norla::Fetch(request);
            if (reply.Succeeded())
                *kind = ReadPlaylist(reply.body).kind;
        },
        kFetchIdle, stop_);
    // An empty refusal means only one thing: the kind was Channels.
    std::string refusal;
    if (!kind->has_value())
        refusal = Gbk("无法下载播放列表。");
    else if (**kind == PlaylistKind::Stream)
        refusal = Gbk("这个地址是一个视频流，不是频道列表。");
    else if (**kind != PlaylistKind::Channels)
        refusal = PlaylistRefusal(**kind);
    std::optional<SourceListFile> list;
    if (refusal.empty()) {
        list = SourceListFile::Load(parts_.paths.runDirectory);
        // Named after the file the address ends in.
        std::string name = address.substr(0, address.find_first_of("?#"));
        name = name.substr(name.rfind('/') + 1);
        name = name.substr(0, name.rfind('.'));
        if (list)
            list->Add({PercentDecode(name), SourceKind::Playlist, address});
        // A failed load and a failed save give the same message.
        if (!list || !list->Save())
            refusal = Gbk("无法把播放列表写入自定义列表。");
    }
    if (!refusal.empty()) {
        parts_.dialogs.ShowMessage(refusal, Gbk("提示"), MessageIcon::Warning, MessageButtons::Ok);
        return false;
    }
    WriteSetting(parts_.store, setting::kMyTv, 1);
    parts_.pages.ShowLocalChannelPage();
    return true;
}

bool PlaylistFiles::TakeLocalFile(std::string_view path) {
    const OpenedFileResult result = OpenLocalFile(parts_.paths.runDirectory, path);
    // Only Media returns false, so the caller plays it. Failed breaks out to the error message
    // below.
    switch (result.what) {
        case OpenedFile::Media:
            return false;
        case OpenedFile::ListAdded:
        case OpenedFile::AlreadyListed:
            WriteSetting(parts_.store, setting::kMyTv, 1);
            parts_.pages.ShowLocalChannelPage();
            return true;
        // A refusal still counts as taken, so the file is not played as media.
        case OpenedFile::Refused:
            parts_.dialogs.ShowMessage(PlaylistRefusal(result.kind), Gbk("提示"),
                                       MessageIcon::Warning, MessageButtons::Ok);
            return true;
        case OpenedFile::Failed:
            break;
    }
    parts_.dialogs.ShowMessage(Gbk("无法把播放列表写入自定义列表。"), Gbk("提示"),
                               MessageIcon::Error, MessageButtons::Ok);
    return true;
}

}  // namespace norla
