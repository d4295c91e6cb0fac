#include "player/p2p/CodecInstaller.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "player/core/Text.h"
#include "tests/support/Fakes.h"
#include "tests/support/TempDir.h"
#include "tools/codesign/CodeSignature.h"

namespace norla {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::WriteFile;

const std::string kProgram = std::string(
                                 "\x7f"
                                 "ELF",
                                 4) +
                             " program bytes";

// The update host: serves fixed bodies by path and records the paths asked for.
class UpdateHost {
  public:
    UpdateHost() {
        server_.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(mutex_);
            requests_.push_back(request.path);
            auto body = bodies_.find(request.path);
            if (body == bodies_.end()) {
                response.status = 404;
                return;
            }
            response.set_content(body->second, "application/octet-stream");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~UpdateHost() {
        server_.stop();
        thread_.join();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    void Serve(const std::string& path, const std::string& body) { bodies_[path] = body; }
    std::vector<std::string> Requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }

  private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::map<std::string, std::string> bodies_;
    std::vector<std::string> requests_;
};

fs::perms Mode(const fs::path& file) {
    return fs::status(file).permissions() & fs::perms::all;
}

class CodecInstallerTest : public testing::Test {
  protected:
    void SetUp() override {
        keys_ = *GenerateSigningKeyPair();
        fs::create_directory(run_ / "codecs");
    }
    std::string Signed(const std::string& payload) {
        return *SignPayload(payload, keys_.privateKeyHex);
    }
    CodecInstaller Installer() {
        return CodecInstaller({host_.Url(), keys_.publicKeyHex, run_.Path()}, status_);
    }
    std::string Installing(const std::string& name) {
        return Gbk("正在安装解码器 -> ") + "\"" + name + "\"";
    }

    SigningKeyPair keys_;
    test::TempDir run_;
    UpdateHost host_;
    test::FakeStatusLine status_;
};

TEST_F(CodecInstallerTest, FetchesOnlyMissingFilesAndWritesTheVerifiedPayload) {
    WriteFile(run_ / "codecs/present.dll", "old content");
    host_.Serve("/codecs/present.dll", Signed("new content"));
    host_.Serve("/codecs/engine", Signed(kProgram));
    host_.Serve("/codecs/data.dll", Signed("decoder data"));

    EXPECT_TRUE(Installer().InstallCodecFiles("present.dll|engine|data.dll"));

    EXPECT_EQ(host_.Requests(), (std::vector<std::string>{"/codecs/engine", "/codecs/data.dll"}));
    EXPECT_EQ(ReadFile(run_ / "codecs/present.dll"), "old content");
    EXPECT_EQ(ReadFile(run_ / "codecs/engine"), kProgram);
    EXPECT_EQ(Mode(run_ / "codecs/engine"), fs::perms(0755));
    EXPECT_EQ(ReadFile(run_ / "codecs/data.dll"), "decoder data");
    EXPECT_EQ(Mode(run_ / "codecs/data.dll"), fs::perms(0644));
    EXPECT_EQ(status_.texts,
              (std::vector<std::string>{Installing("engine"), Installing("data.dll")}));
}

TEST_F(CodecInstallerTest, WritesNothingThatIsNotSignedByThePublisher) {
    auto stranger = *GenerateSigningKeyPair();
    host_.Serve("/codecs/unsigned", kProgram);
    host_.Serve("/codecs/stranger", *SignPayload(kProgram, stranger.privateKeyHex));
    host_.Serve("/codecs/error.html", "<html>404</html>");
    // "missing" is answered 404 with an empty body.

    EXPECT_FALSE(Installer().InstallCodecFiles("unsigned|stranger|error.html|missing"));
    for (const char* name : {"unsigned", "stranger", "error.html", "missing"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(fs::exists(run_ / "codecs" / name));
    }
    EXPECT_EQ(host_.Requests().size(), 4u);
    EXPECT_EQ(status_.Last(), Installing("missing"));
}

TEST_F(CodecInstallerTest, ReportsTheLastWriteMade) {
    host_.Serve("/codecs/good", Signed("good"));
    host_.Serve("/codecs/bad", "unsigned");
    EXPECT_TRUE(Installer().InstallCodecFiles("good|bad"));  // "bad" makes no write

    fs::remove_all(run_ / "codecs");  // nowhere to write
    host_.Serve("/codecs/other", Signed("other"));
    EXPECT_FALSE(Installer().InstallCodecFiles("other"));
}

TEST_F(CodecInstallerTest, StartupInstallEndsWithTheWelcomeText) {
    const std::string welcome = Gbk("欢迎使用“Norla”,有问题请加群报告！");
    WriteFile(run_ / "codecs/a.dll", "a");
    Installer().InstallStartupCodecs("a.dll");
    Installer().InstallStartupCodecs();  // this platform's list
    EXPECT_TRUE(host_.Requests().empty());
    EXPECT_EQ(status_.texts, (std::vector<std::string>{welcome, welcome}));

    host_.Serve("/codecs/b.dll", Signed("b"));
    Installer().InstallStartupCodecs("a.dll|b.dll");
    EXPECT_EQ(ReadFile(run_ / "codecs/b.dll"), "b");
    EXPECT_EQ(status_.texts.back(), welcome);
}

TEST_F(CodecInstallerTest, RequestedFileInAMissingSubfolderIsFetchedByItsRelativePath) {
    host_.Serve("/codecs/sub/deeper/decoder.ax", Signed("decoder"));
    int reloads = 0;
    const std::string path = (run_ / "codecs/sub/deeper/decoder.ax").string();
    Installer().InstallRequestedCodec(path, [&] { ++reloads; });

    EXPECT_EQ(host_.Requests(), std::vector<std::string>{"/codecs/sub/deeper/decoder.ax"});
    EXPECT_EQ(ReadFile(path), "decoder");
    EXPECT_EQ(status_.texts, std::vector<std::string>{Installing("decoder.ax")});
    EXPECT_EQ(reloads, 1);
}

TEST_F(CodecInstallerTest, RequestedFileThatFailsIsNotWrittenButCodecsAreReloaded) {
    host_.Serve("/codecs/unsigned.ax", "plain body");
    test::TempDir elsewhere;
    const struct {
        const char* what;
        std::string path;
    } cases[] = {
        {"unsigned body", (run_ / "codecs/unsigned.ax").string()},
        {"outside the run directory", (elsewhere / "decoder.ax").string()},
        {"climbs out of the run directory", (run_ / "codecs/../../escape.ax").string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int reloads = 0;
        Installer().InstallRequestedCodec(c.path, [&] { ++reloads; });
        EXPECT_FALSE(fs::exists(c.path));
        EXPECT_EQ(reloads, 1);
    }
    EXPECT_EQ(host_.Requests(), std::vector<std::string>{"/codecs/unsigned.ax"});
}

}  // namespace
}  // namespace norla
