/*
 * Works out where a guide address points, keeps each remote guide as a copy under the run
 * directory, refreshes that copy by fetching it, and reads every guide into one Guide.
 * FetchGuideCopy streams the body to disk and unpacks only its head, to check that it is a guide.
 * It then compares digests, so an unchanged body only has its write time renewed, and
 * GuideCopyStale judges age by that time. LoadGuides reads only copies already fetched.
 */
#include "player/guide/GuideSources.h"

#include <system_error>

#include "player/channels/PlaylistLines.h"
#include "player/core/AtomicFile.h"
#include "player/core/DeviceIdentity.h"
#include "player/core/DiagnosticsLog.h"
#include "player/core/Text.h"
#include "player/guide/GuideReader.h"
#include "player/guide/GuideUnpacker.h"
#include "player/guide/KeptCopies.h"
#include "player/net/HttpClient.h"

namespace norla {
namespace {

// The start of a guide, after any declaration or comment.
constexpr size_t kGuideHead = 4096;

// Only the first kGuideHead bytes are searched, so a "<tv" further into the body is not found.
bool LooksLikeGuide(std::string_view body) {
    return ContainsText(body.substr(0, kGuideHead), "<tv");
}

}  // namespace

// The trimmed address gets the playlist scheme in front, so PlaylistPlaceOf parses it exactly as
// it would a playlist line.
std::optional<GuidePlace> GuidePlaceOf(std::string_view address,
                                       const std::filesystem::path& runDirectory) {
    // The same address forms as a playlist line's.
    const std::optional<PlaylistPlace> place =
        PlaylistPlaceOf(std::string(kPlaylistScheme) + Trim(address), runDirectory);
    if (!place)
        return std::nullopt;
    GuidePlace out{place->address, place->remote, place->file};
    // A remote guide's file becomes its copy path, so reading always goes to the local copy.
    if (out.remote)
        out.file = GuideCopyPath(runDirectory, out.address);
    return out;
}

std::filesystem::path GuideCopyPath(const std::filesystem::path& runDirectory,
                                    std::string_view address) {
    // The file name depends only on the address text, so addresses that differ in any byte get
    // separate copies.
    return runDirectory / "guides" / DigestHex(address);
}

bool GuideCopyStale(const std::filesystem::path& copy, std::filesystem::file_time_type now) {
    std::error_code error;
    const auto written = std::filesystem::last_write_time(copy, error);
    // A copy whose write time cannot be read counts as stale, so it is fetched again.
    return error || now - written > kGuideCopyAge;
}

GuideFetch FetchGuideCopy(const std::string& address, const std::filesystem::path& runDirectory,
                          std::stop_token stop) {
    const std::filesystem::path copy = GuideCopyPath(runDirectory, address);
    if (!EnsurePrivateFolder(copy.parent_path()))
        return GuideFetch::Failed;
    // The bytes go to disk as they come, packed as they were sent; only the start of the text
    // is unpacked here, to see that it is a guide. Reading unpacks the rest piece by piece.
    StreamedCopy fresh(copy);
    if (!fresh.Opened())
        return GuideFetch::Failed;
    std::string head;
    // With kGuideHead as its limit, this unpacks only the start of the text, packed or plain, so
    // the check below sees text rather than gzip bytes.
    GuideUnpacker headReader(kGuideHead, [&head](std::string_view text) {
        head.append(text);
        return true;
    });
    HttpRequest request;
    request.url = address;
    request.use = HttpUse::kFile;
    request.raw = 1;
    HttpLimits limits = LimitsFor(HttpUse::kFile);
    limits.maxBody = kLargestGuideFile;
    limits.deadline = kGuideDeadline;
    request.limits = limits;
    // A player closing or refreshing again ends the transfer instead of waiting out its deadline.
    request.stop = stop;
    request.sink = [&](std::string_view bytes) {
        headReader.Feed(bytes);
        return fresh.Write(bytes);
    };
    const HttpReply reply = Fetch(request);
    if (!reply.Succeeded())
        return GuideFetch::Failed;
    headReader.Finish();
    // A body without "<tv" near its start is refused before Commit, so the old copy stays as it
    // was.
    if (!LooksLikeGuide(head))
        return GuideFetch::Refused;
    const std::string digest = fresh.Digest();
    if (digest.empty())
        return GuideFetch::Failed;
    // When the digest matches the kept copy, only the write time is renewed, so GuideCopyStale
    // counts the copy fresh without rewriting it; a failure to set the time is ignored.
    if (FileDigest(copy) == digest) {
        std::error_code error;
        std::filesystem::last_write_time(copy, std::filesystem::file_time_type::clock::now(),
                                         error);
        return GuideFetch::Unchanged;
    }
    // A stop asked for after the transfer has finished still leaves the old copy in place.
    if (stop.stop_requested() || !fresh.Commit())
        return GuideFetch::Failed;
    return GuideFetch::Replaced;
}

std::vector<std::string> KeptCopyNames(const std::vector<std::string>& playlists,
                                       const std::vector<std::string>& guides,
                                       const std::filesystem::path& runDirectory) {
    std::vector<std::string> names;
    for (const std::string& address : playlists)
        names.push_back(PlaylistCopyPath(runDirectory, address).filename().string());
    for (const std::string& address : guides) {
        if (const std::optional<GuidePlace> place = GuidePlaceOf(address, runDirectory);
            place && place->remote) {
            names.push_back(place->file.filename().string());
        }
    }
    return names;
}

Guide LoadGuides(const std::vector<std::string>& addresses,
                 const std::filesystem::path& runDirectory,
                 const std::vector<GuideChannel>& channels, int64_t now, int64_t pastSeconds) {
    Guide guide;
    // Every channel starts with -1 (no list), and FillFrom then merges each guide in address
    // order.
    guide.listOf.assign(channels.size(), -1);
    for (const std::string& address : addresses) {
        const std::optional<GuidePlace> place = GuidePlaceOf(address, runDirectory);
        if (!place)
            continue;
        std::error_code error;
        // A remote guide with no copy is skipped. A missing local file still goes to
        // ReadGuideFile, which returns an incomplete read that is logged below.
        if (place->remote && !std::filesystem::exists(place->file, error))
            continue;  // not fetched yet
        GuideRead read = ReadGuideFile(place->file, channels, now, pastSeconds);
        if (!read.complete)
            LogEvent("guide", address + ": " + read.fault);
        guide.FillFrom(std::move(read.guide));
    }
    return guide;
}

}  // namespace norla
