/*
 * Runs TvBusBridge against a real engine process: either the reference engine linked into a
 * per-test codecs folder, or a shell script written there that logs its arguments and the commands
 * it reads. Each test builds a bridge through the fixture, with a loader that records which files
 * the bridge asks for. It then drives Init or PrepareTvBus, StartChannel, StopChannel and Quit,
 * and checks the returned addresses, the commands the engine received and the processes left
 * behind. Several tests run StartChannel on a worker thread to show that a pending wait ends on a
 * stop token, a stop, a new start, the engine's death or the bridge's destruction. A start that
 * fails returns the channel address it was given.
 */
#include "player/p2p/TvBusBridge.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/p2p/P2pTestSupport.h"
#include "tests/support/TempDir.h"

namespace norla {
namespace {

using namespace std::chrono_literals;
using test::ReadFile;
using test::WaitUntil;

class TvBusBridgeTest : public testing::Test {
  protected:
    // The codecs folder must exist before any engine file is linked or written into it, and both
    // the bridge and the loader read from there.
    TvBusBridgeTest() { std::filesystem::create_directory(codecs()); }

    std::filesystem::path codecs() const { return run_ / "codecs"; }

    // The path comes from the build as NORLA_TVBUS_ENGINE; EnginePid later looks for an engine
    // whose first argument is this codecs/tvbus path.
    void UseReferenceEngine() {
        std::filesystem::create_symlink(NORLA_TVBUS_ENGINE, codecs() / "tvbus");
    }
    // A scripted engine; it runs in the codecs folder, so relative file names land there.
    void UseScriptEngine(const std::string& body) {
        // The mode 0755 makes the script executable so the bridge can run it as the engine.
        test::WriteFile(codecs() / "tvbus", "#!/bin/sh\n" + body);
        chmod((codecs() / "tvbus").c_str(), 0755);
    }
    // The loader appends each requested file name to installed_, which tests compare against
    // TvBusBridge::kEngineFiles.
    std::unique_ptr<TvBusBridge> MakeBridge() {
        return std::make_unique<TvBusBridge>(run_.Path(),
                                             test::PlainProgramLoader{codecs(), &installed_});
    }
    // Some tests slow the reference engine through this variable; clearing it here keeps it from
    // reaching the next test, even when an assertion ended this one early.
    void TearDown() override { unsetenv("NORLA_TVBUS_PREPARE_MS"); }
    // The one engine this bridge runs.
    pid_t EnginePid() const {
        // Returns 0 both when no engine runs and when more than one does, so an ASSERT_GT on the
        // result also catches a duplicate engine.
        const std::vector<pid_t> engines = test::ChildrenRunning(codecs() / "tvbus");
        return engines.size() == 1 ? engines.front() : 0;
    }

