/*
 * Drives CodecInstaller against a FixtureServer that stands in for the update host, with a
 * temporary run directory and a key pair generated per test for signing payloads. Files under
 * codecs/ are fetched by name and written only when their signature checks out against the public
 * key. The signature must also name the expected kind and file, and a version no older than the
 * one already kept. LoadVerifiedProgram checks the stored file and its .sig again on every call.
 * It fetches anew when that check fails, and deletes the file when no good copy can be had.
 * Progress reaches FakeStatusLine as one install line per fetch, and startup runs end with a
 * welcome line.
 */
#include "player/p2p/CodecInstaller.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/CodeSignature.h"
#include "player/core/Text.h"
#include "tests/support/Fakes.h"
#include "tests/support/FixtureServer.h"
#include "tests/support/TempDir.h"

namespace norla {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::WriteFile;

// Begins with the four-byte ELF magic and is the body that engine files carry in these tests; no
// real code follows it.
const std::string kProgram = std::string(
                                 "\x7f"
                                 "ELF",
                                 4) +
                             " program bytes";

// The update host; the paths or targets asked for, in order.
std::vector<std::string> Asked(const test::FixtureServer& host) {
    std::vector<std::string> asked;
    for (const auto& request : host.Requests())
        asked.push_back(request.path);
    return asked;
}

// fs::perms::all is the nine rwx bits, so the comparison ignores setuid, setgid and sticky bits.
fs::perms Mode(const fs::path& file) {
    return fs::status(file).permissions() & fs::perms::all;
}

class CodecInstallerTest : public testing::Test {
  protected:
    void SetUp() override {
        // A fresh pair for each test. Installer() hands the public half to every CodecInstaller,
        // so only payloads signed with keys_.privateKeyHex are accepted.
        keys_ = *GenerateSigningKeyPair();
        // Only codecs/ is created; a test that removes it makes writes fail.
        fs::create_directory(run_ / "codecs");
    }
    // Signed as the engine file `name` of the publisher.
    std::string Signed(const std::string& payload, const std::string& name,
                       const std::string& version = "1") {
        // The signed record names kind Engine, the file name and a version. Tests that need
        // another kind call SignPayload directly.
        return *SignPayload(payload, {SignedKind::Engine, name, version}, keys_.privateKeyHex);
    }
    CodecInstaller Installer() {
        // Each step gets a new installer pointed at the fixture host's root URL, the public key
        // and the run directory.
        return CodecInstaller({host_.Url(""), keys_.publicKeyHex, run_.Path()}, status_);
    }
    std::string Installing(const std::string& name) {
        // The status text expected for each fetched file: a fixed prefix made by Gbk, followed by
        // the name in quotes.
        return Gbk("正在安装解码器 -> ") + "\"" + name + "\"";
    }

