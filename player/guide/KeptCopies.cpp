/*
 * Writes a downloaded copy to a private temporary file beside its final name, hashing each byte
 * with SHA-256 as it goes, and renames it over the kept copy on Commit. FileDigest hashes a kept
 * copy the same way, so the two digests compare. PruneKeptCopies sweeps the lists and guides
 * folders: stale temporary files, copies no longer named, then the oldest until the folders fit
 * the cap.
 */
#include "player/guide/KeptCopies.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <memory>
#include <system_error>

#include "player/core/Hex.h"

namespace norla {
namespace {

namespace fs = std::filesystem;

constexpr size_t kReadPiece = size_t{1} << 20;
constexpr size_t kCopyNameLength = 32;  // the MD5 of an address, in hexadecimal
constexpr mode_t kCopyMode = 0600;      // addresses and lists may carry credentials
// A new copy still being written after this long was left by a player that stopped.
constexpr auto kStaleNewCopy = std::chrono::hours(1);
// The piece StreamedCopy puts in each temporary name; PruneKeptCopies uses it to tell unfinished
// copies from kept ones.
constexpr std::string_view kNewCopyMark = ".tmp-";

struct DigestFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// Only names of exactly 32 lowercase hexadecimal characters count as kept copies; other names
// without the new-copy mark are left alone.
bool IsCopyName(const std::string& name) {
    return name.size() == kCopyNameLength && std::all_of(name.begin(), name.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// SHA-256 over bytes given piece by piece.
class Sha256 {
  public:
    void Add(std::string_view bytes) {
        // Once an update fails, ready_ stays false, later bytes are skipped and Hex returns empty.
        ready_ = ready_ && EVP_DigestUpdate(context_.get(), bytes.data(), bytes.size()) == 1;
    }
    // The digest in hexadecimal, empty on a failure; ends the hashing.
    std::string Hex() {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int size = 0;
        if (!ready_ || EVP_DigestFinal_ex(context_.get(), digest, &size) != 1)
            return {};
        ready_ = false;
        return HexLower(std::string_view(reinterpret_cast<const char*>(digest), size));
    }

  private:
    std::unique_ptr<EVP_MD_CTX, DigestFree> context_{EVP_MD_CTX_new()};
    // Declared after context_, so it is initialised from an already created context; a failed
    // allocation or init leaves the hash unusable from the start.
    bool ready_ = context_ && EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr) == 1;
};

}  // namespace

struct StreamedCopy::Hash : Sha256 {};

StreamedCopy::StreamedCopy(fs::path copy)
    : copy_(std::move(copy)), hash_(std::make_unique<Hash>()) {
    // mkostemp replaces the six X's in place, which is why temp_ is a writable string.
    temp_ = copy_.string() + ".tmp-XXXXXX";
    // Close-on-exec from the start: an engine started meanwhile must not inherit it.
    fd_ = ::mkostemp(temp_.data(), O_CLOEXEC);
    // A failed fchmod marks the copy failed but keeps fd_, so the destructor still closes and
    // removes the temporary file.
    if (fd_ >= 0 && ::fchmod(fd_, kCopyMode) != 0)
        failed_ = true;
}

StreamedCopy::~StreamedCopy() {
    // Only an uncommitted copy still holds fd_ here; Commit clears it, so a committed copy keeps
    // its new name.
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlink(temp_.c_str());
    }
}

bool StreamedCopy::Write(std::string_view bytes) {
    if (fd_ < 0 || failed_)
        return false;
    // Hashed before writing, so the digest covers exactly the bytes Write was asked to store; a
    // write may store fewer bytes, and the loop goes on with the rest.
    hash_->Add(bytes);
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            failed_ = true;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

std::string StreamedCopy::Digest() {
    return failed_ ? std::string() : hash_->Hex();
}

bool StreamedCopy::Commit() {
    // The data reaches storage before the rename makes it the kept copy. After a failed fsync fd_
    // stays set and the destructor removes the temporary file.
    if (fd_ < 0 || failed_ || ::fsync(fd_) != 0)
        return false;
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 || ::rename(temp_.c_str(), copy_.c_str()) != 0) {
        ::unlink(temp_.c_str());
        return false;
    }
    return true;
}

std::optional<std::string> FileDigest(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    Sha256 hash;
    std::string piece(kReadPiece, '\0');
    while (in) {
        in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
        hash.Add(std::string_view(piece).substr(0, static_cast<size_t>(in.gcount())));
    }
    // A read ends with failbit at end of file too; only badbit means the bytes could not be read.
    // An empty file gives the digest of no bytes.
    if (in.bad())
        return std::nullopt;
    std::string digest = hash.Hex();
    if (digest.empty())
        return std::nullopt;
    return digest;
}

void PruneKeptCopies(const fs::path& runDirectory, const std::vector<std::string>& keep,
                     std::uintmax_t most) {
    struct Kept {
        fs::path file;
        std::uintmax_t size;
        fs::file_time_type written;
    };
    std::vector<Kept> kept;
    std::uintmax_t total = 0;
    for (const char* folder : {"lists", "guides"}) {
        std::error_code error;
        for (fs::directory_iterator it(runDirectory / folder, error), end; !error && it != end;
             it.increment(error)) {
            const std::string name = it->path().filename().string();
            std::error_code entryError;
            if (!it->is_regular_file(entryError))
                continue;
            // Checked before IsCopyName, since a temporary name is a copy name plus the mark and
            // six more characters and so never passes it.
            if (name.find(kNewCopyMark) != std::string::npos) {
                const auto written = it->last_write_time(entryError);
                if (!entryError && fs::file_time_type::clock::now() - written > kStaleNewCopy)
                    fs::remove(it->path(), entryError);
                continue;
            }
            if (!IsCopyName(name))
                continue;
            if (std::find(keep.begin(), keep.end(), name) == keep.end()) {
                fs::remove(it->path(), entryError);
                continue;
            }
            Kept copy{it->path(), it->file_size(entryError), it->last_write_time(entryError)};
            if (entryError)
                continue;
            total += copy.size;
            kept.push_back(std::move(copy));
        }
    }
    // Only kept copies are counted. With 600, 300 and 200 MiB against the 1 GiB default, 1100 MiB
    // makes the oldest go; if that is the 200 MiB one, 900 MiB remain and the loop stops.
    if (total < most)
        return;
    std::sort(kept.begin(), kept.end(),
              [](const Kept& a, const Kept& b) { return a.written < b.written; });
    for (const Kept& copy : kept) {
        if (total < most)
            break;
        std::error_code ignored;
        if (fs::remove(copy.file, ignored))
            total -= copy.size;
    }
}

}  // namespace norla
