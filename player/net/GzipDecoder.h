#pragma once
// Gzip decoding for HTTP bodies and the packed parse-module file. A damaged or truncated stream
// gives the bytes decoded before the damage; output past the decoder's limit is a failure, so a
// small hostile member cannot fill the memory.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace norla {

inline constexpr std::size_t kTextInflateLimit = std::size_t{8} << 20;
inline constexpr std::size_t kModuleInflateLimit = std::size_t{64} << 20;

class GzipDecoder {
  public:
    explicit GzipDecoder(std::size_t limit = kTextInflateLimit) : limit_(limit) {}

    // Decodes one gzip member; bytes after its end are ignored. Nullopt when the output would
    // pass the limit.
    std::optional<std::string> Decode(std::string_view bytes) const;

    // Hands the decoded bytes to `sink` piece by piece instead of keeping them, so a large
    // member is read in bounded memory. False when the output passed the limit or `sink`
    // returned false; a damaged stream ends after its good bytes, as above.
    bool DecodePieces(std::string_view bytes,
                      const std::function<bool(std::string_view piece)>& sink) const;

  private:
    std::size_t limit_;
};

// One gzip member decoded as its bytes arrive, for input that is never whole in memory. Output
// goes to the sink in pieces of at most 8 KiB; at most `limit` bytes of it in all.
class GzipStream {
  public:
    enum class State {
        More,       // wants the next bytes
        End,        // the member ended; later bytes are ignored
        Damaged,    // the good bytes before the damage went out
        OverLimit,  // the output reached the limit; what fitted went out
        Stopped,    // the sink returned false
    };

    explicit GzipStream(std::size_t limit);
    ~GzipStream();
    GzipStream(const GzipStream&) = delete;
    GzipStream& operator=(const GzipStream&) = delete;

    // Decodes the next bytes; once the state is not More, nothing more is decoded.
    State Feed(std::string_view bytes, const std::function<bool(std::string_view piece)>& sink);
    State Current() const { return state_; }

  private:
    struct Inflater;
    std::unique_ptr<Inflater> inflater_;
    std::size_t limit_;
    std::size_t total_ = 0;
    State state_ = State::More;
};

// The module image inside a packed module file: a length byte n, n filler bytes, then a gzip
// member without its first three bytes 1F 8B 08. Nullopt past kModuleInflateLimit.
std::optional<std::string> UnpackModule(std::string_view fileBytes);

}  // namespace norla
