/*
 * Loads the custom list file as lines, changes its source lines and writes it back. Load splits
 * the file and keeps each line's raw bytes. A line becomes a source only if it parses as a single
 * entry whose address starts with one of the three schemes. Rename, SetAddress, Move and Remove
 * take an index that counts source lines only, and they work through SourceIndexes. Saving joins
 * the kept bytes with the file's own line break, so other lines and the file's encoding survive.
 * Names and addresses are handled in the form Gbk gives. Encode converts them back to UTF-8 when
 * the file was UTF-8.
 */
#include "player/xtream/SourceLines.h"

#include <algorithm>

#include "player/channels/CustomList.h"
#include "player/channels/PlaylistLines.h"
#include "player/core/AtomicFile.h"
#include "player/core/Text.h"
#include "player/net/HttpClient.h"
#include "player/xtream/XtreamLines.h"

namespace norla {
namespace {

struct Scheme {
    std::string_view text;
    SourceKind kind;
};
constexpr Scheme kSchemes[] = {{kPlaylistScheme, SourceKind::Playlist},
                               {kGuideLineScheme, SourceKind::Guide},
                               {kXtreamScheme, SourceKind::Xtream}};

std::string_view SchemeOf(SourceKind kind) {
    for (const Scheme& scheme : kSchemes) {
        if (scheme.kind == kind)
            return scheme.text;
    }
    // A kind missing from the table gets the playlist scheme.
    return kPlaylistScheme;
}

// The source a decoded line names, as the list's grammar reads it.
std::optional<SourceLine> SourceOf(std::string_view text) {
    const std::vector<ChannelCategory> parsed = ParseCustomList(text);
    // Only a line that parses to exactly one category holding exactly one entry can be a source.
    if (parsed.size() != 1 || parsed[0].entries.size() != 1)
        return std::nullopt;
    const ChannelEntry& entry = parsed[0].entries[0];
    for (const Scheme& scheme : kSchemes) {
        // An address with the scheme prefix that ParseXtreamItem accepts is not a source line.
        // Otherwise the scheme is cut off and the rest trimmed as the address.
        if (StartsWith(entry.address, scheme.text) && !ParseXtreamItem(entry.address)) {
            return SourceLine{entry.name, scheme.kind,
                              Trim(std::string_view(entry.address).substr(scheme.text.size()))};
        }
    }
    return std::nullopt;
}

std::string CleanName(std::string_view name) {
    // Both comma forms become spaces, because Encode joins the name to the scheme with a comma.
    // Line breaks are removed so the encoded entry stays on one line.
    std::string clean = Trim(ReplaceAll(ReplaceAll(name, ",", " "), Gbk("，"), " "));
    clean.erase(
        std::remove_if(clean.begin(), clean.end(), [](char c) { return c == '\r' || c == '\n'; }),
        clean.end());
    // An empty name falls back to the text SourceKindText gives playlists.
    return clean.empty() ? Gbk("播放列表") : clean;
}

}  // namespace

std::optional<SourceListFile> SourceListFile::Load(const std::filesystem::path& runDirectory) {
    SourceListFile list;
    list.file_ = CustomListPath(runDirectory);
    std::error_code error;
    FileContent content;
    // A missing file, or an error while checking, leaves the content empty, and the list starts as
    // new: UTF-8, "\n" breaks and a final break.
    if (std::filesystem::exists(list.file_, error)) {
        content = ReadFileContent(list.file_);
        // A partial read, or a file starting with either two-byte mark, refuses the load instead
        // of risking a damaged rewrite.
        if (!content.whole || StartsWith(content.bytes, "\xFF\xFE") ||
            StartsWith(content.bytes, "\xFE\xFF")) {
            return std::nullopt;
        }
    }
    const std::string& bytes = content.bytes;
    list.utf8_ = bytes.empty() || IsUtf8Text(bytes);
    // The break is "\r\n" if it appears anywhere, so saving uses it for every line.
    list.lineBreak_ = bytes.find("\r\n") != std::string::npos ? "\r\n" : "\n";
    list.finalBreak_ = bytes.empty() || EndsWith(bytes, "\n");
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        // Example: "a\r\nb" gives "a", because the '\r' before the '\n' is dropped, then "b" up to
        // the end. finalBreak_ is false, so Save writes back "a\r\nb".
        const size_t next = end == std::string::npos ? bytes.size() : end + 1;
        end = end == std::string::npos ? bytes.size() : end;
        if (end > start && bytes[end - 1] == '\r')
            --end;
        // Raw bytes are kept for every line, so non-source lines are written back unchanged.
        Line line{bytes.substr(start, end - start), std::nullopt};
        std::string text = line.bytes;
        // A three-byte mark on the first line is dropped only from the parsed copy. The raw bytes
        // keep it for Save.
        if (start == 0 && StartsWith(text, "\xEF\xBB\xBF"))
            text.erase(0, 3);
        // UTF-8 files are converted with Gbk, so parsed names and addresses take the same form as
        // the Gbk literals used here.
        line.source = SourceOf(list.utf8_ ? Gbk(text) : text);
        list.lines_.push_back(std::move(line));
        start = next;
    }
    return list;
}