    SigningKeyPair keys_;
    test::TempDir run_;
    test::FixtureServer host_;
    test::FakeStatusLine status_;
};

TEST_F(CodecInstallerTest, FetchesOnlyMissingFilesAndWritesTheVerifiedPayload) {
    WriteFile(run_ / "codecs/present.dll", "old content");
    host_.Reply("/codecs/present.dll", Signed("new content", "present.dll"));
    host_.Reply("/codecs/engine", Signed(kProgram, "engine"));
    host_.Reply("/codecs/data.dll", Signed("decoder data", "data.dll"));

    // present.dll already exists, so it is skipped even though the host offers a newer signed
    // copy.
    EXPECT_TRUE(Installer().InstallCodecFiles("present.dll|engine|data.dll"));

    // Only the two absent files are requested, in the order of the list.
    EXPECT_EQ(Asked(host_), (std::vector<std::string>{"/codecs/engine", "/codecs/data.dll"}));
    EXPECT_EQ(ReadFile(run_ / "codecs/present.dll"), "old content");
    EXPECT_EQ(ReadFile(run_ / "codecs/engine"), kProgram);
    // The engine program is written with mode 0755, and the data file below with 0644.
    EXPECT_EQ(Mode(run_ / "codecs/engine"), fs::perms(0755));
    EXPECT_EQ(ReadFile(run_ / "codecs/data.dll"), "decoder data");
    EXPECT_EQ(Mode(run_ / "codecs/data.dll"), fs::perms(0644));
    // There is no status line for present.dll, because nothing was fetched for it.
    EXPECT_EQ(status_.texts,
              (std::vector<std::string>{Installing("engine"), Installing("data.dll")}));
}

// An engine is checked again before every start: the bytes handed out are the bytes checked,
// and a file changed after its download, or kept without its signature, is fetched again.
TEST_F(CodecInstallerTest, EngineProgramIsCheckedBeforeEachUseAndFetchedAgainWhenItFails) {
    host_.Reply("/codecs/engine", Signed(kProgram, "engine"));
    // The first call downloads and stores the file and returns the payload, not the signed body it
    // came in.
    EXPECT_EQ(Installer().LoadVerifiedProgram("engine"), kProgram);
    EXPECT_EQ(ReadFile(run_ / "codecs/engine"), kProgram);
    EXPECT_EQ(Installer().LoadVerifiedProgram("engine"), kProgram);
    // The second installer finds the stored file and its signature good and makes no request.
    EXPECT_EQ(Asked(host_).size(), 1u);  // a good file is used as it is

    const struct {
        const char* what;
        std::function<void()> spoil;
    } cases[] = {
        {"changed after its download", [&] { WriteFile(run_ / "codecs/engine", kProgram + "!"); }},
        {"signature missing", [&] { fs::remove(run_ / "codecs/engine.sig"); }},
        {"signature of other bytes",
         [&] {
             const std::string other = Signed("other", "engine");
             // Keeps part of a signature made for other bytes as the .sig, so it cannot vouch for
             // the stored program.
             WriteFile(run_ / "codecs/engine.sig", other.substr(5));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t before = Asked(host_).size();
        c.spoil();
        EXPECT_EQ(Installer().LoadVerifiedProgram("engine"), kProgram);
        // Each spoiled state costs exactly one new request, after which the stored file holds the
        // good payload again.
        EXPECT_EQ(Asked(host_).size(), before + 1);
        EXPECT_EQ(ReadFile(run_ / "codecs/engine"), kProgram);
    }

    // Spoiled and not to be had again: nothing runs, and the spoiled file is gone.
    WriteFile(run_ / "codecs/other", kProgram);
    // The host has no reply for "other", so the refetch fails: nothing is returned, and the local
    // copy kept without a signature is deleted.
    EXPECT_EQ(Installer().LoadVerifiedProgram("other"), std::nullopt);
    EXPECT_FALSE(fs::exists(run_ / "codecs/other"));
}

TEST_F(CodecInstallerTest, WritesNothingThatIsNotSignedByThePublisher) {
    auto stranger = *GenerateSigningKeyPair();
    host_.Reply("/codecs/unsigned", kProgram);
    host_.Reply("/codecs/stranger", *SignPayload(kProgram, {SignedKind::Engine, "stranger", "1"},
                                                 stranger.privateKeyHex));
    host_.Reply("/codecs/error.html", "<html>404</html>");
    // "missing" is answered 404 with an empty body.

    EXPECT_FALSE(Installer().InstallCodecFiles("unsigned|stranger|error.html|missing"));
    // None of the four failures leaves a file behind under its name.
    for (const char* name : {"unsigned", "stranger", "error.html", "missing"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(fs::exists(run_ / "codecs" / name));
    }
    // Each name is asked for exactly once.
    EXPECT_EQ(Asked(host_).size(), 4u);
    // Failed fetches show an install line too, so the last line names "missing".
    EXPECT_EQ(status_.Last(), Installing("missing"));
}

// A publisher's file says what it is: a module or another engine's file offered under an
// engine's name, or an engine older than the one whose signature is kept, is not taken.
TEST_F(CodecInstallerTest, TakesOnlyThisEngineFileAndNoOlderOne) {
    host_.Reply("/codecs/engine", Signed(kProgram, "engine", "5"));
    // Stores version 5 with its signature; later offers are compared against it.
    ASSERT_EQ(Installer().LoadVerifiedProgram("engine"), kProgram);

    const struct {
        const char* what;
        std::string offered;
    } cases[] = {
        {"the module",
         *SignPayload(kProgram, {SignedKind::Module, "engine", "6"}, keys_.privateKeyHex)},
        {"another engine's file", Signed(kProgram, "forceshell", "6")},
        {"an older engine", Signed(kProgram, "engine", "4")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        host_.Reply("/codecs/engine", c.offered);
        WriteFile(run_ / "codecs/engine", kProgram + "!");  // changed: fetched again
        // Each refused offer returns nothing and also deletes the changed local file.
        EXPECT_EQ(Installer().LoadVerifiedProgram("engine"), std::nullopt);
        EXPECT_FALSE(fs::exists(run_ / "codecs/engine"));
    }
    host_.Reply("/codecs/engine", Signed(kProgram, "engine", "5"));
    // Version 5 offered again is taken, so an equal version does not count as older.
    EXPECT_EQ(Installer().LoadVerifiedProgram("engine"), kProgram);
}

TEST_F(CodecInstallerTest, ReportsTheLastWriteMade) {
    host_.Reply("/codecs/good", Signed("good", "good"));
    host_.Reply("/codecs/bad", "unsigned");
    EXPECT_TRUE(Installer().InstallCodecFiles("good|bad"));  // "bad" makes no write

    // With codecs/ removed, even a correctly signed file cannot be written, and the call returns
    // false.
    fs::remove_all(run_ / "codecs");  // nowhere to write
    host_.Reply("/codecs/other", Signed("other", "other"));
    EXPECT_FALSE(Installer().InstallCodecFiles("other"));
}

TEST_F(CodecInstallerTest, StartupInstallEndsWithTheWelcomeText) {
    const std::string welcome = Gbk("欢迎使用“Norla”,有问题请加群报告！");
    WriteFile(run_ / "codecs/a.dll", "a");
    // a.dll exists, so nothing is fetched, yet the welcome line is still shown.
    Installer().InstallStartupCodecs("a.dll");
    Installer().InstallStartupCodecs();  // this platform's list
    EXPECT_TRUE(Asked(host_).empty());
    // No install lines appear, only one welcome line per call.
    EXPECT_EQ(status_.texts, (std::vector<std::string>{welcome, welcome}));

    host_.Reply("/codecs/b.dll", Signed("b", "b.dll"));
    // b.dll is missing and is fetched; its install line comes before the closing welcome line.
    Installer().InstallStartupCodecs("a.dll|b.dll");
    EXPECT_EQ(ReadFile(run_ / "codecs/b.dll"), "b");
    EXPECT_EQ(status_.texts.back(), welcome);
}

TEST_F(CodecInstallerTest, RequestedFileInAMissingSubfolderIsFetchedByItsRelativePath) {
    host_.Reply("/codecs/sub/deeper/decoder.ax", Signed("decoder", "decoder.ax"));
    int reloads = 0;
    const std::string path = (run_ / "codecs/sub/deeper/decoder.ax").string();
    // The absolute path lies inside run_/codecs. The request uses its part after the run
    // directory, and the missing folders are created for the write.
    Installer().InstallRequestedCodec(path, [&] { ++reloads; });

    EXPECT_EQ(Asked(host_), std::vector<std::string>{"/codecs/sub/deeper/decoder.ax"});
    EXPECT_EQ(ReadFile(path), "decoder");
    EXPECT_EQ(status_.texts, std::vector<std::string>{Installing("decoder.ax")});
    // The reload callback runs once, after the file is written.
    EXPECT_EQ(reloads, 1);
}

TEST_F(CodecInstallerTest, RequestedFileThatFailsIsNotWrittenButCodecsAreReloaded) {
    host_.Reply("/codecs/unsigned.ax", "plain body");
    test::TempDir elsewhere;
    const struct {
        const char* what;
        std::string path;
    } cases[] = {
        {"unsigned body", (run_ / "codecs/unsigned.ax").string()},
        {"outside the run directory", (elsewhere / "decoder.ax").string()},
        {"climbs out of the run directory", (run_ / "codecs/../../escape.ax").string()},
    };
    // In every case nothing is written at the path, and the reload callback still runs exactly
    // once.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int reloads = 0;
        Installer().InstallRequestedCodec(c.path, [&] { ++reloads; });
        EXPECT_FALSE(fs::exists(c.path));
        EXPECT_EQ(reloads, 1);
    }
    // Only the unsigned case reaches the host. The path outside the run directory, and the one
    // that leaves it through "..", are refused before any request.
    EXPECT_EQ(Asked(host_), std::vector<std::string>{"/codecs/unsigned.ax"});
}

}  // namespace
}  // namespace norla
