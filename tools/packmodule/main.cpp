// norla-packmodule <in> <out>
// Packed layout: one count byte n, n filler bytes, then a gzip member whose first three bytes
// (1F 8B 08) are left out.
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

namespace {

// Its length, 19, becomes the count byte, so the packed file starts with the byte 19 followed by
// these 19 bytes.
constexpr std::string_view kFiller = "norla packed module";

// Compresses the whole input in one deflate call: windowBits 15 + 16 asks zlib for a gzip wrapper
// instead of zlib's own header, and deflateBound makes the buffer big enough for Z_FINISH to
// finish in one pass. Returns nothing on any zlib failure.
std::optional<std::string> Gzip(std::string_view input) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) !=
        Z_OK) {
        return std::nullopt;
    }
    std::string output(deflateBound(&stream, input.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    stream.avail_in = static_cast<uInt>(input.size());
    stream.next_out = reinterpret_cast<Bytef*>(output.data());
    stream.avail_out = static_cast<uInt>(output.size());
    const int result = deflate(&stream, Z_FINISH);
    output.resize(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
        return std::nullopt;
    return output;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: norla-packmodule <in> <out>\n", stderr);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "norla-packmodule: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::string image{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // avail_in is a uInt, so a larger input could not be handed to deflate in one call.
    if (image.size() > 0xFFFFFFFFu) {
        std::fputs("norla-packmodule: input too large\n", stderr);
        return 1;
    }
    auto member = Gzip(image);
    // The check ensures that the three bytes left out are exactly 1F 8B 08, which a reader must
    // put back.
    if (!member || member->size() < 3 || member->compare(0, 3, "\x1f\x8b\x08") != 0) {
        std::fputs("norla-packmodule: compression failed\n", stderr);
        return 1;
    }
    std::string packed;
    packed.push_back(static_cast<char>(kFiller.size()));
    packed.append(kFiller);
    // Appends the member from offset 3, leaving out its first three bytes.
    packed.append(*member, 3);
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(packed.data(), static_cast<std::streamsize>(packed.size()));
    out.close();
    // Checked after close, so a failure while flushing also counts.
    if (!out) {
        std::fprintf(stderr, "norla-packmodule: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
