/*
 * Covers RunDownloadedFile, which takes a RunRequest about a finished download and either installs
 * and starts it or names why not. RunFailureText turns that outcome into the message shown to the
 * user. The request gives the downloaded file, its announced and received sizes, whether the
 * transfer completed, the publisher key, the target, the updater folder and an ini file of
 * installed versions. Place writes the file to the download path, and Request builds a whole,
 * completed request around it.
 */
#include "updater/TargetRunner.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTest>
#include <filesystem>

#include "common/CodeSignature.h"
#include "tests/support/TempDir.h"
#include "tests/updater/UpdaterFixtures.h"
#include "updater/QuilletSettings.h"

namespace norla::quillet {
namespace {

using test::Q;

class TargetRunnerTest : public testing::Test {
  protected:
    // The second key pair signs files as a different publisher, which the first pair's public key
    // must refuse.
    void SetUp() override {
        const auto keys = GenerateSigningKeyPair();
        const auto other = GenerateSigningKeyPair();
        ASSERT_TRUE(keys && other);
        keys_ = *keys;
        otherKeys_ = *other;
    }

    // Writes `program` signed with `privateKey` (unsigned when empty) as `label` to `file`; its
    // size.
    std::int64_t Place(const std::filesystem::path& file, const std::string& program,
                       const std::string& privateKey,
                       const SignedLabel& label = {SignedKind::Update, "setup.run", "2"}) {
        // The returned size is that of the bytes actually written, signature included, so a
        // request built from it matches the file exactly.
        const std::string bytes =
            privateKey.empty() ? program : SignPayload(program, label, privateKey).value_or("");
        test::WriteFile(file, bytes);
        return static_cast<std::int64_t>(bytes.size());
    }

    // A whole download of `size` bytes at download_.
    RunRequest Request(const QString& target, std::int64_t size) const {
        // The same size is given both as announced and as received, and complete is true;
        // installed versions go to an ini file in dir_.
        return {target,
                Q(updaterDir_.Path()),
                size,
                size,
                QString::fromStdString(keys_.publicKeyHex),
                Q(download_),
                true,
                Q(dir_ / "quillet.ini")};
    }

    bool MarkerAppears() const {
        // The started program runs as a separate process, so the marker is awaited for up to five
        // seconds.
        return QTest::qWaitFor([this] { return std::filesystem::exists(marker_); }, 5000);
    }