    // Temporary run directory handed to the bridge; codecs lives under it.
    test::TempDir run_;
    std::vector<std::string> installed_;
};

// Full path with the reference engine: PrepareTvBus asks the loader for the engine files exactly
// once, the engine becomes ready, the channel maps to a local .ts address that serves at least 64
// transport-stream packets, and a second Quit is harmless.
TEST_F(TvBusBridgeTest, PlaysAChannelOfTheReferenceEngine) {
    UseReferenceEngine();
    auto bridge = MakeBridge();
    bridge->PrepareTvBus();
    EXPECT_EQ(installed_, std::vector<std::string>{std::string(TvBusBridge::kEngineFiles)});
    ASSERT_TRUE(WaitUntil([&] { return bridge->IsInited(); }));

    const std::string address = bridge->StartChannel("tvbus://abc123");
    ASSERT_TRUE(address.starts_with("http://127.0.0.1:")) << address;
    ASSERT_TRUE(address.ends_with("/abc123.ts")) << address;
    EXPECT_TRUE(test::LooksLikeTransportStream(test::StreamStart(address, 188 * 64)));

    bridge->StopChannel();
    // The engine drops the channel once it has read "stop".
    EXPECT_TRUE(WaitUntil([&] { return test::StreamStart(address, 188).empty(); }));

    bridge->Quit();
    EXPECT_FALSE(bridge->IsInited());
    bridge->Quit();
}

// With no engine file the loader returns nothing, so Init fails, PrepareTvBus leaves the bridge
// uninitialised and StartChannel hands back its input unchanged.
TEST_F(TvBusBridgeTest, MissingEngineStartsNothingAndFailsAtOnce) {
    auto bridge = MakeBridge();
    EXPECT_FALSE(bridge->Init());
    bridge->PrepareTvBus();
    EXPECT_FALSE(bridge->IsInited());
    EXPECT_EQ(bridge->StartChannel("tvbus://none"), "tvbus://none");
}

TEST_F(TvBusBridgeTest, SpeaksTheCommandLineAndCommandsOfTheEngine) {
    // The script logs its arguments and working directory, answers "[Inited]" at once, logs every
    // command line, replies to any start with a fixed address and exits on quit.
    UseScriptEngine(
        "echo \"$@\" > args.txt\n"
        "pwd >> args.txt\n"
        "echo '[Inited]'\n"
        "while read line; do\n"
        "  echo \"$line\" >> commands.txt\n"
        "  case \"$line\" in\n"
        "    start*) echo '[Prepared] http://127.0.0.1:9/x.ts' ;;\n"
        "    quit) exit 0 ;;\n"
        "  esac\n"
        "done\n");
    auto bridge = MakeBridge();
    ASSERT_TRUE(bridge->Init());
    EXPECT_EQ(bridge->StartChannel("sop://broker.example:3912/123"), "http://127.0.0.1:9/x.ts");
    // A line end in the address stays inside its one command.
    EXPECT_EQ(bridge->StartChannel("tvbus://x\r\nquit\x7f"), "http://127.0.0.1:9/x.ts");
    bridge->StopChannel();
    bridge->StopChannel();  // no channel any more: nothing to say
    bridge->Quit();
    // Shutdown is for good: a late request starts no engine.
    EXPECT_FALSE(bridge->Init());

    // Init() with no port gives the engine "init 0 8193"; the second line shows the engine runs in
    // the canonical codecs folder.
    EXPECT_EQ(ReadFile(codecs() / "args.txt"),
              "init 0 8193\n" + std::filesystem::canonical(codecs()).string() + "\n");
    // CR, LF and DEL reach the engine percent-encoded as %0D, %0A and %7F, so the embedded "quit"
    // never becomes a command of its own; "stop" is sent once and "quit" comes last.
    EXPECT_EQ(ReadFile(codecs() / "commands.txt"),
              "start sop://broker.example:3912/123\nstart tvbus://x%0D%0Aquit%7F\nstop\nquit\n");
}

// One way of printing the Prepared marker; name becomes the test's suffix.
struct OutputCase {
    const char* name;
    const char* printed;  // shell printf commands run after "start"
};

// Reuses the fixture so each case gets its own codecs folder and script.
class TvBusOutputTest : public TvBusBridgeTest, public testing::WithParamInterface<OutputCase> {};

TEST_P(TvBusOutputTest, FindsTheAddressHoweverTheOutputArrives) {
    // The case's printf commands are spliced into the script's start branch, so the cases differ
    // only in how the marker reaches the bridge.
    UseScriptEngine(std::string("echo '[Inited]'\n"
                                "while read line; do\n"
                                "  case \"$line\" in start*) ") +
                    GetParam().printed +
                    " ;; quit) exit 0 ;; esac\n"
                    "done\n");
    auto bridge = MakeBridge();
    // The address checked below is fixed by the script, not derived from the port 8200.
    ASSERT_TRUE(bridge->Init(8200));
    EXPECT_EQ(bridge->StartChannel("tvbus://ch"), "http://127.0.0.1:8902/ch.ts");
}

// The cases cover a marker split across two reads with a pause between them, a marker behind other
// output in the same read, a CRLF line end, and a last line with no line end before the engine
// exits.
INSTANTIATE_TEST_SUITE_P(
    Reads, TvBusOutputTest,
    testing::Values(
        OutputCase{"SplitOverTwoReads",
                   "printf '[Prep'; sleep 0.2; printf 'ared] http://127.0.0.1:8902/ch.ts\\n'"},
        OutputCase{"BehindOtherOutputInOneRead",
                   "printf 'fetching\\n[Prepared] http://127.0.0.1:8902/ch.ts\\n'"},
        OutputCase{"WindowsLineEnd", "printf '[Prepared] http://127.0.0.1:8902/ch.ts\\r\\n'"},
        OutputCase{"LastLineWithoutLineEnd",
                   "printf '[Prepared] http://127.0.0.1:8902/ch.ts'; exit 0"}),
    [](const testing::TestParamInfo<OutputCase>& info) { return info.param.name; });

TEST_F(TvBusBridgeTest, AbandonedWaitForAnEngineThatNeverGetsReady) {
    // The script never prints "[Inited]", so the bridge never becomes ready; it saves its pid so
    // the test can check later that it is gone.
    UseScriptEngine(
        "echo $$ > pid.txt\n"
        "echo 'loading'\n"
        "while read line; do echo \"$line\" >> commands.txt; done\n");
    auto bridge = MakeBridge();
    ASSERT_TRUE(bridge->Init());
    // pid.txt appearing shows the script is running before the start begins its wait.
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(codecs() / "pid.txt"); }));

    std::stop_source abandon;
    std::string result;
    // StartChannel blocks while the engine is not ready; running it on a worker lets the main
    // thread cancel it through the stop token.
    std::jthread worker(
        [&] { result = bridge->StartChannel("tvbus://late", abandon.get_token()); });
    std::this_thread::sleep_for(200ms);
    EXPECT_FALSE(bridge->IsInited());
    const auto abandonedAt = std::chrono::steady_clock::now();
    abandon.request_stop();
    worker.join();
    // The stop request must end the wait within a second, and the call then returns its input
    // unchanged.
    EXPECT_LT(std::chrono::steady_clock::now() - abandonedAt, 1s);
    EXPECT_EQ(result, "tvbus://late");

    bridge->StopChannel();
    bridge->Quit();
    // Quit ends even an engine that never became ready.
    EXPECT_TRUE(test::ProcessGone(test::ReadPid(codecs() / "pid.txt")));
    // Before "[Inited]" the engine is told nothing.
    EXPECT_FALSE(std::filesystem::exists(codecs() / "commands.txt"));
}

