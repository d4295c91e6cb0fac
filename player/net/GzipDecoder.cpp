/*
 * Wraps zlib inflate in two ways: GzipDecoder runs one member held in memory through an 8 KiB
 * output buffer, and GzipStream keeps one inflate state across Feed calls so a member can arrive
 * in pieces. Both count produced bytes against a limit before handing them to a sink. UnpackModule
 * rebuilds a gzip member from the module file and decodes it whole.
 */
#include "player/net/GzipDecoder.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <memory>

namespace norla {
namespace {

constexpr size_t kPiece = 8192;

struct InflateEnder {
    void operator()(z_stream* stream) const { inflateEnd(stream); }
};

}  // namespace

std::optional<std::string> GzipDecoder::Decode(std::string_view bytes) const {
    std::string result;
    if (!DecodePieces(bytes, [&result](std::string_view piece) {
            result.append(piece);
            return true;
        })) {
        return std::nullopt;
    }
    return result;
}

bool GzipDecoder::DecodePieces(std::string_view bytes,
                               const std::function<bool(std::string_view piece)>& sink) const {
    z_stream stream{};
    // 15 + 16: the largest window, with the gzip wrapper.
    if (inflateInit2(&stream, 15 + 16) != Z_OK)
        return false;
    // Ends the inflate state on every return path below.
    std::unique_ptr<z_stream, InflateEnder> owner(&stream);

    size_t total = 0;
    unsigned char out[kPiece];
    size_t position = 0;
    for (;;) {
        // Input goes in 8 KiB at a time; output that does not fit the buffer stays in zlib and
        // comes out on the next turn.
        size_t piece = std::min(kPiece, bytes.size() - position);
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data() + position));
        stream.avail_in = static_cast<uInt>(piece);
        stream.next_out = out;
        stream.avail_out = kPiece;
        int status = inflate(&stream, Z_NO_FLUSH);
        size_t consumed = piece - stream.avail_in;
        size_t produced = kPiece - stream.avail_out;
        // Checked before the sink sees the piece, so no byte past the limit is handed on.
        if (produced > limit_ - total)
            return false;
        total += produced;
        if (produced > 0 && !sink(std::string_view(reinterpret_cast<const char*>(out), produced)))
            return false;
        position += consumed;
        // Z_STREAM_END ends the member and an error ends it after the good bytes, both still true;
        // a turn with no progress at all, as with empty input, ends it too.
        if (status != Z_OK || (consumed == 0 && produced == 0))
            break;
    }
    return true;
}

struct GzipStream::Inflater {
    z_stream stream{};
    bool ready = false;
    // ready records whether init succeeded, so inflateEnd runs only on a state zlib set up.
    Inflater() { ready = inflateInit2(&stream, 15 + 16) == Z_OK; }
    ~Inflater() {
        if (ready)
            inflateEnd(&stream);
    }
};

GzipStream::GzipStream(std::size_t limit) : inflater_(std::make_unique<Inflater>()), limit_(limit) {
    if (!inflater_->ready)
        state_ = State::Damaged;
}

GzipStream::~GzipStream() = default;

GzipStream::State GzipStream::Feed(std::string_view bytes,
                                   const std::function<bool(std::string_view piece)>& sink) {
    z_stream& stream = inflater_->stream;
    unsigned char out[kPiece];
    // A full output buffer may leave decoded bytes inside zlib: ask again even without input.
    bool outputFull = false;
    while (state_ == State::More && (!bytes.empty() || outputFull)) {
        // avail_in holds 32 bits; a longer input is given in turns.
        const size_t piece = std::min<size_t>(bytes.size(), UINT32_MAX);
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
        stream.avail_in = static_cast<uInt>(piece);
        // Never more output than the limit allows, so a bomb stops at it.
        const size_t room = std::min(kPiece, limit_ - total_);
        stream.next_out = out;
        stream.avail_out = static_cast<uInt>(room);
        const int status = inflate(&stream, Z_NO_FLUSH);
        const size_t consumed = piece - stream.avail_in;
        const size_t produced = room - stream.avail_out;
        bytes.remove_prefix(consumed);
        total_ += produced;
        outputFull = room > 0 && stream.avail_out == 0;
        if (produced > 0 && !sink(std::string_view(reinterpret_cast<const char*>(out), produced)))
            state_ = State::Stopped;
        else if (status == Z_STREAM_END)
            state_ = State::End;
        else if (status != Z_OK && status != Z_BUF_ERROR)
            state_ = State::Damaged;
        else if (room == 0)
            state_ = State::OverLimit;
        else if (consumed == 0 && produced == 0 && piece > 0)
            state_ = State::Damaged;  // no progress with input left: nothing more will come
        else if (consumed == 0 && produced == 0)
            break;  // all given was decoded; the rest waits for more input
    }
    return state_;
}

std::optional<std::string> UnpackModule(std::string_view fileBytes) {
    if (fileBytes.empty())
        return std::nullopt;
    size_t skip = 1 + static_cast<unsigned char>(fileBytes[0]);
    // Example: a first byte of 5 makes skip 6, so the member is these three bytes followed by the
    // file from its seventh byte on; when skip reaches the end, only the three bytes are decoded.
    std::string member("\x1F\x8B\x08", 3);
    if (skip < fileBytes.size())
        member.append(fileBytes.substr(skip));
    return GzipDecoder(kModuleInflateLimit).Decode(member);
}

}  // namespace norla
