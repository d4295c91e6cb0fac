#include "player/sources/MusicSearch.h"

#include "player/core/DeviceIdentity.h"
#include "player/core/Text.h"
#include "player/net/Json.h"

namespace norla {
namespace {

// A field's value: the text between its marker and the next quotation mark.
std::string Field(std::string_view reply, std::string_view marker) {
    // Returns the text between the marker and the next quotation mark, so an escaped quote inside
    // a value ends it early.
    return TextBetween(reply, marker, "\"");
}

// The tracker writes "/" as "\/"; the backslashes go before the address is read.
std::string Unescaped(std::string_view reply) {
    return ReplaceAll(reply, "\\", "");
}

// Hashes come from the search reply; they are encoded so that a reply cannot add query keys.
std::string AudioSource(const std::string& hash, const MusicSettings& settings,
                        const FetchFn& fetch) {
    // The key is the hex digest of the hash joined with the audio salt.
    const std::string key = DigestHex(hash + settings.audioSalt);
    const std::string reply =
        fetch(settings.audioUrl + "/i/?cmd=4&pid=3&authType=1&hash=" + EncodeUriComponent(hash) +
              "&key=" + key);
    if (!ContainsText(reply, "url\":\""))
        return {};
    return Trim(Field(Unescaped(reply), "url\":\"")) + Gbk("$MP3音频");
}

std::string VideoSource(const std::string& mvHash, const MusicSettings& settings,
                        const FetchFn& fetch) {
    const std::string key = DigestHex(mvHash + settings.videoSalt);
    const std::string reply =
        fetch(settings.videoUrl + "/interface/index/?cmd=100&hash=" + EncodeUriComponent(mvHash) +
              "&key=" + key + "&pid=1&ext=mp4");
    if (!ContainsText(reply, "http:"))
        return {};
    // The video URL is read after the "\/" escapes are removed and gets a "$" label like the audio
    // source.
    return Trim(Field(Unescaped(reply), "\"downurl\":\"")) + Gbk("$MV视频");
}

}  // namespace

std::string MusicKeyword(std::string_view address) {
    std::string keyword = ReplaceAll(address, "$$", "-");
    keyword = ReplaceAll(keyword, " - ", "-");
    return ReplaceAll(keyword, "mp3://", "");
}

std::optional<MusicFound> FindMusic(std::string_view address, const MusicSettings& settings,
                                    const FetchFn& fetch) {
    const std::string reply =
        fetch(settings.searchUrl + "/new/app/i/search.php?cmd=300&pagesize=1&page=1&keyword=" +
              EncodeUriComponent(MusicKeyword(address)));
    if (!ContainsText(reply, "\"hash\":\""))
        return std::nullopt;
    MusicFound found;
    found.title = Field(reply, "\"filename\":\"");
    const std::string hash = Field(reply, "\"hash\":\"");
    const std::string mvHash = Field(reply, "\"mvhash\":\"");
    found.sources = AudioSource(hash, settings, fetch);
    // An mvhash of ten characters or fewer skips the video lookup.
    if (mvHash.size() > 10) {
        const std::string video = VideoSource(mvHash, settings, fetch);
        // The audio and video sources are joined with "#", and no "#" comes first when audio gave
        // nothing.
        if (!found.sources.empty())
            found.sources += "#";
        found.sources += video;
    }
    return found;
}

}  // namespace norla
