// The player's own update, sign-in and stream code against the demo service: the two sides of
// each contract are built by different hands, so they are checked together here.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <thread>

#include "common/CodeSignature.h"
#include "player/p2p/CodecInstaller.h"
#include "player/sources/ParseModule.h"
#include "tests/support/Fakes.h"
#include "tests/support/TempDir.h"
#include "tools/demo-service/DemoService.h"

namespace norla::demo {
namespace {

using test::ReadFile;

class PlayerAgainstServiceTest : public testing::Test {
  protected:
    void SetUp() override {
        keys_ = GenerateSigningKeyPair().value();
        ServiceOptions options;
        options.dataDir = data_.Path();
        options.binDir = NORLA_BIN_DIR;
        options.privateKeyHex = keys_.privateKeyHex;
        options.makeMedia = false;
        service_ = std::make_unique<DemoService>(options);
        ASSERT_TRUE(service_->Prepare());
        ASSERT_GT(service_->Bind(0), 0);
        thread_ = std::thread([this] { service_->Listen(); });
        std::filesystem::create_directories(run_.Path() / "codecs");
    }
    void TearDown() override {
        if (service_)
            service_->Stop();
        if (thread_.joinable())
            thread_.join();
    }

    test::TempDir data_;
    test::TempDir run_;
    SigningKeyPair keys_;
    std::unique_ptr<DemoService> service_;
    std::thread thread_;
};

TEST_F(PlayerAgainstServiceTest, ModuleSignsTheLoginAndResolvesAServiceChannel) {
    test::FakeDialogs dialogs;
    ParseModule module(
        {service_->Base(), keys_.publicKeyHex, run_.Path() / "codecs" / "mediaplayer.ax"}, dialogs);
    module.InitParseModule(nullptr);
    ASSERT_TRUE(module.HasEntryPoints());
    EXPECT_TRUE(dialogs.shown.empty());

    const std::string body = "channel=norlapc&mac=02:00:00:00:00:01&passwd=" + Md5Hex("demo123") +
                             "&phone=13800000000&phone_code=86&uuid=0123456789ABCDEF";
    httplib::Client client(service_->Base());
    const auto reply = client.Post("/api/v2/login", body + "&sign=" + module.getSign(body),
                                   "application/x-www-form-urlencoded");
    ASSERT_TRUE(reply);
    const auto login = nlohmann::json::parse(reply->body);
    ASSERT_EQ(login.value("code", 0), 200);
    const std::string session = login["data"].value("loginSign", "");

    setenv("NORLA_DEMO_SERVICE", service_->Base().c_str(), 1);
    const auto resolved = nlohmann::json::parse(module.newparse_url("norla://news", session));
    const std::string url = resolved.value("url", "");
    ASSERT_TRUE(url.starts_with(service_->Base())) << url;
    const auto stream =
        client.Get(url.substr(service_->Base().size()), {{"Cookie", resolved.value("cookie", "")}});
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->status, 200);
    EXPECT_NE(stream->body.find("#EXT-X-MEDIA-SEQUENCE:"), std::string::npos);
}

TEST_F(PlayerAgainstServiceTest, CodecInstallerInstallsTheSignedEngines) {
    test::FakeStatusLine status;
    CodecInstaller installer({service_->Base(), keys_.publicKeyHex, run_.Path()}, status);
    ASSERT_TRUE(installer.InstallCodecFiles("tvbus|forceshell"));
    for (const char* engine : {"tvbus", "forceshell"}) {
        const auto installed = run_.Path() / "codecs" / engine;
        EXPECT_EQ(ReadFile(installed), ReadFile(std::filesystem::path(NORLA_BIN_DIR) / engine));
        struct stat info {};
        ASSERT_EQ(stat(installed.c_str(), &info), 0);
        EXPECT_TRUE(info.st_mode & S_IXUSR) << engine;
    }
}

}  // namespace
}  // namespace norla::demo