// A channel still being prepared is given up at once when it is stopped or replaced; the
// replacing channel is the one that plays.
TEST_F(TvBusBridgeTest, StopOrANewStartEndsAPrepareWaitAtOnce) {
    UseScriptEngine(
        "echo '[Inited]'\n"
        "while read line; do\n"
        "  echo \"$line\" >> commands.txt\n"
        "  case \"$line\" in 'start tvbus://next') echo '[Prepared] http://127.0.0.1:9/next.ts' "
        ";;\n"
        "    quit) exit 0 ;; esac\n"
        "done\n");
    auto bridge = MakeBridge();
    ASSERT_TRUE(bridge->Init());
    // The same sequence runs twice: first the pending start is ended by StopChannel, then by
    // starting another channel.
    for (const bool byStop : {true, false}) {
        SCOPED_TRACE(byStop ? "stopped" : "replaced");
        std::filesystem::remove(codecs() / "commands.txt");
        std::string first;
        std::jthread worker([&] { first = bridge->StartChannel("tvbus://slow"); });
        // Waiting until the engine has logged the start ensures the worker is inside its prepare
        // wait before it is interrupted.
        ASSERT_TRUE(WaitUntil([&] {
            return ReadFile(codecs() / "commands.txt").find("start tvbus://slow") !=
                   std::string::npos;
        }));
        const auto givenUpAt = std::chrono::steady_clock::now();
        std::string next;
        if (byStop) {
            bridge->StopChannel();
        } else {
            next = bridge->StartChannel("tvbus://next");
        }
        worker.join();
        EXPECT_LT(std::chrono::steady_clock::now() - givenUpAt, 2s);
        EXPECT_EQ(first, "tvbus://slow");
        // A stop leaves next empty; a replacing start returns the address the engine prepared for
        // it.
        EXPECT_EQ(next, byStop ? "" : "http://127.0.0.1:9/next.ts");
        // Clears the channel so the next round begins with none playing.
        bridge->StopChannel();
    }
}

