/*
 * Sets up subtitles and lyrics each time media is opened, working through the engine's config keys
 * and two ports. AutoLoadSubtitle rebuilds the file filter from the engine's subtitle kinds, loads
 * a same-named subtitle beside a local file and lists the engine's streams. RefreshSubtitleStreams
 * stores the stream count, which ChooseSubtitleItem uses to decide which menu commands it accepts.
 * LoadLyrics applies only to sound-only media. It prefers a ".lrc" beside the file, otherwise
 * downloads lyrics and saves a copy there. Paths stay in GBK and are converted to UTF-8 only when
 * they reach the filesystem.
 */
#include "player/playback/SubtitlesAndLyrics.h"

#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>

#include "player/core/AtomicFile.h"
#include "player/core/Text.h"
#include "player/net/Json.h"

namespace norla {
namespace {

// The error_code overload turns a missing or unreadable path into false instead of an exception.
bool FileExists(std::string_view gbkPath) {
    std::error_code error;
    return std::filesystem::is_regular_file(std::filesystem::path(ToUtf8(gbkPath)), error);
}

// A file that cannot be written is left as it was. Private: the song's name says what the user
// listens to.
void WriteBytes(std::string_view gbkPath, std::string_view bytes) {
    // The write result is ignored, so a failed save leaves only the lyrics that were already
    // handed to the engine.
    WriteFileAtomically(std::filesystem::path(ToUtf8(gbkPath)), bytes, 0600);
}

}  // namespace

std::string LocalFilePath(std::string_view address) {
    if (StartsWith(ToLowerAscii(address.substr(0, 7)), "file://"))
        return std::string(address.substr(7));
    if (StartsWith(address, "/"))
        return std::string(address);
    return {};
}

std::string WithExtension(std::string_view path, std::string_view extension) {
    // Only a dot after the last slash counts: "/a.b/c" becomes "/a.b/c.lrc", and "/d/.x" becomes
    // "/d/.x.lrc".
    const size_t slash = path.rfind('/');
    const size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
    const size_t dot = path.rfind('.');
    // A leading dot names a hidden file, not an extension.
    const bool hasExtension = dot != std::string_view::npos && dot > nameStart;
    return std::string(hasExtension ? path.substr(0, dot) : path) + "." + std::string(extension);
}

SubtitlesAndLyrics::SubtitlesAndLyrics(PlayerEngine& engine, SubtitleMenuPort& menu,
                                       SubtitleFileChooser& chooser, FetchFn fetch,
                                       std::string lyricsUrl, RunWork runWork)
    : engine_(engine),
      menu_(menu),
      chooser_(chooser),
      fetch_(std::move(fetch)),
      lyricsUrl_(std::move(lyricsUrl)),
      runWork_(std::move(runWork)) {}

void SubtitlesAndLyrics::AutoLoadSubtitle(std::string_view address, bool liveMode) {
    menu_.ResetSubtitleMenu();
    // Restarting from the base filter keeps kinds from earlier opens from piling up. A zero count
    // makes ChooseSubtitleItem refuse stream commands until the streams are listed again.
    patterns_ = kBaseSubtitlePatterns;
    streamCount_ = 0;
    if (liveMode)
        return;
    const std::string kinds = engine_.GetConfig(EngineConfig::SubtitleKinds);
    if (kinds.empty())
        return;
    const std::vector<std::string> extensions = SplitText(kinds, ";");
    // Example: kinds "ass;vtt" append ";*.ass;*.vtt" to the base patterns.
    for (const std::string& extension : extensions)
        patterns_ += (patterns_.empty() ? "*." : ";*.") + extension;

    // Only the engine's first kind is looked for beside a local file.
    const std::string path = LocalFilePath(address);
    if (!path.empty()) {
        const std::string candidate = WithExtension(path, extensions.front());
        if (FileExists(candidate)) {
            menu_.SetChooseItemText(Gbk("已载入字幕：") + candidate);
            engine_.SetConfig(EngineConfig::SubtitleFile, candidate);
        }
    }
    RefreshSubtitleStreams();
}

void SubtitlesAndLyrics::ChooseSubtitleFile() {
    const std::string chosen =
        chooser_.ChooseFile(Gbk("打开指定字幕文件"), Gbk("字幕文件(") + patterns_ + ")", patterns_);
    if (chosen.empty())
        return;
    engine_.SetConfig(EngineConfig::SubtitleFile, chosen);
    RefreshSubtitleStreams();
}

void SubtitlesAndLyrics::RefreshSubtitleStreams() {
    const std::string streams = engine_.GetConfig(EngineConfig::SubtitleStreams);
    if (streams.empty())
        return;
    std::vector<std::string> names;
    for (const std::string& name : SplitText(streams, ";"))
        names.push_back(Trim(name));
    // This count bounds the stream commands ChooseSubtitleItem accepts, from kFirstSubtitleTrack
    // up to one below kFirstSubtitleTrack plus the count. When no streams are reported, the
    // previous count and menu stay.
    streamCount_ = static_cast<int>(names.size());
    menu_.AppendStreamItems(names);
    menu_.CheckItem(command::kFirstSubtitleTrack);
}

bool SubtitlesAndLyrics::LoadLyrics(std::string_view address, std::string_view title) {
    // Any video size, or a SoundOnly value other than "1", means there is a picture, so no lyrics
    // are loaded.
    if (engine_.GetVideoWidth() != 0 || engine_.GetVideoHeight() != 0 ||
        engine_.GetConfig(EngineConfig::SoundOnly) != "1") {
        return false;
    }
    const std::string local = LocalFilePath(address);
    const std::string lyricPath = local.empty() ? std::string() : WithExtension(local, "lrc");
    if (!lyricPath.empty() && FileExists(lyricPath)) {
        engine_.SetConfig(EngineConfig::LyricFile, lyricPath);
        return true;
    }

    // The title is encoded first and then cut at its last ".", which drops whatever followed that
    // dot.
    std::string keyword = EncodeUriComponent(title);
    const size_t dot = FindLastText(keyword, ".");
    if (dot != std::string::npos)
        keyword.resize(dot);
    const std::string url = lyricsUrl_ + "/new/app/i/krc.php?type=0&cmd=200&keyword=" + keyword +
                            "&timelength=" + std::to_string(engine_.GetDuration());
    // The worker has its own copies: it may outlive this call when its result is dropped.
    auto reply = std::make_shared<std::string>();
    // The closure owns the URL, the fetch function and the shared reply, so nothing it touches
    // belongs to this frame.
    auto download = [reply, fetch = fetch_, url] {
        if (fetch)
            *reply = fetch(url);
    };
    if (runWork_) {
        if (!runWork_(std::move(download)))
            return false;
    } else {
        download();
    }
    const std::string& body = *reply;
    // A reply with no "[0" holds no timed line. The engine then gets a placeholder lyric, which
    // still counts as handled.
    if (!ContainsText(body, "[0")) {
        engine_.SetConfig(EngineConfig::LyricText, Gbk("[00:00.92]暂无歌词"));
        return true;
    }
    engine_.SetConfig(EngineConfig::LyricText, body);
    // Only a local file gets a saved copy, and a later LoadLyrics finds it through the FileExists
    // check above.
    if (!lyricPath.empty())
        WriteBytes(lyricPath, body);  // a folder that cannot be written keeps no copy
    return true;
}

bool SubtitlesAndLyrics::ChooseSubtitleItem(int command) {
    if (command == command::kSubtitleOff) {
        engine_.SetConfig(EngineConfig::SubtitleStream, "0");
    } else if (command >= command::kFirstSubtitleTrack &&
               command < command::kFirstSubtitleTrack + streamCount_) {
        engine_.SetConfig(EngineConfig::SubtitleStream,
                          std::to_string(command - command::kSubtitleFile));
    } else {
        return false;
    }
    menu_.CheckItem(command);
    return true;
}

}  // namespace norla
