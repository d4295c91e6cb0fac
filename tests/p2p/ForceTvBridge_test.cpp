#include "player/p2p/ForceTvBridge.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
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

// Records every request and answers from a table; unknown requests fail (empty reply). Stop
// commands arrive from the bridge's own thread.
struct FakeEngine {
    std::string Fetch(std::string_view url) {
        std::unique_lock lock(mutex);
        requests.emplace_back(url);
        if (url == kQuery) {
            return queryReply;
        }
        if (url.starts_with(kBase + "cmd.xml?cmd=switch_chan&")) {
            // Held while the test keeps the switch under way.
            switching.wait(lock, [this] { return !holdSwitch; });
            return switchReply;
        }
        return {};
    }
    std::vector<std::string> Requests() const {
        std::lock_guard lock(mutex);
        return requests;
    }
    std::vector<std::string> Sent(const std::string& prefix) const {
        std::lock_guard lock(mutex);
        std::vector<std::string> sent;
        for (const std::string& request : requests) {
            if (request.starts_with(prefix)) {
                sent.push_back(request);
            }
        }
        return sent;
    }
    void HoldSwitches(bool hold) {
        std::lock_guard lock(mutex);
        holdSwitch = hold;
        switching.notify_all();
    }

    mutable std::mutex mutex;
    std::condition_variable switching;
    bool holdSwitch = false;
    std::string queryReply = kRunning;
    std::string switchReply = kSwitched;
    std::vector<std::string> requests;
};

// The engine program is a script that only waits; the fake answers for it, and the listener
// check takes it for the port's owner.
class ForceTvBridgeTest : public testing::Test {
  protected:
    ForceTvBridgeTest() {
        std::filesystem::create_directory(run_ / "codecs");
        UseProgram("#!/bin/sh\necho $$ > '" + (run_ / "pid.txt").string() + "'\nexec sleep 60\n");
    }
    // The engine started last, while it runs.
    bool EngineRuns() const {
        const pid_t pid = test::ReadPid(run_ / "pid.txt");
        return pid > 0 && !test::ProcessGone(pid);
    }
    void UseProgram(const std::string& script) {
        test::WriteFile(run_ / "codecs/forceshell", script);
    }
    std::unique_ptr<ForceTvBridge> MakeBridge() {
        return std::make_unique<ForceTvBridge>(
            run_.Path(), test::PlainProgramLoader{run_ / "codecs", &installed_},
            [this](std::string_view url) { return engine_.Fetch(url); }, ForceTvEndpoint{},
            [](pid_t, int) { return true; });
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
        // Each field stays one field; nothing can end the request line.
        {"p2p://srv:1/x&cmd=exit_process.ts?k=a b\nc",
         "id=x%26cmd%3Dexit_process&server=srv:1&k=a%20b%0Ac",
         "http://127.0.0.1:9906/x%26cmd%3Dexit_process.ts"},
        {"p2p://srv:1#x/abc.ts", "id=abc&server=srv:1%23x", "http://127.0.0.1:9906/abc.ts"},
    };
    auto bridge = MakeBridge();
    size_t switches = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(bridge->OpenForceTvChannel(c.address), c.result);
        std::vector<std::string> sent = engine_.Sent(kBase + "cmd.xml?cmd=switch_chan&");
        sent.erase(sent.begin(), sent.begin() + static_cast<std::ptrdiff_t>(switches));
        switches += sent.size();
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
    auto bridge = MakeBridge();
    EXPECT_EQ(bridge->OpenForceTvChannel("p2p://10.0.0.1:9000/abc.ts"),
              "p2p://10.0.0.1:9000/abc.ts");
    EXPECT_TRUE(bridge->IsReady());
    // No answer to the switch: the address stays, and so does an engine that still answers.
    engine_.switchReply.clear();
    EXPECT_EQ(bridge->OpenForceTvChannel("p2p://10.0.0.1:9000/abc.ts"),
              "p2p://10.0.0.1:9000/abc.ts");
    EXPECT_TRUE(bridge->IsReady());
}

TEST_F(ForceTvBridgeTest, StartsItsEngineAsksOnceAndThenTrustsIt) {
    auto bridge = MakeBridge();
    bridge->StopForceTvChannels();
    EXPECT_TRUE(engine_.Requests().empty());

    EXPECT_TRUE(bridge->EnsureForceTv());
    EXPECT_TRUE(bridge->EnsureForceTv());
    EXPECT_EQ(engine_.Requests(), std::vector<std::string>{kQuery});
    EXPECT_EQ(installed_, std::vector<std::string>{"forceshell"});
    EXPECT_TRUE(test::WaitUntil([&] { return EngineRuns(); }));

    // The stop goes out on the bridge's own thread; the next switch waits for it.
    bridge->StopForceTvChannels();
    EXPECT_EQ(bridge->OpenForceTvChannel("p2p://srv:1/abc.ts"), "http://127.0.0.1:9906/abc.ts");
    bridge->ExitForceTv();
    EXPECT_EQ(engine_.Requests(),
              (std::vector<std::string>{kQuery, kBase + "cmd.xml?cmd=stop_all_chan",
                                        kBase + "cmd.xml?cmd=switch_chan&id=abc&server=srv:1",
                                        kBase + "cmd.xml?cmd=exit_process"}));
    EXPECT_FALSE(EngineRuns());
    // Shutdown is for good: a late request starts nothing.
    std::filesystem::remove(run_ / "pid.txt");
    EXPECT_FALSE(bridge->EnsureForceTv());
    EXPECT_FALSE(std::filesystem::exists(run_ / "pid.txt"));
}

