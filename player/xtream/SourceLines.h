#pragma once
// The user's sources as lines of tv.txt, for the playlist manager: playlists ("name,m3u:…"),
// guides ("name,epg:…") and Xtream Codes accounts ("name,xtream:…"), in file order. Changes touch
// only the source lines concerned; every other line keeps its bytes, and the file its encoding
// (UTF-8 or GBK) and line breaks.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace norla {

enum class SourceKind { Playlist, Guide, Xtream };

struct SourceLine {
    std::string name;  // GBK
    SourceKind kind = SourceKind::Playlist;
    std::string address;  // after the scheme (GBK)
};

class SourceListFile {
  public:
    // nullopt when tv.txt cannot be read whole or is UTF-16 (not rewritten by us). A missing
    // file reads as empty.
    static std::optional<SourceListFile> Load(const std::filesystem::path& runDirectory);

    std::vector<SourceLine> Sources() const;

    // Adds a source line at the end; commas in the name become spaces.
    void Add(const SourceLine& source);
    // By index into Sources(); false for an index out of range (or a move past an end).
    bool Rename(size_t index, std::string_view name);
    bool SetAddress(size_t index, std::string_view address);
    bool Move(size_t index, bool up);
    bool Remove(size_t index);

    bool Save() const;

  private:
    struct Line {
        std::string bytes;  // as in the file, without its line break
        std::optional<SourceLine> source;
    };
    std::string Encode(const SourceLine& source) const;
    std::vector<size_t> SourceIndexes() const;

    std::filesystem::path file_;
    std::vector<Line> lines_;
    bool utf8_ = true;
    bool finalBreak_ = true;
    std::string lineBreak_ = "\n";
};

// The text of a source's kind: "播放列表", "节目指南", "Xtream 账户" (GBK).
std::string SourceKindText(SourceKind kind);

}  // namespace norla
