#include "player/catchup/CatchupAddress.h"

#include <regex>

#include "player/core/Text.h"
#include "player/platform/MediaAddress.h"
#include "player/sources/SourceOptions.h"

namespace norla {
namespace {

constexpr int64_t kSecondsPerDay = 24 * 3600;
// Instants past this (the year 2514) are no programme's; the arithmetic stays far from overflow.
constexpr int64_t kLatestInstant = int64_t{1} << 34;

// Flussonic: host, channel path, stream name, "mpegts" or ".m3u8", query.
const std::regex& FlussonicForm() {
    static const std::regex form(R"(^(https?://[^/]+)/(.*)/([^/]*)(mpegts|\.m3u8)(\?.+=.+)?$)",
                                 std::regex::icase);
    return form;
}

// Xtream Codes live: host, user, password, stream id and its extension. ".ts" is the form the
// servers' own exports use most, so it is taken besides the documented ".m3u8" and none.
const std::regex& XtreamForm() {
    static const std::regex form(
        R"(^(https?://[^/]+)/(?:live/)?([^/]+)/([^/]+)/([^/.]+)(\.m3u8?|\.ts)?$)",
        std::regex::icase);
    return form;
}

struct Built {
    std::string address;
    bool ok = false;
};

// The three pieces joined, placeholders filled: a stream address may carry its own.
Built Join(std::string_view head, std::string_view pattern, std::string_view tail,
           const CatchupTimes& times, std::string_view catchupId, const TimeZone& zone) {
    std::string whole(head);
    whole += pattern;
    whole += tail;
    std::optional<std::string> filled = FillCatchupTemplate(whole, times, catchupId, zone);
    if (!filled)
        return {};
    return {std::move(*filled), true};
}

Built Flussonic(const std::string& stream, const CatchupTimes& times, std::string_view catchupId,
                const TimeZone& zone) {
    std::smatch match;
    if (!std::regex_match(stream, match, FlussonicForm()))
        return {};
    const std::string base = match.str(1) + "/" + match.str(2) + "/";
    const std::string name = match.str(3);
    const std::string query = match.str(5);
    if (ToLowerAscii(match.str(4)) == "mpegts")
        return Join(base, "timeshift_abs-{utc}.ts", query, times, catchupId, zone);
    if (ToLowerAscii(name) == "index")
        return Join(base, "timeshift_rel-{offset:1}.m3u8", query, times, catchupId, zone);
    return Join(base + name, "-timeshift_rel-{offset:1}.m3u8", query, times, catchupId, zone);
}

Built Xtream(const std::string& stream, const CatchupTimes& times, std::string_view catchupId,
             const TimeZone& zone) {
    std::smatch match;
    if (!std::regex_match(stream, match, XtreamForm()))
        return {};
    const bool hls = StartsWith(ToLowerAscii(match.str(5)), ".m3u");
    return Join(match.str(1) + "/timeshift/" + match.str(2) + "/" + match.str(3) + "/",
                "{duration:60}/{Y}-{m}-{d}:{H}-{M}/", match.str(4) + (hls ? ".m3u8" : ".ts"), times,
                catchupId, zone);
}

Built ByMode(const CatchupRule& rule, const std::string& stream, const CatchupTimes& times,
             std::string_view catchupId, const TimeZone& zone) {
    switch (rule.mode) {
        case CatchupMode::Default:
        case CatchupMode::Vod:
            return Join({}, rule.source, {}, times, catchupId, zone);
        case CatchupMode::Append:
        case CatchupMode::Account:
            return Join(stream, rule.source, {}, times, catchupId, zone);
        case CatchupMode::Shift:
            return Join(
                stream,
                ContainsText(stream, "?") ? "&utc={utc}&lutc={lutc}" : "?utc={utc}&lutc={lutc}", {},
                times, catchupId, zone);
        case CatchupMode::Flussonic:
            return Flussonic(stream, times, catchupId, zone);
        case CatchupMode::Xc:
            return Xtream(stream, times, catchupId, zone);
        case CatchupMode::None:
            break;
    }
    return {};
}

// What a list entry's address must be to play: no control character or quote (the page's
// links hold it), a network address, its fragment gone (it would split the sources)
// and "$" encoded (it would start a label).
bool MakePlayable(std::string& address) {
    if (HasControlCharacter(address) || address.find_first_of("\"'") != std::string::npos)
        return false;
    if (const size_t hash = address.find('#'); hash != std::string::npos)
        address.resize(hash);
    address = ReplaceAll(TrimmedView(address), "$", "%24");
    // An archive is a provider's: never a file of this machine.
    return ClassifyMediaAddress(address) == MediaAddressKind::Network;
}

// The scheme and host (with user and port) of an address: what a mode that extends the stream's
// address must leave as it was, so that a source such as "@host" cannot send it elsewhere.
std::string_view Origin(std::string_view address) {
    const size_t scheme = address.find("://");
    if (scheme == std::string_view::npos)
        return {};
    return address.substr(0, address.find_first_of("/?#|", scheme + 3));
}

int64_t ProviderStart(const CatchupRule& rule, int64_t shownStart) {
    return shownStart - rule.shift - rule.correction;
}

}  // namespace

int64_t CatchupDepth(const CatchupRule& rule) {
    return rule.mode == CatchupMode::None ? 0 : int64_t{rule.days} * kSecondsPerDay;
}

bool InCatchupWindow(const CatchupRule& rule, int64_t shownStart, int64_t now) {
    if (rule.mode == CatchupMode::None || shownStart > now)
        return false;
    const int64_t start = ProviderStart(rule, shownStart);
    return start <= now - kLiveMargin && start >= now - CatchupDepth(rule);
}

CatchupAddress BuildCatchupAddress(const CatchupRule& rule, std::string_view stream,
                                   const CatchupProgramme& programme, int64_t now,
                                   const TimeZone& zone) {
    CatchupAddress out;
    if (rule.mode == CatchupMode::None || stream.size() > kLongestCatchupAddress ||
        rule.source.size() > kLongestCatchupAddress || HasControlCharacter(stream) ||
        HasControlCharacter(rule.source) || now <= 0 || now > kLatestInstant ||
        programme.start <= 0 || programme.start > now) {
        return out;
    }
    std::string bare(stream);
    const SourceOptions options = TakeSourceOptions(bare);
    out.times.now = now;
    out.times.start = ProviderStart(rule, programme.start);
    if (out.times.start > now - kLiveMargin) {
        out.play = CatchupPlay::Live;
        out.address = stream;
        return out;
    }
    if (out.times.start < now - CatchupDepth(rule))
        return out;
    out.times.duration = programme.stop > programme.start && programme.stop <= kLatestInstant
                             ? programme.stop - programme.start
                             : kDefaultProgrammeSeconds;
    out.times.duration = std::min(out.times.duration, now - out.times.start);
    Built built = ByMode(rule, bare, out.times, programme.catchupId, zone);
    if (!built.ok)
        return out;
    // The fragment first: what follows a "#" never reaches the server, options included.
    if (const size_t hash = built.address.find('#'); hash != std::string::npos)
        built.address.resize(hash);
    // A template may name options of its own; they win over the stream's.
    SourceOptions own = TakeSourceOptions(built.address);
    // What still reads as options would be taken off by the next reader of the address.
    if (std::string again = built.address;
        !TakeSourceOptions(again).Empty() || again != built.address)
        return out;
    if (rule.mode == CatchupMode::Account) {
        // No network address yet: it must stay a request of this channel's account.
        if (!StartsWith(built.address, bare) || HasControlCharacter(built.address) ||
            built.address.find_first_of("\"'#$") != std::string::npos)
            return out;
    } else if (!MakePlayable(built.address)) {
        return out;
    }
    const bool extendsStream = rule.mode != CatchupMode::Default && rule.mode != CatchupMode::Vod &&
                               rule.mode != CatchupMode::Account;
    if (extendsStream && (Origin(bare).empty() || Origin(built.address) != Origin(bare)))
        return out;
    if (own.userAgent.empty())
        own.userAgent = options.userAgent;
    if (own.referer.empty())
        own.referer = options.referer;
    out.play = CatchupPlay::Archive;
    out.address = WithSourceOptions(built.address, own);
    return out;
}

}  // namespace norla
