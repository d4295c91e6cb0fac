#pragma once
// What mpv last reported of the properties the engine reads. The window's thread is the thread
// that draws mpv's picture, and a property read there waits for mpv's core while the core may
// wait for that very thread to draw a frame (about 400 ms at each open before mpv's own time-out
// gives); so the engine observes these and reads them from here.
#include <mpv/client.h>

#include <cstdint>
#include <string>
#include <vector>

namespace norla {

struct MpvTrack {
    std::string type;  // "video", "audio", "sub"
    int64_t id = 0;
    std::string title;
    std::string lang;
    bool albumArt = false;
    bool selected = false;
    int64_t demuxWidth = 0;
    int64_t demuxHeight = 0;
};

struct MpvWatched {
    // Asks mpv to report every property below as it changes.
    static void Observe(mpv_handle* mpv);

    // Takes a reported change; false when the property is not kept here (the engine keeps the
    // state it reports on change itself: buffering, the decoder in use).
    bool Take(const mpv_event_property& property);

    // The track list from a node mpv gave (an answer, or a read).
    void TakeTracks(const mpv_node& list);

    // A new open: what belongs to the media before it is forgotten until mpv reports again.
    void ForgetMedia();

    double duration = 0;
    double timePos = 0;
    double volume = 100;
    bool mute = false;
    bool pause = false;
    int64_t cacheBufferingState = 0;
    int64_t displayWidth = 0;
    int64_t displayHeight = 0;
    int64_t fileSize = -1;  // -1: unknown
    double estimatedFps = 0;
    double containerFps = 0;
    std::string sid;  // the shown subtitle track's id, or "no"
    std::vector<MpvTrack> tracks;
};

}  // namespace norla