std::vector<size_t> SourceListFile::SourceIndexes() const {
    std::vector<size_t> indexes;
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].source)
            indexes.push_back(i);
    }
    return indexes;
}

std::vector<SourceLine> SourceListFile::Sources() const {
    std::vector<SourceLine> sources;
    for (const Line& line : lines_) {
        if (line.source)
            sources.push_back(*line.source);
    }
    return sources;
}

std::string SourceListFile::Encode(const SourceLine& source) const {
    const std::string text =
        source.name + "," + std::string(SchemeOf(source.kind)) + Trim(source.address);
    return utf8_ ? ToUtf8(text) : text;
}

void SourceListFile::Add(const SourceLine& source) {
    SourceLine clean = source;
    clean.name = CleanName(source.name);
    // The new line goes at the end of the file, after any other lines.
    lines_.push_back({Encode(clean), clean});
}

bool SourceListFile::Rename(size_t index, std::string_view name) {
    const std::vector<size_t> indexes = SourceIndexes();
    if (index >= indexes.size())
        return false;
    Line& line = lines_[indexes[index]];
    line.source->name = CleanName(name);
    // The raw bytes are rebuilt from the changed source, so Save writes the new text.
    line.bytes = Encode(*line.source);
    return true;
}

bool SourceListFile::SetAddress(size_t index, std::string_view address) {
    const std::vector<size_t> indexes = SourceIndexes();
    if (index >= indexes.size())
        return false;
    Line& line = lines_[indexes[index]];
    line.source->address = Trim(address);
    line.bytes = Encode(*line.source);
    return true;
}

bool SourceListFile::Move(size_t index, bool up) {
    const std::vector<size_t> indexes = SourceIndexes();
    if (index >= indexes.size() || (up && index == 0) || (!up && index + 1 >= indexes.size()))
        return false;
    std::swap(lines_[indexes[index]], lines_[indexes[up ? index - 1 : index + 1]]);
    return true;
}

bool SourceListFile::Remove(size_t index) {
    const std::vector<size_t> indexes = SourceIndexes();
    if (index >= indexes.size())
        return false;
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(indexes[index]));
    return true;
}

bool SourceListFile::Save() const {
    std::string bytes;
    for (size_t i = 0; i < lines_.size(); ++i) {
        bytes += lines_[i].bytes;
        // A break follows every line but the last, which gets one only if the file had one or
        // started empty. Example: two lines without a final break save as "a\nb".
        if (i + 1 < lines_.size() || finalBreak_)
            bytes += lineBreak_;
    }
    return WriteFileAtomically(file_, bytes, 0644);
}

std::string SourceKindText(SourceKind kind) {
    switch (kind) {
        case SourceKind::Playlist:
            return Gbk("播放列表");
        case SourceKind::Guide:
            return Gbk("节目指南");
        case SourceKind::Xtream:
            // Xtream, like any value not listed, falls through to the text after the switch.
            break;
    }
    return Gbk("Xtream 账户");
}

}  // namespace norla
