#include "player/xtream/SourceState.h"

#include <chrono>
#include <string>
#include <system_error>

#include "player/channels/CustomList.h"
#include "player/channels/Playlist.h"
#include "player/channels/PlaylistLines.h"
#include "player/guide/GuideSources.h"
#include "player/xtream/XtreamClient.h"
#include "player/xtream/XtreamLines.h"
#include "player/xtream/XtreamLive.h"

namespace norla {
namespace {

int64_t WrittenAt(const std::filesystem::path& file) {
    std::error_code error;
    const auto written = std::filesystem::last_write_time(file, error);
    if (error)
        return 0;
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::file_clock::to_sys(written).time_since_epoch())
        .count();
}

}  // namespace

SourceState ReadSourceState(const std::filesystem::path& runDirectory, const SourceLine& source) {
    SourceState state;
    if (source.kind == SourceKind::Playlist) {
        const auto place =
            PlaylistPlaceOf(std::string(kPlaylistScheme) + source.address, runDirectory);
        std::error_code error;
        if (!place || !std::filesystem::exists(place->file, error))
            return state;
        const PlaylistRead read = LoadPlaylist(*place);
        if (read.kind == PlaylistKind::Channels)
            state.channels = read.list.entries.size();
        if (place->remote)
            state.refreshed = WrittenAt(place->file);
    } else if (source.kind == SourceKind::Guide) {
        const auto place = GuidePlaceOf(source.address, runDirectory);
        if (place && place->remote)
            state.refreshed = WrittenAt(place->file);
    } else if (source.kind == SourceKind::Xtream) {
        const auto server = ParseServerAddress(source.address);
        if (!server)
            return state;
        state.refreshed = ReadXtreamKept(XtreamFolder(runDirectory, server->account)).refreshed;
        const auto streams = ReadLiveStreams(
            ReadAllBytes(XtreamListCopy(runDirectory, server->account, kLiveStreams),
                         kLargestPlaylist),
            kMostXtreamEntries);
        if (streams.valid)
            state.channels = streams.items.size();
    }
    return state;
}

}  // namespace norla
