#include "updater/TargetRunner.h"

#include <gtest/gtest.h>

#include <QFile>
#include <filesystem>

#include "tests/support/TempDir.h"
#include "tests/updater/UpdaterFixtures.h"
#include "tools/codesign/CodeSignature.h"

namespace norla::quillet {
namespace {

using test::Q;

class TargetRunnerTest : public testing::Test {
  protected:
    void SetUp() override {
        const auto keys = GenerateSigningKeyPair();
        const auto other = GenerateSigningKeyPair();
        ASSERT_TRUE(keys && other);
        keys_ = *keys;
        otherKeys_ = *other;
    }

    // Writes `program` signed with `privateKey` (unsigned when empty) to `file`; its size.
    std::int64_t Place(const std::filesystem::path& file, const std::string& program,
                       const std::string& privateKey) {
        const std::string bytes =
            privateKey.empty() ? program : SignPayload(program, privateKey).value_or("");
        test::WriteFile(file, bytes);
        return static_cast<std::int64_t>(bytes.size());
    }

    RunRequest Request(const QString& target, std::int64_t size) const {
        return {target, Q(updaterDir_.Path()), size, size,
                QString::fromStdString(keys_.publicKeyHex)};
    }

    bool MarkerAppears() const {
        return test::WaitFor([this] { return std::filesystem::exists(marker_); },
                             std::chrono::seconds(5));
    }

    test::TempDir dir_;
    test::TempDir updaterDir_;
    const std::filesystem::path marker_ = dir_ / "marker";
    const std::string program_ = test::MarkerProgram(marker_);
    SigningKeyPair keys_;
    SigningKeyPair otherKeys_;
};

TEST_F(TargetRunnerTest, SignedProgramRunsWithoutItsSignature) {
    const auto file = dir_ / "setup.run";
    const RunResult result =
        RunDownloadedFile(Request(Q(file), Place(file, program_, keys_.privateKeyHex)));

    EXPECT_EQ(result.outcome, RunOutcome::kStarted);
    EXPECT_EQ(result.path, Q(file));
    EXPECT_TRUE(MarkerAppears());
    EXPECT_EQ(test::ReadFile(marker_), "ran\n");
    EXPECT_EQ(test::ReadFile(file), program_);
    EXPECT_TRUE(QFile::permissions(Q(file)) & QFileDevice::ExeOwner);
}

TEST_F(TargetRunnerTest, BareNameIsFoundInTheUpdaterFolder) {
    const std::int64_t size = Place(updaterDir_ / "setup.run", program_, keys_.privateKeyHex);
    const RunResult result = RunDownloadedFile(Request(QStringLiteral("setup.run"), size));
    EXPECT_EQ(result.outcome, RunOutcome::kStarted);
    EXPECT_EQ(result.path, Q(updaterDir_ / "setup.run"));
    EXPECT_TRUE(MarkerAppears());
}

TEST_F(TargetRunnerTest, FilesThatFailAreNotRun) {
    struct Case {
        const char* name;
        std::string program;
        std::string signer;  // empty: unsigned
        std::int64_t missingBytes;
        RunOutcome outcome;
        const char* message;
    };
    const Case cases[] = {
        {"unsigned", program_, "", 0, RunOutcome::kBadSignature, "文件签名校验失败,未运行 "},
        {"other publisher", program_, otherKeys_.privateKeyHex, 0, RunOutcome::kBadSignature,
         "文件签名校验失败,未运行 "},
        {"short of the announced size", program_, keys_.privateKeyHex, 1, RunOutcome::kIncomplete,
         "文件下载不完整,未运行 "},
        {"signed but not a program", "plain text\n", keys_.privateKeyHex, 0,
         RunOutcome::kStartFailed, "无法运行 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = dir_ / "setup.run";
        const std::int64_t size = Place(file, c.program, c.signer);
        RunRequest request = Request(Q(file), size);
        request.received -= c.missingBytes;

        const RunResult result = RunDownloadedFile(request);
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(RunFailureText(result, Q(file)), QString::fromUtf8(c.message) + Q(file));
    }
    test::Pause(std::chrono::milliseconds(300));
    EXPECT_FALSE(std::filesystem::exists(marker_));
}

TEST_F(TargetRunnerTest, MissingFileIsReportedWithTheTarget) {
    const RunResult result = RunDownloadedFile(Request(QStringLiteral("absent.run"), 0));
    EXPECT_EQ(result.outcome, RunOutcome::kNotFound);
    EXPECT_EQ(RunFailureText(result, QStringLiteral("absent.run")),
              QStringLiteral("未找到路径 absent.run"));
}

}  // namespace
}  // namespace norla::quillet
