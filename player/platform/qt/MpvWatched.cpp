/*
 * Keeps the last value mpv reported for each observed property, so the engine reads them without
 * asking mpv's core. Observe registers each entry of kWatched on a handle. Each property-change
 * event then goes to Take, which matches it by name and checks its format, storing the value or
 * the field's empty value. The track list arrives as a node tree and is flattened by ReadTracks,
 * from an event or through TakeTracks. ForgetMedia clears the media's fields at a new open.
 */
#include "player/platform/qt/MpvWatched.h"

#include <string_view>

#include "player/platform/qt/MpvHandle.h"
#include "player/platform/qt/MpvNames.h"

namespace norla {
namespace {

// Each name is paired with the format mpv is asked to report it in, and Take reads only that
// format. Paused-for-cache and the decoder in use are observed too, but Take returns false for
// them and leaves them to the caller.
constexpr std::pair<const char*, mpv_format> kWatched[] = {
    {mpvname::kPause, MPV_FORMAT_FLAG},
    {mpvname::kPausedForCache, MPV_FORMAT_FLAG},
    {mpvname::kCacheBufferingState, MPV_FORMAT_INT64},
    {mpvname::kDisplayWidth, MPV_FORMAT_INT64},
    {mpvname::kDisplayHeight, MPV_FORMAT_INT64},
    {mpvname::kHwdecCurrent, MPV_FORMAT_STRING},
    {mpvname::kDuration, MPV_FORMAT_DOUBLE},
    {mpvname::kTimePos, MPV_FORMAT_DOUBLE},
    {mpvname::kVolume, MPV_FORMAT_DOUBLE},
    {mpvname::kMute, MPV_FORMAT_FLAG},
    {mpvname::kFileSize, MPV_FORMAT_INT64},
    {mpvname::kEstimatedFps, MPV_FORMAT_DOUBLE},
    {mpvname::kContainerFps, MPV_FORMAT_DOUBLE},
    {mpvname::kSubtitleId, MPV_FORMAT_STRING},
    {mpvname::kTrackList, MPV_FORMAT_NODE},
};

// Anything but a non-null node array gives an empty list; each entry is read member by member from
// its map.
std::vector<MpvTrack> ReadTracks(const mpv_node& list) {
    std::vector<MpvTrack> tracks;
    if (list.format != MPV_FORMAT_NODE_ARRAY || list.u.list == nullptr)
        return tracks;
    for (int i = 0; i < list.u.list->num; ++i) {
        const mpv_node& node = list.u.list->values[i];
        MpvTrack track;
        track.type = NodeText(MapMember(node, mpvname::kTrackType));
        track.id = NodeInt(MapMember(node, mpvname::kTrackId));
        track.title = NodeText(MapMember(node, mpvname::kTrackTitle));
        track.lang = NodeText(MapMember(node, mpvname::kTrackLang));
        track.albumArt = NodeFlag(MapMember(node, mpvname::kTrackAlbumArt));
        track.selected = NodeFlag(MapMember(node, mpvname::kTrackSelected));
        track.demuxWidth = NodeInt(MapMember(node, mpvname::kTrackDemuxWidth));
        track.demuxHeight = NodeInt(MapMember(node, mpvname::kTrackDemuxHeight));
        tracks.push_back(std::move(track));
    }
    return tracks;
}

}  // namespace

// Reply userdata is 0 for every observation, so events are told apart only by property name.
void MpvWatched::Observe(mpv_handle* mpv) {
    for (const auto& [name, format] : kWatched)
        mpv_observe_property(mpv, 0, name, format);
}

bool MpvWatched::Take(const mpv_event_property& property) {
    const std::string_view name = property.name;
    // No value (nothing loaded, or not known yet) reads as the property's empty value.
    const bool has = property.format != MPV_FORMAT_NONE && property.data != nullptr;
    // Each reader falls back to an empty value when no value came or the format differs. For
    // example, time-pos reported as MPV_FORMAT_NONE after a stop sets timePos to 0.
    const auto number = [&] {
        return has && property.format == MPV_FORMAT_DOUBLE ? *static_cast<double*>(property.data)
                                                           : 0.0;
    };
    // `none` is the empty value: 0 for sizes and the buffering state, and -1 for the file size,
    // which reads as unknown.
    const auto whole = [&](int64_t none) {
        return has && property.format == MPV_FORMAT_INT64 ? *static_cast<int64_t*>(property.data)
                                                          : none;
    };
    const auto flag = [&] {
        return has && property.format == MPV_FORMAT_FLAG && *static_cast<int*>(property.data) != 0;
    };
    // A string property's data points to a char pointer, whose text is copied.
    const auto text = [&] {
        return has && property.format == MPV_FORMAT_STRING
                   ? std::string(*static_cast<const char* const*>(property.data))
                   : std::string();
    };
    // Volume alone keeps its last value when mpv reports none, so it is not reset to 0 between
    // files.
    if (name == mpvname::kPause)
        pause = flag();
    else if (name == mpvname::kCacheBufferingState)
        cacheBufferingState = whole(0);
    else if (name == mpvname::kDisplayWidth)
        displayWidth = whole(0);
    else if (name == mpvname::kDisplayHeight)
        displayHeight = whole(0);
    else if (name == mpvname::kDuration)
        duration = number();
    else if (name == mpvname::kTimePos)
        timePos = number();
    else if (name == mpvname::kVolume)
        volume = has ? number() : volume;
    else if (name == mpvname::kMute)
        mute = flag();
    else if (name == mpvname::kFileSize)
        fileSize = whole(-1);
    else if (name == mpvname::kEstimatedFps)
        estimatedFps = number();
    else if (name == mpvname::kContainerFps)
        containerFps = number();
    else if (name == mpvname::kSubtitleId)
        sid = text();
    else if (name == mpvname::kTrackList)
        tracks = has && property.format == MPV_FORMAT_NODE
                     ? ReadTracks(*static_cast<const mpv_node*>(property.data))
                     : std::vector<MpvTrack>();
    else
        return false;
    return true;
}

void MpvWatched::TakeTracks(const mpv_node& list) {
    tracks = ReadTracks(list);
}

// Volume, mute, pause, the subtitle id and the buffering state survive a new open.
void MpvWatched::ForgetMedia() {
    duration = 0;
    timePos = 0;
    displayWidth = 0;
    displayHeight = 0;
    fileSize = -1;
    estimatedFps = 0;
    containerFps = 0;
    tracks.clear();
}

}  // namespace norla
