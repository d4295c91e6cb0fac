/*
 * Runs the norla-sign tool through the shell and checks its keygen and sign commands against the
 * library's verification functions. It also checks the exit codes on bad input: 1 for an
 * unreadable or missing key or a malformed version, 2 for an unknown kind or wrong arguments, with
 * no output file written.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/CodeSignature.h"
#include "tests/support/TempDir.h"

namespace norla {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::WriteFile;

// norla-sign lands beside the test programs.
int Sign(const std::string& arguments) {
    // /proc/self/exe names this test binary, and the tool sits in the same folder. The path is
    // single-quoted, and stderr is discarded to keep the test output quiet.
    const fs::path tool = fs::read_symlink("/proc/self/exe").parent_path() / "norla-sign";
    const int status =
        std::system(("'" + tool.string() + "' " + arguments + " 2>/dev/null").c_str());
    // std::system returns a wait status; a tool killed by a signal gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Returns the whole text when it has no newline.
std::string Line(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

TEST(SignToolTest, MadeKeysSignFilesThatVerify) {
    test::TempDir dir;
    const std::string key = (dir / "demo.key").string();
    const std::string pub = (dir / "demo.pub").string();
    ASSERT_EQ(Sign("keygen " + key + " " + pub), 0);
    EXPECT_EQ(Line(ReadFile(pub)).size(), 64u);
    // Only the owner may read and write the private key.
    EXPECT_EQ(fs::status(key).permissions() & fs::perms::all, fs::perms(0600));

    // The explicit length 13 keeps the embedded NUL and the 0xff byte, so the check covers binary
    // data that a C string would cut short.
    const std::string payload("module\0bytes\xff", 13);
    WriteFile(dir / "in.bin", payload);
    ASSERT_EQ(Sign("sign " + key + " engine tvbus 20261217.3 " + (dir / "in.bin").string() + " " +
                   (dir / "out.bin").string()),
              0);
    // Verification must use the same kind, name and version that were given on the command line.
    const auto verified = VerifySignedFileAs(ReadFile(dir / "out.bin"), Line(ReadFile(pub)),
                                             SignedKind::Engine, "tvbus", "20261217.3");
    ASSERT_TRUE(verified);
    EXPECT_EQ(verified->payload, payload);

    test::TempDir other;
    ASSERT_EQ(Sign("keygen " + (other / "k").string() + " " + (other / "p").string()), 0);
    // The public key of a different pair must reject the file.
    EXPECT_FALSE(VerifySignedFile(ReadFile(dir / "out.bin"), Line(ReadFile(other / "p"))));
}

TEST(SignToolTest, FailsWithoutWritingOnBadInput) {
    test::TempDir dir;
    WriteFile(dir / "bad.key", "not a key\n");
    WriteFile(dir / "in.bin", "payload");
    const std::string out = (dir / "out.bin").string();
    const std::string in = (dir / "in.bin").string();
    EXPECT_EQ(Sign("sign " + (dir / "bad.key").string() + " update x 1 " + in + " " + out), 1);
    EXPECT_EQ(Sign("sign " + (dir / "missing.key").string() + " update x 1 " + in + " " + out), 1);
    ASSERT_EQ(Sign("keygen " + (dir / "k").string() + " " + (dir / "p").string()), 0);
    EXPECT_EQ(Sign("sign " + (dir / "k").string() + " update x 1.y " + in + " " + out), 1);
    // The kind "program" is refused with the usage code 2, not the 1 used for the failures above.
    EXPECT_EQ(Sign("sign " + (dir / "k").string() + " program x 1 " + in + " " + out), 2);
    // None of the failing calls may leave an output file behind.
    EXPECT_FALSE(fs::exists(out));
    EXPECT_EQ(Sign("sign only-two args"), 2);
    EXPECT_EQ(Sign(""), 2);
}

}  // namespace
}  // namespace norla