// The media engine's stop of the old stream, arriving while the next channel prepares, leaves
// that channel alone; once its stream is handed out, the same stop drops it.
TEST_F(TvBusBridgeTest, PlayedStopLeavesAChannelBeingPrepared) {
    // Every start is answered only after half a second, which leaves time to act while the channel
    // is being prepared.
    UseScriptEngine(
        "echo '[Inited]'\n"
        "while read line; do\n"
        "  echo \"$line\" >> commands.txt\n"
        "  case \"$line\" in start*) sleep 0.5; echo '[Prepared] http://127.0.0.1:9/next.ts' ;;\n"
        "    quit) exit 0 ;; esac\n"
        "done\n");
    auto bridge = MakeBridge();
    ASSERT_TRUE(bridge->Init());
    std::string next;
    std::jthread worker([&] { next = bridge->StartChannel("tvbus://next"); });
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(codecs() / "commands.txt"); }));
    bridge->StopPlayedChannel();
    worker.join();
    EXPECT_EQ(next, "http://127.0.0.1:9/next.ts");

    // Now that the address has been handed out, the same call sends "stop", and the log shows it
    // as the only one.
    bridge->StopPlayedChannel();
    EXPECT_TRUE(WaitUntil(
        [&] { return ReadFile(codecs() / "commands.txt") == "start tvbus://next\nstop\n"; }));
}

// The reference engine told to prepare slowly: a channel switch still plays the new channel.
TEST_F(TvBusBridgeTest, SlowEngineSwitchesBetweenChannels) {
    // The reference engine takes 1.5 s per prepare, so the later check of at least 1 s confirms
    // StartChannel really waited for it.
    setenv("NORLA_TVBUS_PREPARE_MS", "1500", 1);
    UseReferenceEngine();
    auto bridge = MakeBridge();
    // Init gets a port that was free when it was probed, instead of the default.
    ASSERT_TRUE(bridge->Init(test::FreePort()));
    ASSERT_TRUE(WaitUntil([&] { return bridge->IsInited(); }));
    for (const std::string channel : {"first", "second"}) {
        SCOPED_TRACE(channel);
        bridge->StopChannel();  // as every play request does first
        const auto asked = std::chrono::steady_clock::now();
        const std::string address = bridge->StartChannel("tvbus://" + channel);
        EXPECT_GE(std::chrono::steady_clock::now() - asked, 1s);
        ASSERT_TRUE(address.ends_with("/" + channel + ".ts")) << address;
        EXPECT_TRUE(test::LooksLikeTransportStream(test::StreamStart(address, 188 * 16)));
    }
}

// An engine killed while it plays, or while a channel waits for it, is noticed: the wait ends,
// the bridge forgets it, and the next request runs a fresh engine that plays.
TEST_F(TvBusBridgeTest, KilledEngineIsReplacedByAFreshOne) {
    UseReferenceEngine();
    auto bridge = MakeBridge();
    bridge->PrepareTvBus();
    ASSERT_TRUE(WaitUntil([&] { return bridge->IsInited(); }));
    const std::string playing = bridge->StartChannel("tvbus://one");
    ASSERT_TRUE(test::LooksLikeTransportStream(test::StreamStart(playing, 188 * 16))) << playing;

    // SIGKILL ends the engine without any chance to answer or clean up.
    const pid_t first = EnginePid();
    ASSERT_GT(first, 0);
    kill(first, SIGKILL);
    // The bridge has to notice the death by itself and become uninitialised; the old stream then
    // serves nothing.
    EXPECT_TRUE(WaitUntil([&] { return !bridge->IsInited(); }));
    EXPECT_TRUE(test::StreamStart(playing, 188).empty());

    // The fresh engine is killed in turn while a channel waits for it to prepare.
    setenv("NORLA_TVBUS_PREPARE_MS", "60000", 1);
    // Preparing now takes a minute, so the start below is still waiting when the engine is killed.
    bridge->PrepareTvBus();
    ASSERT_TRUE(WaitUntil([&] { return bridge->IsInited(); }));
    const pid_t second = EnginePid();
    ASSERT_GT(second, 0);
    EXPECT_NE(second, first);
    std::string waited;
    std::jthread worker([&] { waited = bridge->StartChannel("tvbus://two"); });
    // The kill races the worker's start; either way the wait must end within 2 s and return the
    // input address.
    kill(second, SIGKILL);
    const auto killedAt = std::chrono::steady_clock::now();
    worker.join();
    EXPECT_LT(std::chrono::steady_clock::now() - killedAt, 2s);
    EXPECT_EQ(waited, "tvbus://two");

    unsetenv("NORLA_TVBUS_PREPARE_MS");
    // With the variable cleared, a third engine prepares at normal speed and plays.
    bridge->PrepareTvBus();
    ASSERT_TRUE(WaitUntil([&] { return bridge->IsInited(); }));
    const std::string again = bridge->StartChannel("tvbus://three");
    EXPECT_TRUE(test::LooksLikeTransportStream(test::StreamStart(again, 188 * 16))) << again;
    bridge->Quit();
    // After Quit no child engine started from codecs/tvbus remains.
    EXPECT_TRUE(test::ChildrenRunning(codecs() / "tvbus").empty());
}

