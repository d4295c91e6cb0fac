#include "common/CodeSignature.h"

#include <gtest/gtest.h>

namespace norla {
namespace {

TEST(CodeSignatureTest, SignedPayloadVerifiesOnlyWithItsKey) {
    auto keys = GenerateSigningKeyPair();
    auto other = GenerateSigningKeyPair();
    ASSERT_TRUE(keys && other);
    auto signedFile = SignPayload("payload bytes", keys->privateKeyHex);
    ASSERT_TRUE(signedFile);
    EXPECT_EQ(VerifySignedFile(*signedFile, keys->publicKeyHex), "payload bytes");
    EXPECT_FALSE(VerifySignedFile(*signedFile, other->publicKeyHex));

    std::string tampered = *signedFile;
    tampered[0] = 'P';
    EXPECT_FALSE(VerifySignedFile(tampered, keys->publicKeyHex));
}

TEST(CodeSignatureTest, RefusesUnsignedAndMalformedInput) {
    auto keys = GenerateSigningKeyPair();
    ASSERT_TRUE(keys);
    EXPECT_FALSE(VerifySignedFile("plain file", keys->publicKeyHex));
    EXPECT_FALSE(VerifySignedFile("", keys->publicKeyHex));
    auto signedFile = SignPayload("", keys->privateKeyHex);
    ASSERT_TRUE(signedFile);
    EXPECT_EQ(VerifySignedFile(*signedFile, keys->publicKeyHex), "");
    EXPECT_FALSE(VerifySignedFile(*signedFile, "zz"));
    EXPECT_FALSE(SignPayload("x", "not hex"));
}

}  // namespace
}  // namespace norla
