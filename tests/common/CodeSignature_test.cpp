/*
 * Checks the signed-file format end to end. SignPayload appends a trailer to the payload that
 * holds a label (kind, name, version) and a signature. VerifySignedFile checks that trailer
 * against a public key and returns the payload and the label. VerifySignedFileAs also demands a
 * given kind and name and a lowest version. The fixture makes two key pairs for each test, so a
 * file signed with one can be tried against the other. Version comparison, version syntax and
 * reading the label without a key are tested on their own.
 */
#include "common/CodeSignature.h"

#include <gtest/gtest.h>

namespace norla {
namespace {

// Shared label whose version "20261217.2" is the reference for the lowest-version cases in the
// table below.
const SignedLabel kModule{SignedKind::Module, "mediaplayer.ax", "20261217.2"};

class CodeSignatureTest : public testing::Test {
  protected:
    // Both pairs must exist before either is copied; the ASSERT inside SetUp ends the test before
    // any of its body runs.
    void SetUp() override {
        auto made = GenerateSigningKeyPair();
        auto stranger = GenerateSigningKeyPair();
        ASSERT_TRUE(made && stranger);
        keys = *made;
        other = *stranger;
    }
    // A failed signing yields an empty string, so a verify on it fails cleanly instead of the test
    // dereferencing an empty optional.
    std::string Signed(std::string_view payload, const SignedLabel& label) const {
        return SignPayload(payload, label, keys.privateKeyHex).value_or("");
    }

