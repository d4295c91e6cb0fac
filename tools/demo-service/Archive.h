#pragma once
// The archive behind the demo playlist's catch-up: a request for a programme of the last three
// days gets a short clip whose picture shows the channel and the programme's start, so a viewer
// sees that the right programme plays. A clip is made with ffmpeg the first time its half hour is
// asked for and kept; clips older than the archive go when a new one is made.
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

#include "tools/demo-service/Media.h"

namespace norla::demo {

inline constexpr int64_t kArchiveSlot = 30 * 60;  // the guide's programmes are half hours
inline constexpr int64_t kArchiveDays = 3;
// Where the clips are served from: "<kArchiveClipPath><name>.ts".
inline constexpr std::string_view kArchiveClipPath = "/archive-clips/";

// "<channel> YYYY-MM-DD HH:MM", the half hour's start in the machine's local time: the time the
// player's guide shows for it.
std::string ArchiveLabel(std::string_view channel, int64_t slot);
// "YYYY-MM-DD:HH-MM" in local time (the form the xc catch-up writes) to Unix seconds; -1 when
// malformed.
int64_t LocalArchiveStart(std::string_view text);

class ArchiveClips {
  public:
    ArchiveClips(std::filesystem::path folder, MediaOptions options);

    const std::filesystem::path& Folder() const { return folder_; }
    // The clip's file name for `channel` (letters, digits, '-', '_') at `start`, made when
    // missing; empty when the start is outside the archive at `now` or the clip could not be
    // made.
    std::string ClipFor(std::string_view channel, int64_t start, int64_t now);

  private:
    void DropOld(int64_t now);

    std::filesystem::path folder_;
    MediaOptions options_;
    std::mutex making_;  // one ffmpeg at a time; a second request for a clip waits for it
};

}  // namespace norla::demo
