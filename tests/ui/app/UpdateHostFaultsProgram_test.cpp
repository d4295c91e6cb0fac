// The real player starting against an update host that is down, answers garbage, cuts the new
// module short or drips it: the start-up still ends, and the module and engines already in the
// run directory stay in use, byte for byte. An address on the command line that needs the module
// waits for it, and for it only.
#include <gtest/gtest.h>

#include <QTest>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "player/core/DeviceIdentity.h"
#include "tests/support/FixtureServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/program/PlayerProgram.h"
#include "tests/support/program/Publisher.h"

using namespace Qt::StringLiterals;

namespace norla {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::WriteFile;

// Only a loaded module turns this address (of a signed-in viewer) into the code's own status
// text; without one the address is played as it stands and fails.
const QString kModuleAddress = u"norla://code/999"_s;
const std::string kModuleAnswered = "status: 特殊频道暂不对外开放！";
const std::string kStartupEnded = "status: 欢迎使用“Norla”";

using test::Publisher;

struct HostFault {
    const char* label;
    // Sets up the host's answers; false leaves the host's address unused (a closed port).
    bool (*serve)(test::FixtureServer& host, const Publisher& publisher);
};

void Describe(test::FixtureServer& host, const std::string& module) {
    host.Reply("/urlparse/config.json", "{\"md5\":\"" + DigestHex(module) + "\",\"url\":\"" +
                                            host.Url("/dl/module.ax") + "\",\"ver\":3}");
}

const HostFault kFaults[] = {
    {"HostDown", [](test::FixtureServer&, const Publisher&) { return false; }},
    {"GarbageDescription",
     [](test::FixtureServer& host, const Publisher&) {
         host.Reply("/urlparse/config.json",
                    std::string("\x89\x00{\"md\xff", 7) + std::string(3000, '\x07'));
         return true;
     }},
    {"GarbageModule",
     [](test::FixtureServer& host, const Publisher& publisher) {
         Describe(host, publisher.newerModule);
         host.Reply("/dl/module.ax", std::string(publisher.newerModule.size(), '\x5a'),
                    "application/octet-stream");
         return true;
     }},
    {"TruncatedModule",
     [](test::FixtureServer& host, const Publisher& publisher) {
         Describe(host, publisher.newerModule);
         // The whole size announced, half of it sent, then the connection drops.
         host.On("GET", "/dl/module.ax",
                 [&publisher](const httplib::Request&, httplib::Response& response) {
                     const std::string& file = publisher.newerModule;
                     response.set_content_provider(
                         file.size(), "application/octet-stream",
                         [&file](size_t offset, size_t, httplib::DataSink& sink) {
                             const size_t half = file.size() / 2;
                             return offset < half && sink.write(file.data(), half);
                         });
                 });
         return true;
     }},
    {"DrippingModule",
     [](test::FixtureServer& host, const Publisher& publisher) {
         Describe(host, publisher.newerModule);
         // A byte every half second: never stalled, never done in a start-up's time.
         host.On("GET", "/dl/module.ax",
                 [&publisher](const httplib::Request&, httplib::Response& response) {
                     const std::string& file = publisher.newerModule;
                     response.set_content_provider(
                         file.size(), "application/octet-stream",
                         [&file](size_t offset, size_t, httplib::DataSink& sink) {
                             std::this_thread::sleep_for(std::chrono::milliseconds(500));
                             return sink.is_writable() && sink.write(file.data() + offset, 1);
                         });
                 });
         return true;
     }},
};

void PrintTo(const HostFault& fault, std::ostream* os) {
    *os << fault.label;
}

class UpdateHostFaultsProgramTest : public testing::TestWithParam<HostFault> {
  protected:
    static void SetUpTestSuite() { publisher_ = test::MakePublisher(); }
    static void TearDownTestSuite() { publisher_.reset(); }

    static inline std::unique_ptr<Publisher> publisher_;
};

std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST_P(UpdateHostFaultsProgramTest, StartupEndsAndTheInstalledModuleAndEnginesStayInUse) {
    ASSERT_NE(publisher_, nullptr) << "cannot make the publisher's files with the project's tools";
    const Publisher& publisher = *publisher_;
    test::Desktop desktop;
    test::FixtureServer host;
    test::PlayerProgram player;
    const std::string updateUrl =
        GetParam().serve(host, publisher) ? host.Url("") : "http://127.0.0.1:9";

    const fs::path codecs = player.Home() / "codecs";
    const std::string signature = publisher.EngineSignature();
    const std::string engine = publisher.EnginePayload();
    WriteFile(codecs / "mediaplayer.ax", publisher.module);
    WriteFile(codecs / "tvbus", engine);
    WriteFile(codecs / "tvbus.sig", signature);
    fs::permissions(codecs / "tvbus", fs::perms::owner_all);
    WriteFile(player.Config() / "Norla/settings.reg",
              "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Norla]\n"
              "\"updateurl\"=\"" +
                  updateUrl + "\"\n\"mobileurl\"=\"http://127.0.0.1:9\"\n\"sessionid\"=\"s1\"\n" +
                  publisher.SettingsLine());

    ASSERT_TRUE(player.Start({}, {kModuleAddress}));
    ASSERT_TRUE(player.LogShows(kStartupEnded, 60000)) << player.Log();
    EXPECT_TRUE(player.LogShows(kModuleAnswered, 20000)) << player.Log();
    ASSERT_TRUE(player.WaitUntilUp()) << player.Log();
    if (updateUrl != "http://127.0.0.1:9") {
        EXPECT_GE(host.RequestCount(), 1u);
    }

    EXPECT_TRUE(ReadFile(codecs / "mediaplayer.ax") == publisher.module);
    EXPECT_TRUE(ReadFile(codecs / "tvbus") == engine);
    EXPECT_TRUE(ReadFile(codecs / "tvbus.sig") == signature);
    EXPECT_TRUE(player.Close()) << player.Log();
    // Nothing half-written is left beside them.
    EXPECT_EQ(Names(codecs), (std::vector<std::string>{"mediaplayer.ax", "tvbus", "tvbus.sig"}));
}

INSTANTIATE_TEST_SUITE_P(Faults, UpdateHostFaultsProgramTest, testing::ValuesIn(kFaults),
                         [](const testing::TestParamInfo<HostFault>& info) {
                             return std::string(info.param.label);
                         });

}  // namespace
}  // namespace norla
