#include "player/p2p/ForceTvBridge.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "player/net/HttpClient.h"
#include "tests/p2p/P2pTestSupport.h"
#include "tests/support/TempDir.h"

namespace norla {
namespace {

const std::string kBase = "http://127.0.0.1:9906/";
const std::string kQuery = kBase + "cmd.xml?cmd=query_process_info";
const std::string kRunning =
    "<?xml version=\"1.0\"?><forcetv><result reason=\"success\"/></forcetv>";
const std::string kSwitched = "<forcetv><result cmd=\"switch_chan\" reason=\"success\"/></forcetv>";

// Records every request and answers from a table; unknown requests fail (empty reply).
struct FakeEngine {
    std::string Fetch(std::string_view url) {
        requests.emplace_back(url);
        if (url == kQuery) {
            return queryReply;
        }
        if (url.starts_with(kBase + "cmd.xml?cmd=switch_chan&")) {
            return switchReply;
        }
        return {};
    }
    std::vector<std::string> Sent(const std::string& prefix) const {
        std::vector<std::string> sent;
        for (const std::string& request : requests) {
            if (request.starts_with(prefix)) {
                sent.push_back(request);
            }
        }
        return sent;
    }
    std::string queryReply = kRunning;
    std::string switchReply = kSwitched;
    std::vector<std::string> requests;
};

class ForceTvBridgeTest : public testing::Test {
  protected:
    ForceTvBridge MakeBridge() {
        return ForceTvBridge(
            run_.Path(),
            [this](std::string_view list) {
                installed_.emplace_back(list);
                return false;
            },
            [this](std::string_view url) { return engine_.Fetch(url); });
    }