    SigningKeyPair keys;
    SigningKeyPair other;
};

TEST_F(CodeSignatureTest, SignedPayloadVerifiesOnlyWithItsKeyAndSaysWhatItIs) {
    const std::string file = Signed("payload bytes", kModule);
    const auto verified = VerifySignedFile(file, keys.publicKeyHex);
    ASSERT_TRUE(verified);
    EXPECT_EQ(verified->payload, "payload bytes");
    EXPECT_EQ(verified->label.kind, SignedKind::Module);
    EXPECT_EQ(verified->label.name, "mediaplayer.ax");
    EXPECT_EQ(verified->label.version, "20261217.2");
    EXPECT_TRUE(file.starts_with("payload bytes"));  // the trailer follows the payload
    // The same file checked with the second pair's public key must be refused.
    EXPECT_FALSE(VerifySignedFile(file, other.publicKeyHex));

    // Changing a single payload byte must break the signature.
    std::string tampered = file;
    tampered[0] = 'P';
    EXPECT_FALSE(VerifySignedFile(tampered, keys.publicKeyHex));
}

// The label is signed with the payload: relabelling a publisher's file breaks its signature.
TEST_F(CodeSignatureTest, ALabelCannotBeChangedAfterSigning) {
    const std::string file = Signed("engine", {SignedKind::Engine, "tvbus", "7"});
    // The label sits in the trailer as lower-case kind, name and version separated by newlines,
    // which is why it can be found as plain text.
    const size_t at = file.find("engine\ntvbus\n7");
    ASSERT_NE(at, std::string::npos);
    for (const std::string& relabelled :
         {std::string("module\ntvbus\n7"), std::string("engine\ntvbux\n7"),
          std::string("engine\ntvbus\n9")}) {
        std::string changed = file;
        // Each replacement has the same length as the original, so only one field changes and
        // every later offset in the trailer stays where it was.
        changed.replace(at, relabelled.size(), relabelled);
        EXPECT_FALSE(VerifySignedFile(changed, keys.publicKeyHex)) << relabelled;
    }
}

// The player refuses a signed engine offered as the module, a file of another name, and one
// older than the one it has.
TEST_F(CodeSignatureTest, VerifyAsRefusesAnotherKindNameOrAnOlderVersion) {
    // An empty lowest version means no bound. "20261217.10" is refused because its second number,
    // 10, is above the file's 2. "20261218" is refused because its first number is larger.
    const struct {
        SignedLabel label;
        const char* oldest;
        bool accepted;
    } cases[] = {
        {kModule, "", true},
        {kModule, "20261217.2", true},
        {kModule, "20261217.1", true},
        {kModule, "20261217.10", false},
        {kModule, "20261218", false},
        {{SignedKind::Engine, "mediaplayer.ax", "20261217.2"}, "", false},
        {{SignedKind::Update, "mediaplayer.ax", "20261217.2"}, "", false},
        {{SignedKind::Module, "other.ax", "20261217.2"}, "", false},
    };
    for (const auto& c : cases) {
        const std::string file = Signed("bytes", c.label);
        EXPECT_EQ(VerifySignedFileAs(file, keys.publicKeyHex, SignedKind::Module, "mediaplayer.ax",
                                     c.oldest)
                      .has_value(),
                  c.accepted)
            << SignedKindName(c.label.kind) << " " << c.label.name << " " << c.oldest;
    }
}

TEST_F(CodeSignatureTest, VersionsCompareNumberByNumber) {
    // Parts compare as numbers, not text: 9 is less than 10, so "1.9.3" sorts before "1.10".
    EXPECT_LT(CompareVersions("1.9.3", "1.10"), 0);
    // Missing parts count as zero, so "2" equals "2.0.0".
    EXPECT_EQ(CompareVersions("2", "2.0.0"), 0);
    EXPECT_GT(CompareVersions("20261218", "20261217.9"), 0);
    // Empty parts, letters and a 19-digit part are refused; an 18-digit part is accepted below.
    for (const char* bad : {"", ".", "1.", ".1", "1..2", "v1", "1.2a", "1234567890123456789"})
        EXPECT_FALSE(IsVersion(bad)) << bad;
    EXPECT_TRUE(IsVersion("123456789012345678.0"));
}

TEST_F(CodeSignatureTest, RefusesUnsignedMalformedAndFirstFormatInput) {
    EXPECT_FALSE(VerifySignedFile("plain file", keys.publicKeyHex));
    EXPECT_FALSE(VerifySignedFile("", keys.publicKeyHex));
    // A trailer ending in the first format's mark is refused outright.
    EXPECT_FALSE(VerifySignedFile(std::string(200, 'x') + "NORLASIG", keys.publicKeyHex));
    // A label length larger than the file.
    EXPECT_FALSE(VerifySignedFile(
        std::string("\xff\xff\xff\xff", 4) + std::string(64, 's') + "NORLASG2", keys.publicKeyHex));
    // Even an empty payload gets a trailer, so the file is never empty, and it verifies back to an
    // empty payload.
    const std::string empty = Signed("", kModule);
    ASSERT_FALSE(empty.empty());
    EXPECT_EQ(VerifySignedFile(empty, keys.publicKeyHex)->payload, "");
    // A public key that is not valid hex fails the check instead of throwing.
    EXPECT_FALSE(VerifySignedFile(empty, "zz"));
    EXPECT_FALSE(SignPayload("x", kModule, "not hex"));
    // A newline would split the name into two fields; an empty name and a version with a
    // non-numeric part are refused as well.
    EXPECT_FALSE(SignPayload("x", {SignedKind::Module, "a\nb", "1"}, keys.privateKeyHex));
    EXPECT_FALSE(SignPayload("x", {SignedKind::Module, "", "1"}, keys.privateKeyHex));
    EXPECT_FALSE(SignPayload("x", {SignedKind::Module, "a", "1.x"}, keys.privateKeyHex));
}

// ClaimedLabel parses the trailer without checking the signature, so the label it returns has not
// been verified.
TEST_F(CodeSignatureTest, ClaimedLabelReadsWithoutTheKey) {
    const auto claimed = ClaimedLabel(Signed("bytes", {SignedKind::Update, "norla", "1.9.4"}));
    ASSERT_TRUE(claimed);
    EXPECT_EQ(claimed->version, "1.9.4");
    EXPECT_FALSE(ClaimedLabel("no trailer"));
}

}  // namespace
}  // namespace norla
