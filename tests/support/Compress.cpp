/*
 * Builds compressed test bodies with zlib: Compress deflates a whole buffer in one call, while
 * CompressRepeated passes a head, many copies of a piece and a tail through one stream. Deflate
 * does the feeding and drains the output in 64 KiB chunks until deflate leaves room in the buffer.
 */
#include "tests/support/Compress.h"

#include <zlib.h>

#include <algorithm>

namespace norla::test {

std::string Compress(std::string_view data, int windowBits) {
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives the worst case for the whole input, plus spare room, so a single Z_FINISH
    // call can write the complete stream; the string is then cut to total_out.
    std::string out(deflateBound(&stream, data.size()) + 32, '\0');
    // zlib's input pointer is not const-qualified, although deflate only reads through it.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

namespace {

void Deflate(z_stream& stream, std::string_view data, int flush, std::string& out) {
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    unsigned char buffer[65536];
    // Repeats while deflate filled the whole buffer, since a full buffer may mean more output is
    // waiting; a partly filled one means this input has been taken.
    do {
        stream.next_out = buffer;
        stream.avail_out = sizeof buffer;
        deflate(&stream, flush);
        out.append(reinterpret_cast<const char*>(buffer), sizeof buffer - stream.avail_out);
    } while (stream.avail_out == 0);
}

}  // namespace

std::string CompressRepeated(std::string_view head, std::string_view piece, size_t count,
                             std::string_view tail) {
    z_stream stream{};
    // Window bits 15 + 16 make a gzip member, and best compression with memLevel 9 favours size
    // over speed.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    std::string out;
    Deflate(stream, head, Z_NO_FLUSH, out);
    // A large block of pieces at a time: deflate finds the repeats within its window.
    std::string block;
    // About 1 MiB of pieces per block and at least one piece; a 100-byte piece gives 1048576 / 100
    // = 10485 pieces per block.
    const size_t perBlock =
        std::max<size_t>(1, (size_t{1} << 20) / std::max<size_t>(1, piece.size()));
    // The block never holds more than count pieces, so a small count builds only what it needs.
    for (size_t i = 0; i < std::min(count, perBlock); ++i)
        block.append(piece);
    for (size_t done = 0; done < count;) {
        const size_t pieces = std::min(perBlock, count - done);
        // The last round sends only the leading pieces of the block: with count 25000 and 10485
        // per block, the rounds send 10485, 10485 and 4030.
        Deflate(stream, std::string_view(block).substr(0, pieces * piece.size()), Z_NO_FLUSH, out);
        done += pieces;
    }
    // Z_FINISH with the tail ends the stream and writes the gzip trailer.
    Deflate(stream, tail, Z_FINISH, out);
    deflateEnd(&stream);
    return out;
}

}  // namespace norla::test