// The media engine's stop of the old stream, arriving while the next channel is switched to,
// does not stop that channel; afterwards the same stop goes out.
TEST_F(ForceTvBridgeTest, PlayedStopLeavesASwitchUnderWay) {
    auto bridge = MakeBridge();
    ASSERT_TRUE(bridge->EnsureForceTv());
    engine_.HoldSwitches(true);
    std::string next;
    std::jthread worker([&] { next = bridge->OpenForceTvChannel("p2p://srv:1/next.ts"); });
    ASSERT_TRUE(
        test::WaitUntil([&] { return !engine_.Sent(kBase + "cmd.xml?cmd=switch_chan").empty(); }));
    bridge->StopPlayedForceTvChannels();
    engine_.HoldSwitches(false);
    worker.join();
    EXPECT_EQ(next, "http://127.0.0.1:9906/next.ts");
    EXPECT_TRUE(engine_.Sent(kBase + "cmd.xml?cmd=stop_all_chan").empty());

    bridge->StopPlayedForceTvChannels();
    EXPECT_TRUE(test::WaitUntil(
        [&] { return engine_.Sent(kBase + "cmd.xml?cmd=stop_all_chan").size() == 1; }));
}

TEST_F(ForceTvBridgeTest, EngineMissingOrNotAnswering) {
    for (const std::string reply : {"", "<result reason=\"success\"/>", "<forcetv></forcetv>"}) {
        SCOPED_TRACE(reply);
        engine_.queryReply = reply;
        installed_.clear();
        std::filesystem::remove(run_ / "codecs/forceshell");
        auto bridge = MakeBridge();
        EXPECT_EQ(bridge->OpenForceTvChannel("p2p://10.0.0.1:9000/abc.ts"),
                  "p2p://10.0.0.1:9000/abc.ts");
        EXPECT_FALSE(bridge->IsReady());
        EXPECT_EQ(installed_, std::vector<std::string>{"forceshell"});
        EXPECT_TRUE(engine_.Sent(kBase + "cmd.xml?cmd=switch_chan").empty());
        bridge->StopForceTvChannels();
        EXPECT_TRUE(engine_.Sent(kBase + "cmd.xml?cmd=stop_all_chan").empty());
    }
}

// A started engine that does not answer holds the request only until it ends or the request is
// abandoned, and is not taken for ready.
TEST_F(ForceTvBridgeTest, WaitForAStartedEngineEndsEarly) {
    engine_.queryReply.clear();
    for (const bool endsAtOnce : {true, false}) {
        SCOPED_TRACE(endsAtOnce);
        UseProgram(endsAtOnce ? "#!/bin/sh\nexit 1\n" : "#!/bin/sh\nexec sleep 60\n");
        auto bridge = MakeBridge();
        std::stop_source abandon;
        std::jthread abandoner;
        if (!endsAtOnce) {
            abandoner = std::jthread([&abandon] {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                abandon.request_stop();
            });
        }
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(bridge->OpenForceTvChannel("p2p://10.0.0.1:9000/abc.ts", abandon.get_token()),
                  "p2p://10.0.0.1:9000/abc.ts");
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_FALSE(bridge->IsReady());
        EXPECT_TRUE(engine_.Sent(kBase + "cmd.xml?cmd=switch_chan").empty());
    }
}

// Real HTTP to the reference engine, which the bridge starts itself, on a port of its own.
class ForceTvEngineTest : public testing::Test {
  protected:
    ForceTvEngineTest() : port_(test::FreePort()) {
        std::filesystem::create_directory(run_ / "codecs");
        std::filesystem::create_symlink(NORLA_FORCESHELL_ENGINE, run_ / "codecs" / "forceshell");
        setenv("NORLA_FORCETV_PORT", std::to_string(port_).c_str(), 1);
    }
    ~ForceTvEngineTest() override { unsetenv("NORLA_FORCETV_PREPARE_MS"); }
    // The bridge's own HTTP client (FetchUrl) talks to the engine unless `fetch` is given.
    std::unique_ptr<ForceTvBridge> MakeBridge(FetchFunction fetch = {}) {
        return std::make_unique<ForceTvBridge>(
            run_.Path(), test::PlainProgramLoader{run_ / "codecs"}, std::move(fetch),
            ForceTvEndpoint{"127.0.0.1", port_});
    }
    std::vector<pid_t> Engines() const { return test::ChildrenRunning(run_ / "codecs/forceshell"); }
    bool Plays(const std::string& local) const {
        return test::LooksLikeTransportStream(test::StreamStart(local, 188 * 16));
    }

