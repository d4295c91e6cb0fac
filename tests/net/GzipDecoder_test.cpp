#include "player/net/GzipDecoder.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/Compress.h"

namespace norla {
namespace {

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
    const std::string member = test::Compress(big);
    ASSERT_GT(member.size(), 3 * 8192u);

    EXPECT_EQ(decoder.Decode(""), "");
    EXPECT_EQ(decoder.Decode(member), big);
    EXPECT_EQ(decoder.Decode(member + "trailing bytes" + test::Compress("second member")), big);
    EXPECT_EQ(decoder.Decode("not gzip at all"), "");
}

TEST(GzipDecoderTest, TruncatedMemberGivesWhatWasDecoded) {
    const std::string big = Sample(200000);
    const std::string member = test::Compress(big);
    const std::string decoded = GzipDecoder().Decode(member.substr(0, member.size() / 2)).value();
    EXPECT_GT(decoded.size(), 8192u);
    EXPECT_LT(decoded.size(), big.size());
    EXPECT_EQ(decoded, big.substr(0, decoded.size()));
}

TEST(GzipDecoderTest, UnpacksModuleFile) {
    const std::string image = Sample(30000);
    const std::string member = test::Compress(image);
    // n = 0x31: the length byte and 49 filler bytes come before the member's flag byte.
    const std::string file = "\x31" + std::string(49, 'F') + member.substr(3);
    EXPECT_EQ(UnpackModule(file), image);
    EXPECT_EQ(UnpackModule(std::string(1, '\0') + member.substr(3)), image);
    EXPECT_EQ(UnpackModule(""), std::nullopt);
    EXPECT_EQ(UnpackModule("\x05"
                           "abc"),
              "");
}

// A small member that inflates past the limit is refused as a whole, not cut at the limit.
TEST(GzipDecoderTest, OutputPastTheLimitFails) {
    const std::string text(kTextInflateLimit, 'a');
    EXPECT_EQ(GzipDecoder().Decode(test::Compress(text))->size(), kTextInflateLimit);
    EXPECT_EQ(GzipDecoder().Decode(test::Compress(text + "a")), std::nullopt);
    EXPECT_EQ(GzipDecoder(100).Decode(test::Compress(std::string(101, 'a'))), std::nullopt);

    const std::string module(kModuleInflateLimit + 1, '\0');
    const std::string member = test::Compress(module);
    ASSERT_LT(member.size(), 1u << 20);
    EXPECT_EQ(UnpackModule(std::string(1, '\0') + member.substr(3)), std::nullopt);
}

}  // namespace
}  // namespace norla