    test::TempDir run_;
    FakeEngine engine_;
    std::vector<std::string> installed_;
};

TEST_F(ForceTvBridgeTest, TurnsAddressesIntoSwitchCommandsAndLocalStreams) {
    struct Case {
        const char* address;
        const char* command;  // after "cmd.xml?cmd=switch_chan&"; empty: none sent
        const char* result;
    } cases[] = {
        {"p2p://10.0.0.1:9000/abc.ts", "id=abc&server=10.0.0.1:9000",
         "http://127.0.0.1:9906/abc.ts"},
        {"p2p://10.0.0.1:9000/live/hd/abc.flv?token=7&user=x",
         "id=abc&server=10.0.0.1:9000&token=7&user=x", "http://127.0.0.1:9906/abc.flv"},
        {"p2p://10.0.0.1:9000/abc&token=7", "id=abc&server=10.0.0.1:9000&token=7",
         "http://127.0.0.1:9906/abc.ts"},
        // "?" wins over an earlier "&".
        {"p2p://srv:1/a&b/c.ts?k=v", "id=c&server=srv:1&k=v", "http://127.0.0.1:9906/c.ts"},
        {"p2p://10.0.0.1:9000/abc", "id=abc&server=10.0.0.1:9000", "http://127.0.0.1:9906/abc.ts"},
        {"p2p://10.0.0.1:9000/a.b.c", "id=a.b.c&server=10.0.0.1:9000",
         "http://127.0.0.1:9906/a.b.c.ts"},
        {"p2p:// srv:1 / abc.ts ", "id=abc&server=srv:1", "http://127.0.0.1:9906/abc.ts"},
        {"p2p://10.0.0.1:9000", "", "p2p://10.0.0.1:9000"},
        {"p2p://10.0.0.1:9000?x=/y", "", "p2p://10.0.0.1:9000?x=/y"},
        {"p2p:10.0.0.1/abc", "", "p2p:10.0.0.1/abc"},
    };
    ForceTvBridge bridge = MakeBridge();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        engine_.requests.clear();
        EXPECT_EQ(bridge.OpenForceTvChannel(c.address), c.result);
        const std::vector<std::string> sent = engine_.Sent(kBase + "cmd.xml?cmd=switch_chan&");
        if (*c.command == '\0') {
            EXPECT_TRUE(sent.empty());
        } else {
            EXPECT_EQ(sent,
                      std::vector<std::string>{kBase + "cmd.xml?cmd=switch_chan&" + c.command});
        }
    }
}

TEST_F(ForceTvBridgeTest, FailedSwitchKeepsTheAddress) {
    engine_.switchReply = "<forcetv><result reason=\"failed\"/></forcetv>";
    ForceTvBridge bridge = MakeBridge();
    EXPECT_EQ(bridge.OpenForceTvChannel("p2p://10.0.0.1:9000/abc.ts"),
              "p2p://10.0.0.1:9000/abc.ts");
    engine_.switchReply.clear();
    EXPECT_EQ(bridge.OpenForceTvChannel("p2p://10.0.0.1:9000/abc.ts"),
              "p2p://10.0.0.1:9000/abc.ts");
}

TEST_F(ForceTvBridgeTest, AsksTheEngineOnceAndThenTrustsIt) {
    ForceTvBridge bridge = MakeBridge();
    bridge.StopForceTvChannels();
    bridge.ExitForceTv();
    EXPECT_TRUE(engine_.requests.empty());

    EXPECT_TRUE(bridge.EnsureForceTv());
    EXPECT_TRUE(bridge.EnsureForceTv());
    EXPECT_EQ(engine_.requests, std::vector<std::string>{kQuery});
    EXPECT_TRUE(installed_.empty());

    bridge.StopForceTvChannels();
    bridge.ExitForceTv();
    EXPECT_EQ(engine_.requests,
              (std::vector<std::string>{kQuery, kBase + "cmd.xml?cmd=stop_all_chan",
                                        kBase + "cmd.xml?cmd=exit_process"}));
}

TEST_F(ForceTvBridgeTest, EngineNotAnsweringAndNotInstallable) {
    for (const std::string reply : {"", "<result reason=\"success\"/>", "<forcetv></forcetv>"}) {
        SCOPED_TRACE(reply);
        engine_ = FakeEngine();
        engine_.queryReply = reply;
        installed_.clear();
        ForceTvBridge bridge = MakeBridge();
        EXPECT_EQ(bridge.OpenForceTvChannel("p2p://10.0.0.1:9000/abc.ts"),
                  "p2p://10.0.0.1:9000/abc.ts");
        EXPECT_FALSE(bridge.IsReady());
        EXPECT_EQ(installed_, std::vector<std::string>{"forceshell"});
        EXPECT_TRUE(engine_.Sent(kBase + "cmd.xml?cmd=switch_chan").empty());
        bridge.StopForceTvChannels();
        EXPECT_TRUE(engine_.Sent(kBase + "cmd.xml?cmd=stop_all_chan").empty());
    }
}

// A started engine that does not answer holds the request only until it ends or the request is
// abandoned.
TEST_F(ForceTvBridgeTest, WaitForAStartedEngineEndsEarly) {
    engine_.queryReply.clear();
    std::filesystem::create_directory(run_ / "codecs");
    const std::filesystem::path program = run_ / "codecs" / "forceshell";
    for (const bool endsAtOnce : {true, false}) {
        SCOPED_TRACE(endsAtOnce);
        test::WriteFile(program, endsAtOnce ? "#!/bin/sh\nexit 1\n" : "#!/bin/sh\nexec sleep 60\n");
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
        ForceTvBridge bridge = MakeBridge();
        std::stop_source abandon;
        std::thread abandoner;
        if (!endsAtOnce) {
            abandoner = std::thread([&abandon] {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                abandon.request_stop();
            });
        }
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(bridge.OpenForceTvChannel("p2p://10.0.0.1:9000/abc.ts", abandon.get_token()),
                  "http://127.0.0.1:9906/abc.ts");
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_TRUE(bridge.IsReady());
        if (abandoner.joinable()) {
            abandoner.join();
        }
    }
}

// Real HTTP to the reference engine, which the bridge starts itself.
TEST(ForceTvEngineTest, StartsTheReferenceEngineAndPlaysThroughIt) {
    test::TempDir run;
    std::filesystem::create_directory(run / "codecs");
    std::filesystem::create_symlink(NORLA_FORCESHELL_ENGINE, run / "codecs" / "forceshell");
    const int port = test::FreePort();
    setenv("NORLA_FORCETV_PORT", std::to_string(port).c_str(), 1);

    // The bridge's own HTTP client (FetchUrl) talks to the engine. The first channel is asked
    // for right after the start, before the engine may listen.
    ForceTvBridge bridge(run.Path(), nullptr, {}, {"127.0.0.1", port});
    const std::string local = bridge.OpenForceTvChannel("p2p://10.0.0.1:9000/live/abc.ts");
    ASSERT_EQ(local, bridge.BaseUrl() + "abc.ts");
    EXPECT_TRUE(bridge.IsReady());
    const std::string query = bridge.BaseUrl() + "cmd.xml?cmd=query_process_info";
    EXPECT_TRUE(test::LooksLikeTransportStream(test::StreamStart(local, 188 * 64)));

    bridge.StopForceTvChannels();
    const auto dropped = httplib::Client("127.0.0.1", port).Get("/abc.ts");
    ASSERT_TRUE(dropped);
    EXPECT_EQ(dropped->status, 404);

    bridge.ExitForceTv();
    EXPECT_TRUE(FetchUrl(query).empty());
}

}  // namespace
}  // namespace norla