    test::TempDir run_;
    const int port_;
};

TEST_F(ForceTvEngineTest, StartsTheReferenceEngineAndPlaysThroughIt) {
    auto bridge = MakeBridge();
    const std::string local = bridge->OpenForceTvChannel("p2p://10.0.0.1:9000/live/abc.ts");
    ASSERT_EQ(local, bridge->BaseUrl() + "abc.ts");
    EXPECT_TRUE(bridge->IsReady());
    EXPECT_TRUE(Plays(local));

    bridge->StopForceTvChannels();
    EXPECT_TRUE(test::WaitUntil([&] {
        const auto dropped = httplib::Client("127.0.0.1", port_).Get("/abc.ts");
        return dropped && dropped->status == 404;
    }));

    bridge->ExitForceTv();
    EXPECT_TRUE(FetchUrl(bridge->BaseUrl() + "cmd.xml?cmd=query_process_info").empty());
    EXPECT_TRUE(Engines().empty());
}

// Killed while it plays: the next channel runs on a fresh engine.
TEST_F(ForceTvEngineTest, KilledEngineIsReplacedByAFreshOne) {
    auto bridge = MakeBridge();
    const std::string first = bridge->OpenForceTvChannel("p2p://10.0.0.1:9000/one.ts");
    ASSERT_TRUE(Plays(first)) << first;
    const std::vector<pid_t> before = Engines();
    ASSERT_EQ(before.size(), 1u);
    kill(before.front(), SIGKILL);
    ASSERT_TRUE(test::WaitUntil([&] { return Engines().empty(); }));

    const std::string second = bridge->OpenForceTvChannel("p2p://10.0.0.1:9000/two.ts");
    EXPECT_EQ(second, bridge->BaseUrl() + "two.ts");
    EXPECT_TRUE(Plays(second));
    const std::vector<pid_t> after = Engines();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_NE(after.front(), before.front());
}

// Something else answering on the port, as the engine would, is not taken for it: its own
// engine cannot listen and ends, and no channel command reaches the stranger.
TEST_F(ForceTvEngineTest, StrangerOnThePortIsNotTakenForTheEngine) {
    httplib::Server stranger;
    std::vector<std::string> asked;
    std::mutex askedMutex;
    stranger.Get("/cmd.xml", [&](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard lock(askedMutex);
        asked.push_back(request.get_param_value("cmd"));
        response.set_content(kSwitched + kRunning, "text/xml");
    });
    ASSERT_TRUE(stranger.bind_to_port("127.0.0.1", port_));
    std::thread listener([&] { stranger.listen_after_bind(); });

    auto bridge = MakeBridge();
    EXPECT_EQ(bridge->OpenForceTvChannel("p2p://10.0.0.1:9000/abc.ts"),
              "p2p://10.0.0.1:9000/abc.ts");
    EXPECT_FALSE(bridge->IsReady());
    bridge->StopForceTvChannels();
    bridge->ExitForceTv();
    stranger.stop();
    listener.join();
    for (const std::string& command : asked)
        EXPECT_EQ(command, "query_process_info");
}

// An engine slow to prepare: the switch waits for it and the channel plays; a stop meanwhile
// ends the wait at once.
TEST_F(ForceTvEngineTest, SlowSwitchPlaysAndAStopEndsItAtOnce) {
    setenv("NORLA_FORCETV_PREPARE_MS", "1500", 1);
    auto bridge = MakeBridge();
    ASSERT_TRUE(bridge->EnsureForceTv());
    auto asked = std::chrono::steady_clock::now();
    const std::string local = bridge->OpenForceTvChannel("p2p://10.0.0.1:9000/slow.ts");
    EXPECT_GE(std::chrono::steady_clock::now() - asked, std::chrono::seconds(1));
    ASSERT_EQ(local, bridge->BaseUrl() + "slow.ts");
    EXPECT_TRUE(Plays(local));

    std::string stopped;
    std::jthread worker(
        [&] { stopped = bridge->OpenForceTvChannel("p2p://10.0.0.1:9000/dropped.ts"); });
    ASSERT_TRUE(test::WaitUntil([&] {
        return FetchUrl(bridge->BaseUrl() + "cmd.xml?cmd=query_process_info")
                   .find("preparing=\"1\"") != std::string::npos;
    }));
    bridge->StopForceTvChannels();
    asked = std::chrono::steady_clock::now();
    worker.join();
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(1));
    EXPECT_EQ(stopped, "p2p://10.0.0.1:9000/dropped.ts");
}

}  // namespace
}  // namespace norla
