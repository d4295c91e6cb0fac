#include "player/net/GzipDecoder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

namespace norla {
namespace {

std::string Gzip(std::string_view data) {
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, data.size()) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// Text that compresses poorly enough to span several 8192-byte pieces in and out.
std::string Sample(size_t size) {
    std::string text;
    unsigned state = 12345;
    while (text.size() < size) {
        state = state * 1103515245u + 12345u;
        text += "line " + std::to_string(state % 100000) + "\n";
    }
    text.resize(size);
    return text;
}

TEST(GzipDecoderTest, DecodesOneMember) {
    const GzipDecoder decoder;
    const std::string big = Sample(200000);
    const std::string member = Gzip(big);
    ASSERT_GT(member.size(), 3 * 8192u);

    EXPECT_EQ(decoder.Decode(""), "");
    EXPECT_EQ(decoder.Decode(member), big);
    EXPECT_EQ(decoder.Decode(member + "trailing bytes" + Gzip("second member")), big);
    EXPECT_EQ(decoder.Decode("not gzip at all"), "");
}

TEST(GzipDecoderTest, TruncatedMemberGivesWhatWasDecoded) {
    const std::string big = Sample(200000);
    const std::string member = Gzip(big);
    const std::string decoded = GzipDecoder().Decode(member.substr(0, member.size() / 2));
    EXPECT_GT(decoded.size(), 8192u);
    EXPECT_LT(decoded.size(), big.size());
    EXPECT_EQ(decoded, big.substr(0, decoded.size()));
}

TEST(GzipDecoderTest, UnpacksModuleFile) {
    const std::string image = Sample(30000);
    const std::string member = Gzip(image);
    // n = 0x31: the length byte and 49 filler bytes come before the member's flag byte.
    const std::string file = "\x31" + std::string(49, 'F') + member.substr(3);
    EXPECT_EQ(UnpackModule(file), image);
    EXPECT_EQ(UnpackModule(std::string(1, '\0') + member.substr(3)), image);
    EXPECT_EQ(UnpackModule(""), "");
    EXPECT_EQ(UnpackModule("\x05"
                           "abc"),
              "");
}

}  // namespace
}  // namespace norla
