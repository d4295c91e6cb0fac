#include "player/guide/GuideSources.h"

#include <system_error>

#include "player/channels/CustomList.h"
#include "player/channels/PlaylistLines.h"
#include "player/core/AtomicFile.h"
#include "player/core/DeviceIdentity.h"
#include "player/core/DiagnosticsLog.h"
#include "player/core/Text.h"
#include "player/guide/GuideReader.h"
#include "player/net/HttpClient.h"

namespace norla {
namespace {

// The start of a guide, after any declaration or comment.
constexpr size_t kGuideHead = 4096;

bool LooksLikeGuide(std::string_view body) {
    return ContainsText(body.substr(0, kGuideHead), "<tv");
}

}  // namespace

std::optional<GuidePlace> GuidePlaceOf(std::string_view address,
                                       const std::filesystem::path& runDirectory) {
    // The same address forms as a playlist line's.
    const std::optional<PlaylistPlace> place =
        PlaylistPlaceOf(std::string(kPlaylistScheme) + Trim(address), runDirectory);
    if (!place)
        return std::nullopt;
    GuidePlace out{place->address, place->remote, place->file};
    if (out.remote)
        out.file = GuideCopyPath(runDirectory, out.address);
    return out;
}

std::filesystem::path GuideCopyPath(const std::filesystem::path& runDirectory,
                                    std::string_view address) {
    return runDirectory / "guides" / DigestHex(address);
}

bool GuideCopyStale(const std::filesystem::path& copy, std::filesystem::file_time_type now) {
    std::error_code error;
    const auto written = std::filesystem::last_write_time(copy, error);
    return error || now - written > kGuideCopyAge;
}

GuideFetch FetchGuideCopy(const std::string& address, const std::filesystem::path& runDirectory,
                          std::stop_token stop) {
    HttpRequest request;
    request.url = address;
    request.use = HttpUse::kFile;
    request.raw = 1;
    HttpLimits limits = LimitsFor(HttpUse::kFile);
    limits.maxBody = kLargestGuideFile;
    limits.maxDecoded = kLargestGuideText;
    limits.deadline = kGuideDeadline;
    request.limits = limits;
    // A player closing or refreshing again ends the transfer instead of waiting out its deadline.
    request.stop = stop;
    const HttpReply reply = Fetch(request);
    if (!reply.Succeeded())
        return GuideFetch::Failed;
    if (!LooksLikeGuide(reply.body))
        return GuideFetch::Refused;
    const std::filesystem::path copy = GuideCopyPath(runDirectory, address);
    std::error_code error;
    if (std::filesystem::file_size(copy, error) == reply.body.size() && !error &&
        ReadAllBytes(copy, kLargestGuideText) == reply.body) {
        std::filesystem::last_write_time(copy, std::filesystem::file_time_type::clock::now(),
                                         error);
        return GuideFetch::Unchanged;
    }
    if (stop.stop_requested() || !EnsurePrivateFolder(copy.parent_path()) ||
        !WriteFileAtomically(copy, reply.body, 0600)) {
        return GuideFetch::Failed;
    }
    return GuideFetch::Replaced;
}

Guide LoadGuides(const std::vector<std::string>& addresses,
                 const std::filesystem::path& runDirectory,
                 const std::vector<GuideChannel>& channels, int64_t now, int64_t pastSeconds) {
    Guide guide;
    guide.listOf.assign(channels.size(), -1);
    for (const std::string& address : addresses) {
        const std::optional<GuidePlace> place = GuidePlaceOf(address, runDirectory);
        if (!place)
            continue;
        std::error_code error;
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