TEST_F(TvBusBridgeTest, DestroyingTheBridgeReleasesAWaitingStart) {
    // The script never prints a marker, so only the bridge's destruction can end the start's wait.
    UseScriptEngine("while read line; do :; done\n");
    auto bridge = MakeBridge();
    ASSERT_TRUE(bridge->Init());
    std::string result;
    // The raw pointer is captured because the unique_ptr is reset while the worker is still inside
    // StartChannel; the call must still return its input.
    std::jthread worker(
        [&result, engine = bridge.get()] { result = engine->StartChannel("tvbus://never"); });
    std::this_thread::sleep_for(200ms);
    bridge.reset();
    worker.join();
    EXPECT_EQ(result, "tvbus://never");
}

TEST_F(TvBusBridgeTest, QuitEndsAnEngineThatIgnoresItAndWhatItStarted) {
    // The script ignores its input and waits on a background sleep, so the "quit" command alone
    // cannot end it.
    UseScriptEngine(
        "echo $$ > pid.txt\n"
        "sleep 60 &\n"
        "echo $! > sleeper.txt\n"
        "echo '[Inited]'\n"
        "wait\n");
    auto bridge = MakeBridge();
    ASSERT_TRUE(bridge->Init());
    ASSERT_TRUE(WaitUntil([&] { return bridge->IsInited(); }));
    const pid_t sleeper = test::ReadPid(codecs() / "sleeper.txt");

    const auto start = std::chrono::steady_clock::now();
    // Quit must finish within 5 s and end the script; its sleeping child is then given 2 more
    // seconds to be gone.
    bridge->Quit();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_FALSE(bridge->IsInited());
    EXPECT_TRUE(test::ProcessGone(test::ReadPid(codecs() / "pid.txt")));
    EXPECT_TRUE(WaitUntil([&] { return test::ProcessGone(sleeper); }, 2s));
}

TEST_F(TvBusBridgeTest, EngineThatNoLongerReadsIsQuitQuietly) {
    // The script closes its input before reporting ready, so the later "quit" is written to a pipe
    // with no reader.
    UseScriptEngine("exec 0<&-\necho '[Inited]'\nsleep 1\n");
    auto bridge = MakeBridge();
    ASSERT_TRUE(bridge->Init());
    ASSERT_TRUE(WaitUntil([&] { return bridge->IsInited(); }));
    // Writing "quit" into a pipe nobody reads must not raise SIGPIPE in the player.
    bridge->Quit();
    EXPECT_FALSE(bridge->IsInited());
}

TEST_F(TvBusBridgeTest, SecondInitKeepsTheFirstEngine) {
    // Each run appends its pid to pids.txt and reports ready only after 0.3 s, so the second Init
    // comes while the first engine is still starting.
    UseScriptEngine(
        "echo $$ >> pids.txt\n"
        "sleep 0.3\n"
        "echo '[Inited]'\n"
        "while read line; do [ \"$line\" = quit ] && exit 0; done\n");
    auto bridge = MakeBridge();
    ASSERT_TRUE(bridge->Init());
    EXPECT_TRUE(bridge->Init());
    ASSERT_TRUE(WaitUntil([&] { return bridge->IsInited(); }));
    bridge->Quit();
    const std::string pids = ReadFile(codecs() / "pids.txt");
    // A single line in pids.txt means only one engine ran.
    EXPECT_EQ(std::count(pids.begin(), pids.end(), '\n'), 1) << pids;
}

}  // namespace
}  // namespace norla
