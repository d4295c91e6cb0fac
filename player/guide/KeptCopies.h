#pragma once
// The copies of remote playlists and guides kept in the run directory ("lists/", "guides/"):
// written piece by piece as a download comes, compared by digest, and pruned to what the lists
// still name and to a size the disk can spare.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace norla {

// Both folders together stay under this; the oldest copies go first.
inline constexpr std::uintmax_t kMostKeptCopyBytes = std::uintmax_t{1} << 30;

// A new copy written beside the kept one as its bytes come; it takes the kept one's name only
// on Commit, and is removed when never committed.
class StreamedCopy {
  public:
    explicit StreamedCopy(std::filesystem::path copy);
    ~StreamedCopy();
    StreamedCopy(const StreamedCopy&) = delete;
    StreamedCopy& operator=(const StreamedCopy&) = delete;

    bool Opened() const { return fd_ >= 0; }
    // False once a write failed (a full disk): the copy is then useless.
    bool Write(std::string_view bytes);
    // SHA-256 of every byte written, as hexadecimal; ends the writing.
    std::string Digest();
    // Flushes the new copy and renames it over the kept one.
    bool Commit();

  private:
    struct Hash;
    std::filesystem::path copy_;
    std::string temp_;
    int fd_ = -1;
    bool failed_ = false;
    std::unique_ptr<Hash> hash_;
};

// SHA-256 of a file's bytes read piece by piece, as StreamedCopy::Digest gives it; nullopt when
// the file cannot be read.
std::optional<std::string> FileDigest(const std::filesystem::path& file);

// Removes from `lists/` and `guides/` of the run directory the copies whose names are not in
// `keep` (file names, the MD5 of an address), then the oldest ones until both folders together
// are under `most` bytes. A new copy still unfinished after an hour (its download ended with
// the player) goes too; other files are left alone.
void PruneKeptCopies(const std::filesystem::path& runDirectory,
                     const std::vector<std::string>& keep,
                     std::uintmax_t most = kMostKeptCopyBytes);

}  // namespace norla