    test::TempDir dir_;
    test::TempDir updaterDir_;
    const std::filesystem::path marker_ = dir_ / "marker";
    const std::filesystem::path download_ = dir_ / ".setup.run.part";
    const std::string program_ = test::MarkerProgram(marker_);
    SigningKeyPair keys_;
    SigningKeyPair otherKeys_;
};

// After the run, the target holds only the bare program, without its signature, and has the
// owner's execute bit; result.path is the target.
TEST_F(TargetRunnerTest, SignedProgramReplacesTheTargetAndRunsWithoutItsSignature) {
    const auto file = dir_ / "setup.run";
    test::WriteFile(file, "old program");
    const RunResult result =
        RunDownloadedFile(Request(Q(file), Place(download_, program_, keys_.privateKeyHex)));

    EXPECT_EQ(result.outcome, RunOutcome::kStarted);
    EXPECT_EQ(result.path, Q(file));
    EXPECT_TRUE(MarkerAppears());
    EXPECT_EQ(test::ReadFile(marker_), "ran\n");
    EXPECT_EQ(test::ReadFile(file), program_);
    EXPECT_TRUE(QFile::permissions(Q(file)) & QFileDevice::ExeOwner);
}

// A bare target name resolves into the updater folder, and result.path reports that full path.
TEST_F(TargetRunnerTest, BareNameIsInstalledInTheUpdaterFolder) {
    const std::int64_t size = Place(download_, program_, keys_.privateKeyHex);
    const RunResult result = RunDownloadedFile(Request(QStringLiteral("setup.run"), size));
    EXPECT_EQ(result.outcome, RunOutcome::kStarted);
    EXPECT_EQ(result.path, Q(updaterDir_ / "setup.run"));
    EXPECT_EQ(test::ReadFile(updaterDir_ / "setup.run"), program_);
    EXPECT_TRUE(MarkerAppears());
}

// Only a verified program takes the target's place; a program that then fails to start was
// still the publisher's.
TEST_F(TargetRunnerTest, FilesThatFailAreNotRunAndLeaveTheTarget) {
    // missingBytes is subtracted from the received count, and complete false marks a cut transfer.
    struct Case {
        const char* name;
        std::string program;
        std::string signer;  // empty: unsigned
        std::int64_t missingBytes;
        bool complete;
        RunOutcome outcome;
        const char* message;
    };
    const Case cases[] = {
        {"unsigned", program_, "", 0, true, RunOutcome::kBadSignature, "文件签名校验失败,未运行 "},
        {"other publisher", program_, otherKeys_.privateKeyHex, 0, true, RunOutcome::kBadSignature,
         "文件签名校验失败,未运行 "},
        {"short of the announced size", program_, keys_.privateKeyHex, 1, true,
         RunOutcome::kIncomplete, "文件下载不完整,未运行 "},
        {"transfer cut", program_, keys_.privateKeyHex, 0, false, RunOutcome::kIncomplete,
         "文件下载不完整,未运行 "},
        {"signed but not a program", "plain text\n", keys_.privateKeyHex, 0, true,
         RunOutcome::kStartFailed, "无法运行 "},
    };
    const auto file = dir_ / "setup.run";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::WriteFile(file, "old program");
        RunRequest request = Request(Q(file), Place(download_, c.program, c.signer));
        request.received -= c.missingBytes;
        request.complete = c.complete;

        const RunResult result = RunDownloadedFile(request);
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(RunFailureText(result, Q(file)), QString::fromUtf8(c.message) + Q(file));
        // Only kStartFailed replaces the target, here with the signed plain text; every other
        // failure leaves "old program" in place.
        EXPECT_EQ(test::ReadFile(file),
                  c.outcome == RunOutcome::kStartFailed ? c.program : "old program");
    }
    // The 300 ms wait gives a wrongly started program time to write its marker before its absence
    // is checked.
    QTest::qWait(300);
    EXPECT_FALSE(std::filesystem::exists(marker_));
}

// The publisher's file says what it is: an engine or another program's update is not run in
// this target's place, nor an update older than the one installed there.
TEST_F(TargetRunnerTest, OnlyThisTargetsUpdateOfItsVersionOrNewerRuns) {
    const auto file = dir_ / "setup.run";
    // The first install records version "2" for setup.run in the ini file; each later file must
    // then match kind, name and at least this version.
    ASSERT_EQ(RunDownloadedFile(Request(Q(file), Place(download_, program_, keys_.privateKeyHex)))
                  .outcome,
              RunOutcome::kStarted);
    ASSERT_TRUE(MarkerAppears());
    EXPECT_EQ(InstalledVersion(Q(dir_ / "quillet.ini"), QStringLiteral("setup.run")),
              QStringLiteral("2"));

    const struct {
        const char* what;
        SignedLabel label;
    } cases[] = {
        {"an engine", {SignedKind::Engine, "setup.run", "3"}},
        {"the module", {SignedKind::Module, "setup.run", "3"}},
        {"another program's update", {SignedKind::Update, "other.run", "3"}},
        {"an older update", {SignedKind::Update, "setup.run", "1.9"}},
    };
    // Engine and Module kinds, another name, and version "1.9", which ranks below "2", are all
    // refused as kBadSignature. The installed file and the recorded version stay unchanged.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::WriteFile(file, "installed program");
        const RunResult result = RunDownloadedFile(
            Request(Q(file), Place(download_, program_, keys_.privateKeyHex, c.label)));
        EXPECT_EQ(result.outcome, RunOutcome::kBadSignature);
        EXPECT_EQ(test::ReadFile(file), "installed program");
    }
    EXPECT_EQ(InstalledVersion(Q(dir_ / "quillet.ini"), QStringLiteral("setup.run")),
              QStringLiteral("2"));
}

TEST_F(TargetRunnerTest, MissingDownloadIsReportedWithTheTarget) {
    // The download path was never written in this fresh folder, so the result is kNotFound, and
    // the message is "未找到路径 " followed by the target.
    const RunResult result = RunDownloadedFile(Request(QStringLiteral("absent.run"), 0));
    EXPECT_EQ(result.outcome, RunOutcome::kNotFound);
    EXPECT_EQ(RunFailureText(result, QStringLiteral("absent.run")),
              QStringLiteral("未找到路径 absent.run"));
}

}  // namespace
}  // namespace norla::quillet
