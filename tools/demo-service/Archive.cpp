/*
 * Serves catch-up clips: ClipFor checks the channel name and that the start lies within the last
 * kArchiveDays at now, then snaps the start down to its half-hour slot to name the file
 * "<channel>-<slot>.ts". Holding making_, it returns that name when the file exists; otherwise it
 * drops clips whose slot has left the archive and has MakeLabelledClip render one labelled with
 * ArchiveLabel. LocalArchiveStart turns the player's local-time catch-up text into the Unix start
 * ClipFor takes.
 */
#include "tools/demo-service/Archive.h"

#include <cstdio>
#include <ctime>
#include <system_error>
#include <vector>

namespace norla::demo {
namespace fs = std::filesystem;

namespace {

constexpr int64_t kDay = 24 * 3600;
constexpr std::string_view kClipExtension = ".ts";

bool IsChannelName(std::string_view name) {
    // Only 1 to 64 ASCII letters, digits, '-' and '_' pass, so a name can never bring '/' or '.'
    // into the clip's path.
    if (name.empty() || name.size() > 64)
        return false;
    for (const char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!plain)
            return false;
    }
    return true;
}

// The slot a clip's name "<channel>-<slot>.ts" holds, or -1.
int64_t SlotOfName(const std::string& name) {
    // Uses the last '-' so channel names with dashes still parse: "my-news-1800.ts" gives 1800,
    // while a non-number after the dash gives -1.
    const size_t dash = name.rfind('-');
    if (dash == std::string::npos || !name.ends_with(kClipExtension))
        return -1;
    long long slot = -1;
    return std::sscanf(name.c_str() + dash + 1, "%lld", &slot) == 1 ? slot : -1;
}

}  // namespace

std::string ArchiveLabel(std::string_view channel, int64_t slot) {
    const auto at = static_cast<std::time_t>(slot);
    std::tm t{};
    // localtime_r uses the machine's local zone, matching the times the player's guide shows.
    localtime_r(&at, &t);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &t);
    return std::string(channel) + " " + text;
}

int64_t LocalArchiveStart(std::string_view text) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    char end = 0;
    const std::string copy(text.substr(0, 32));
    // Exactly five conversions must succeed: the trailing %c fails only when the text ends after
    // the minutes, so any extra character makes six and is rejected. The copy of at most 32
    // characters gives sscanf a terminated string.
    if (std::sscanf(copy.c_str(), "%4d-%2d-%2d:%2d-%2d%c", &year, &month, &day, &hour, &minute,
                    &end) != 5)
        return -1;
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    // -1 lets mktime decide from the local zone whether daylight saving applies.
    t.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&t));
}

ArchiveClips::ArchiveClips(fs::path folder, MediaOptions options)
    : folder_(std::move(folder)), options_(options) {
    std::error_code error;
    // The error-code overload keeps a failure from throwing; clip making then fails and ClipFor
    // returns empty.
    fs::create_directories(folder_, error);
}

std::string ArchiveClips::ClipFor(std::string_view channel, int64_t start, int64_t now) {
    // The start must lie in [now - 259200, now]; a future start or one older than three days is
    // refused.
    if (!IsChannelName(channel) || start > now || start < now - kArchiveDays * kDay)
        return {};
    // Integer division floors the start to its half hour: 3700 / 1800 * 1800 = 3600.
    const int64_t slot = start / kArchiveSlot * kArchiveSlot;
    const std::string name =
        std::string(channel) + "-" + std::to_string(slot) + std::string(kClipExtension);
    // The existence check sits under the lock as well, so a request that waited finds the clip the
    // first one made instead of making it again.
    const std::lock_guard<std::mutex> lock(making_);
    std::error_code error;
    if (fs::exists(folder_ / name, error))
        return name;
    // Old clips are dropped only when a new one is about to be made.
    DropOld(now);
    return MakeLabelledClip(folder_ / name, ArchiveLabel(channel, slot), options_,
                            options_.filmSeconds)
               ? name
               : std::string();
}

void ArchiveClips::DropOld(int64_t now) {
    std::error_code error;
    std::vector<fs::path> old;
    // Iteration uses error codes and stops at the first error instead of throwing.
    for (fs::directory_iterator it(folder_, error), end; !error && it != end; it.increment(error)) {
        const int64_t slot = SlotOfName(it->path().filename().string());
        // A clip is old once its whole half hour ends before the window: slot + 1800 < now -
        // 259200; files whose names give -1 are kept.
        if (slot >= 0 && slot + kArchiveSlot < now - kArchiveDays * kDay)
            old.push_back(it->path());
    }
    // Paths are removed after the scan, because removing entries during directory iteration leaves
    // unspecified whether the iterator still sees them.
    for (const fs::path& file : old)
        fs::remove(file, error);
}

}  // namespace norla::demo
