// Configuration identifiers mapped to mpv options and properties. Identifiers mpv has no
// counterpart for are kept as sent and read back unchanged.
#include <QLabel>
#include <QString>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <numeric>

#include "player/core/DiagnosticsLog.h"
#include "player/core/Text.h"
#include "player/platform/qt/MpvEngine.h"
#include "player/platform/qt/MpvNames.h"

namespace norla {
namespace {

// Subtitle file kinds mpv reads; the first is the one looked for beside a file.
constexpr const char* kSubtitleKinds = "srt;ass;ssa;vtt;sub;idx;sup;smi;lrc";

// Header values come from outside: a line break would start a header of its own.
std::string OneLine(std::string_view text) {
    std::string line(text);
    std::erase_if(line, [](char c) { return c == '\r' || c == '\n'; });
    return line;
}

// ffmpeg's option that bounds the redirects its HTTP requests follow.
constexpr const char* kRedirectLimit = "max_redirects";
constexpr const char* kNoRedirects = "max_redirects=0";

// A header name is an HTTP token; anything else would make the request malformed.
bool IsHeaderName(std::string_view name) {
    constexpr std::string_view kMarks = "!#$%&'*+-.^_`|~";
    return !name.empty() && std::all_of(name.begin(), name.end(), [&](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 ||
               kMarks.find(c) != std::string_view::npos;
    });
}

bool ParsePositive(std::string_view text, int64_t& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && value > 0;
}

// What the log may show of a value: cookies and header values are secrets.
std::string LoggedValue(int32_t id, std::string_view value) {
    if (id == static_cast<int32_t>(EngineConfig::Cookie))
        return RedactSecret(value);
    if (id == static_cast<int32_t>(EngineConfig::ExtraHeader)) {
        const size_t equals = FindText(value, "=");
        if (equals == std::string_view::npos)
            return RedactSecret(value);
        return std::string(value.substr(0, equals + 1)) + RedactSecret(value.substr(equals + 1));
    }
    if (id == static_cast<int32_t>(EngineConfig::LyricText)) {
        return std::to_string(value.size()) + " bytes";
    }
    return std::string(value);
}

}  // namespace

int32_t MpvEngine::SetConfigA(int32_t id, std::string_view value) {
    LogEvent("engine", "SetConfig " + std::to_string(id) + " " + LoggedValue(id, value));
    if (!mpv_)
        return -1;
    config_[id] = std::string(value);
    bool ok = true;
    switch (static_cast<EngineConfig>(id)) {
        case EngineConfig::Mute:
            ok = SetFlag(mpvname::kMute, value == "1");
            if (ok)
                watched_.mute = value == "1";  // until mpv reports it
            break;
        case EngineConfig::AspectOverride: {
            const std::vector<std::string> parts = SplitText(value, ";");
            int64_t width = 0;
            int64_t height = 0;
            const bool ratio = parts.size() == 2 && ParsePositive(parts[0], width) &&
                               ParsePositive(parts[1], height);
            ok = SetText(mpvname::kAspectOverride,
                         ratio ? std::to_string(width) + ":" + std::to_string(height) : "-1");
            break;
        }
        case EngineConfig::HardwareDecoding:
            hardware_ = value == "1";
            ApplyHardwareDecoding();
            break;
        case EngineConfig::HardwareMethod:
            ApplyHardwareDecoding();
            break;
        case EngineConfig::QualityEnhance:
            ok = SetFlag(mpvname::kDeband, value == "1");
            break;
        case EngineConfig::SoundChannel:
            ApplySoundChannel(value);
            break;
        case EngineConfig::SubtitleFile:
            AddSubtitle(ToUtf8(value), nullptr);
            break;
        case EngineConfig::SubtitleStream:
            ok = ChooseSubtitleStream(value);
            break;
        case EngineConfig::OverlayText:
            // Shown by the player's on-screen display, not by mpv.
            overlayText_ = QString::fromStdString(ToUtf8(value));
            Q_EMIT overlayTextChanged(overlayText_);
            break;
        case EngineConfig::Cookie:
            cookie_ = OneLine(value);
            ApplyHeaders();
            break;
        case EngineConfig::ExtraHeader:
            extraHeader_ = OneLine(value);
            ApplyHeaders();
            break;
        case EngineConfig::Referer:
            ok = SetText(mpvname::kReferrer, ToUtf8(OneLine(value)));
            break;
        case EngineConfig::UserAgent:
            ok = SetText(mpvname::kUserAgent, ToUtf8(OneLine(value)));
            break;
        case EngineConfig::LyricFile:
            AddSubtitle(ToUtf8(value), "lyrics");
            break;
        case EngineConfig::LyricText:
            // mpv reads a subtitle from memory when the address says so.
            AddSubtitle("memory://" + ToUtf8(value), "lyrics");
            break;
        case EngineConfig::ReloadCodecs:
        case EngineConfig::DecoderFilter:
            // mpv carries its decoders inside: nothing to look for again, no filter to name.
            break;
        case EngineConfig::StartupOption33:
        case EngineConfig::StartupOption105:
        case EngineConfig::StartupOption201:
        case EngineConfig::StartupOption602:
        case EngineConfig::StartupOption606:
        case EngineConfig::StartupOption607:
        case EngineConfig::StartupOption613:
        case EngineConfig::OpenPhase:
        case EngineConfig::OpenOption1103:
        case EngineConfig::OpenOption1111:
            // No counterpart in mpv; kept as sent and read back as sent.
            break;
        default:
            break;  // identifiers that are only read, and unknown ones: kept as sent
    }
    return ok ? 0 : -1;
}

std::string MpvEngine::GetConfigA(int32_t id) {
    switch (static_cast<EngineConfig>(id)) {
        case EngineConfig::FileSize:
            return entry_ != 0 && watched_.fileSize >= 0 ? std::to_string(watched_.fileSize)
                                                         : std::string();
        case EngineConfig::Mute:
            return watched_.mute ? "1" : "0";
        case EngineConfig::FrameRate: {
            if (entry_ == 0)
                return {};
            double fps = watched_.estimatedFps;
            if (fps <= 0)
                fps = watched_.containerFps;
            if (fps <= 0)
                return {};
            char text[32];
            const auto result =
                std::to_chars(text, text + sizeof text, fps, std::chars_format::fixed, 2);
            return std::string(text, result.ptr);
        }
        case EngineConfig::AspectRatio:
            return AspectRatio();
        case EngineConfig::HardwareStatus:
            return HardwareStatus();
        case EngineConfig::HardwareDetail:
            return HardwareStatus() == "1" ? Gbk(hwdecCurrent_) : "";
        case EngineConfig::SubtitleKinds:
            return kSubtitleKinds;
        case EngineConfig::SubtitleStreams:
            return SubtitleStreams();
        case EngineConfig::SubtitleStream:
            return ChosenSubtitleStream();
        case EngineConfig::SoundOnly:
            return SoundOnly();
        default: {
            const auto found = config_.find(id);
            return found != config_.end() ? found->second : std::string();
        }
    }
}

void MpvEngine::ApplyHeaders() {
    if (!mpv_)
        return;
    std::vector<std::string> fields;
    if (!cookie_.empty())
        fields.push_back("Cookie: " + ToUtf8(cookie_));
    const size_t equals = FindText(extraHeader_, "=");
    if (equals != std::string::npos) {
        const std::string name = Trim(extraHeader_.substr(0, equals));
        if (IsHeaderName(name)) {
            fields.push_back(name + ": " + ToUtf8(Trim(extraHeader_.substr(equals + 1))));
        }
    }
    // A list node: header texts may hold commas, which the option's text form would split.
    std::vector<mpv_node> items(fields.size());
    for (size_t i = 0; i < fields.size(); ++i) {
        items[i].format = MPV_FORMAT_STRING;
        items[i].u.string = fields[i].data();
    }
    mpv_node_list list{};
    list.num = static_cast<int>(items.size());
    list.values = items.data();
    mpv_node node{};
    node.format = MPV_FORMAT_NODE_ARRAY;
    node.u.list = &list;
    // mpv copies the node: the texts need not outlive the call.
    mpv_set_property_async(mpv_.get(), 0, mpvname::kHeaderFields, MPV_FORMAT_NODE, &node);

    // ffmpeg follows redirects by itself and takes the header fields along to whatever host
    // they lead to, from https down to http too: a source that carries a cookie or an extra
    // header follows none, so they reach only the host its address names. The list of the
    // stream opens plain media, the demuxer's a playlist that ffmpeg opens on its own.
    for (const char* list : {mpvname::kStreamOptions, mpvname::kDemuxerOptions}) {
        Command({mpvname::kChangeList, list, "remove", kRedirectLimit});
        if (!fields.empty())
            Command({mpvname::kChangeList, list, "append", kNoRedirects});
    }
}

void MpvEngine::ForgetRequestHeaders() {
    config_.erase(static_cast<int32_t>(EngineConfig::Cookie));
    config_.erase(static_cast<int32_t>(EngineConfig::ExtraHeader));
    if (cookie_.empty() && extraHeader_.empty())
        return;
    cookie_.clear();
    extraHeader_.clear();
    ApplyHeaders();
}

void MpvEngine::ApplyHardwareDecoding() {
    // Whatever method is named, on Linux the safe automatic choice finds VA-API, VDPAU or NVDEC.
    const std::string value = hardware_ ? "auto-safe" : "no";
    if (value != hwdec_ && SetText(mpvname::kHwdec, value))
        hwdec_ = value;
}

void MpvEngine::ApplySoundChannel(std::string_view value) {
    std::string filter;
    if (value == "1")
        filter = "lavfi=[pan=stereo|c0=c0|c1=c0]";
    if (value == "2")
        filter = "lavfi=[pan=stereo|c0=c1|c1=c1]";
    if (value == "3")
        filter = "lavfi=[pan=stereo|c0=0.5*c0+0.5*c1|c1=0.5*c0+0.5*c1]";
    SetText(mpvname::kAudioFilters, filter);
}

void MpvEngine::AddSubtitle(const std::string& utf8Source, const char* title) {
    if (entry_ == 0)
        return;
    // Waits for mpv, unlike the engine's other requests: the caller lists the tracks right after,
    // and adding one happens on the user's word or for a local file's own subtitle, not while a
    // stream's first frame is due.
    const char* args[] = {mpvname::kSubAdd, utf8Source.c_str(), "select", title, nullptr};
    if (mpv_command(mpv_.get(), args) < 0)
        return;
    MpvNode tracks;
    if (mpv_get_property(mpv_.get(), mpvname::kTrackList, MPV_FORMAT_NODE, tracks.Out()) >= 0)
        watched_.TakeTracks(tracks.Get());
    watched_.sid = TextProperty(mpvname::kSubtitleId);  // "select" shows the added track
}

std::vector<MpvEngine::SubtitleTrack> MpvEngine::SubtitleTracks() const {
    if (!mpv_ || entry_ == 0)
        return {};
    std::vector<SubtitleTrack> found;
    for (const MpvTrack& track : watched_.tracks) {
        if (track.type != "sub")
            continue;
        std::string name = track.title;
        if (name.empty())
            name = track.lang;
        if (name.empty())
            name = "#" + std::to_string(track.id);
        found.push_back({track.id, Gbk(name)});
    }
    return found;
}

std::string MpvEngine::SubtitleStreams() const {
    std::string names;
    for (const SubtitleTrack& track : SubtitleTracks()) {
        if (!names.empty())
            names += ";";
        names += ReplaceAll(track.name, ";", ",");
    }
    return names;
}

std::vector<int64_t> MpvEngine::SubtitleTrackIds() const {
    std::vector<int64_t> ids;
    for (const SubtitleTrack& track : SubtitleTracks())
        ids.push_back(track.id);
    return ids;
}

bool MpvEngine::ChooseSubtitleStream(std::string_view value) {
    int64_t number = 0;
    if (value != "0" && !ParsePositive(value, number))
        return false;
    // The n-th listed track, by the id mpv gave it.
    const std::vector<int64_t> ids = SubtitleTrackIds();
    if (number > static_cast<int64_t>(ids.size()))
        return false;
    const std::string id =
        number == 0 ? std::string("no") : std::to_string(ids[static_cast<size_t>(number - 1)]);
    if (!SetText(mpvname::kSubtitleId, id))
        return false;
    watched_.sid = id;  // until mpv reports it
    return true;
}

// The position of the shown subtitle track among SubtitleStreams, "0" for none, empty while
// nothing is loaded.
std::string MpvEngine::ChosenSubtitleStream() const {
    if (!mpv_ || entry_ == 0)
        return {};
    const std::string& shown = watched_.sid;
    const std::vector<int64_t> ids = SubtitleTrackIds();
    for (size_t i = 0; i < ids.size(); ++i) {
        if (std::to_string(ids[i]) == shown)
            return std::to_string(i + 1);
    }
    return "0";
}

std::string MpvEngine::SoundOnly() const {
    if (!mpv_ || entry_ == 0)
        return "0";
    bool sound = false;
    bool picture = false;
    for (const MpvTrack& track : watched_.tracks) {
        if (track.type == "audio")
            sound = true;
        if (track.type == "video" && !track.albumArt)
            picture = true;
    }
    return sound && !picture ? "1" : "0";
}

std::string MpvEngine::AspectRatio() const {
    if (entry_ == 0)
        return {};
    const int64_t width = watched_.displayWidth;
    const int64_t height = watched_.displayHeight;
    if (width <= 0 || height <= 0)
        return {};
    // Shown sizes are rounded to whole pixels: name the common ratio they stand for.
    constexpr std::pair<int64_t, int64_t> kCommon[] = {
        {4, 3}, {16, 9}, {16, 10}, {5, 4}, {1, 1}, {3, 2}, {21, 9}, {2, 1}, {37, 20}, {47, 20}};
    const double shown = double(width) / double(height);
    for (const auto& [w, h] : kCommon) {
        const double common = double(w) / double(h);
        if (std::abs(shown - common) < common * 0.005) {
            return std::to_string(w) + ";" + std::to_string(h);
        }
    }
    const int64_t divisor = std::gcd(width, height);
    return std::to_string(width / divisor) + ";" + std::to_string(height / divisor);
}

// "0" off, "1" in use (detail: the method), "3" the device offers none; empty while no
// picture is being decoded.
std::string MpvEngine::HardwareStatus() const {
    if (!hardware_)
        return "0";
    if (entry_ == 0 || hwdecCurrent_.empty())
        return {};
    return hwdecCurrent_ == "no" ? "3" : "1";
}

}  // namespace norla
