// Plays the two peer-to-peer address kinds through the real player against the demo service,
// which stands in for the update host: the engines are fetched, checked, installed and started
// by the player itself, and must be gone once it has closed.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QProcess>
#include <QTest>
#include <cstdlib>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"
#include "tests/support/program/PlayerProgram.h"

using namespace Qt::StringLiterals;

namespace norla {
namespace {

namespace fs = std::filesystem;
using test::Desktop;
using test::ReadFile;
using test::RunTool;

struct ProcessInfo {
    qint64 pid = 0;
    qint64 parent = 0;
    char state = '?';
};

// What /proc says of a process; pid 0 when it is gone.
ProcessInfo ReadProcess(qint64 pid) {
    ProcessInfo info;
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    // "pid (name) S ppid ...": the name may hold spaces and brackets.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 4 > stat.size())
        return info;
    info.pid = pid;
    info.state = stat[close + 2];
    info.parent = std::atoll(stat.c_str() + close + 4);
    return info;
}

// Every live process started as the given program file. The player runs engines from a
// checked copy in memory, so their executable link names no file: their first argument does.
std::vector<qint64> ProcessesRunning(const fs::path& program) {
    std::vector<qint64> found;
    std::error_code error;
    const fs::path wanted = fs::weakly_canonical(program, error);
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string cmdline = ReadFile(entry.path() / "cmdline");
        const fs::path first = cmdline.substr(0, cmdline.find('\0'));
        std::error_code pathError;
        if (!first.empty() && fs::weakly_canonical(first, pathError) == wanted &&
            ReadProcess(std::stoll(name)).state != 'Z')
            found.push_back(std::stoll(name));
    }
    return found;
}

// True when something listens on the loopback port.
bool PortTaken(int port) {
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const bool taken = ::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(probe);
    return taken;
}

// Ends what is left of an engine the player started, so a failed run does not leave it holding
// its port for the next one.
struct EngineSweeper {
    fs::path program;
    ~EngineSweeper() {
        for (const qint64 pid : ProcessesRunning(program))
            ::kill(static_cast<pid_t>(pid), SIGKILL);
    }
};

struct EngineCase {
    std::string name;        // the program under codecs/
    std::string address;     // what is played
    std::string streamPath;  // how the engine's local stream address ends
};

class P2pProgramTest : public testing::Test {
  protected:
    // Plays the case's address in a fresh player run and closes the player again.
    void PlayAndClose(const EngineCase& engine);

    Desktop desktop;
    test::DemoProfile demo;
};

// Waits until the log holds `text` after `from`; its position, or npos.
size_t WaitInLog(test::PlayerProgram& player, const std::string& text, size_t from, int timeoutMs) {
    size_t at = std::string::npos;
    (void)QTest::qWaitFor(
        [&] {
            at = player.Log().find(text, from);
            return at != std::string::npos;
        },
        timeoutMs);
    return at;
}

void P2pProgramTest::PlayAndClose(const EngineCase& engine) {
    SCOPED_TRACE(engine.address);
    test::PlayerProgram player;
    demo.ApplyTo(player);
    const fs::path program = demo.Home() / "codecs" / engine.name;
    ASSERT_FALSE(fs::exists(program));
    const EngineSweeper sweeper{program};
    ASSERT_TRUE(player.Start(QString::fromStdString(engine.address)));

    // The engine comes from the update host, then plays the channel from its local stream.
    ASSERT_NE(WaitInLog(player, "http: GET " + demo.Base() + "/codecs/" + engine.name, 0, 60000),
              std::string::npos)
        << player.Log();
    const std::string opening = "engine: OpenA http://127.0.0.1:";
    const size_t opened = WaitInLog(player, opening, 0, 30000);
    ASSERT_NE(opened, std::string::npos) << player.Log();
    const std::string log = player.Log();
    const size_t lineEnd = log.find('\n', opened);
    const std::string stream = log.substr(opened, lineEnd - opened).substr(14);
    EXPECT_TRUE(stream.ends_with(engine.streamPath)) << stream;
    ASSERT_NE(WaitInLog(player, "state: 5", opened, 30000), std::string::npos) << player.Log();
    EXPECT_TRUE(fs::exists(program));

    // One engine, a running child of the player.
    const std::vector<qint64> engines = ProcessesRunning(program);
    ASSERT_EQ(engines.size(), 1u) << player.Log();
    const ProcessInfo running = ReadProcess(engines.front());
    EXPECT_EQ(running.parent, player.Process().processId());
    EXPECT_NE(running.state, 'Z');

    // The picture widget reports how bright the frames it drew were: a picture, not black.
    player.Screenshot("p2p-" + engine.name + "-screen.png");
    const size_t frames = WaitInLog(player, "video: frames", opened, 30000);
    ASSERT_NE(frames, std::string::npos) << player.Log();
    const std::string report = player.Log().substr(frames, 120);
    const size_t brightest = report.find("brightest ");
    ASSERT_NE(brightest, std::string::npos) << report;
    EXPECT_GT(std::atoi(report.c_str() + brightest + 10), 20) << report;

    ASSERT_TRUE(player.Close(45000)) << player.Log();
    EXPECT_EQ(player.Process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(player.Process().exitCode(), 0);
    // The player ended and reaped its engine: the process is gone, not even a zombie is left.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ReadProcess(running.pid).pid == 0; }, 5000))
        << "engine " << running.pid << " state " << ReadProcess(running.pid).state;
    EXPECT_TRUE(ProcessesRunning(program).empty());
}

struct SlowEngineCase {
    std::string name;            // the program under codecs/
    std::string slowness;        // the reference engine's environment value for a slow prepare
    std::string address;         // what is played first
    std::string streamPath;      // how the engine's local stream address ends
    std::string nextAddress;     // a channel of the same engine switched to
    std::string nextStreamPath;  // and its local stream
};

// Plays an address the way a user pastes one (Ctrl+V); true once the player took it.
bool Paste(test::PlayerProgram& player, const std::string& address) {
    return player.Paste(QByteArray::fromStdString(address), "play: " + address + "\n");
}

// The engine opened after `from`: the position of its "OpenA" line of a local stream ending in
// `streamPath`, followed by playing; npos when that does not come.
size_t WaitForPlaying(test::PlayerProgram& player, const std::string& streamPath, size_t from) {
    const std::string opening = "engine: OpenA http://127.0.0.1:";
    size_t opened = std::string::npos;
    (void)QTest::qWaitFor(
        [&] {
            const std::string log = player.Log();
            for (size_t at = log.find(opening, from); at != std::string::npos;
                 at = log.find(opening, at + 1)) {
                const size_t lineEnd = log.find('\n', at);
                if (lineEnd != std::string::npos &&
                    log.compare(lineEnd - streamPath.size(), streamPath.size(), streamPath) == 0) {
                    opened = at;
                    return true;
                }
            }
            return false;
        },
        60000);
    if (opened == std::string::npos)
        return opened;
    return WaitInLog(player, "state: 5", opened, 30000) == std::string::npos ? std::string::npos
                                                                             : opened;
}

const SlowEngineCase kSlowEngines[] = {
    {"tvbus", "NORLA_TVBUS_PREPARE_MS", "tvbus://demoslow", "/demoslow.ts", "sop://demonext",
     "/demonext.ts"},
    {"forceshell", "NORLA_FORCETV_PREPARE_MS", "p2p://127.0.0.1:9000/demo/slow.ts", ":9906/slow.ts",
     "p2p://127.0.0.1:9000/demo/next.ts", ":9906/next.ts"},
};

// An engine slow to prepare still plays; killed while it plays, the one automatic retry asks a
// fresh engine for the channel again and plays on; and a player that is itself killed takes
// its engine with it.
TEST_F(P2pProgramTest, SlowEngineKilledWhilePlayingAndPlayerKilled) {
    ASSERT_TRUE(demo.Ready()) << demo.Output();
    ASSERT_FALSE(PortTaken(9906)) << "port 9906 is in use";
    for (const SlowEngineCase& engine : kSlowEngines) {
        SCOPED_TRACE(engine.address);
        test::PlayerProgram player;
        demo.ApplyTo(player);
        player.SetEnvironment(QString::fromStdString(engine.slowness), u"1500"_s);
        const fs::path program = demo.Home() / "codecs" / engine.name;
        const EngineSweeper sweeper{program};
        ASSERT_TRUE(player.Start(QString::fromStdString(engine.address)));
        ASSERT_NE(WaitForPlaying(player, engine.streamPath, 0), std::string::npos) << player.Log();
        const std::vector<qint64> before = ProcessesRunning(program);
        ASSERT_EQ(before.size(), 1u) << player.Log();

        ::kill(static_cast<pid_t>(before.front()), SIGKILL);
        const size_t killedAt = player.Log().size();
        ASSERT_NE(WaitForPlaying(player, engine.streamPath, killedAt), std::string::npos)
            << player.Log();
        EXPECT_NE(player.Log().find("status: 正在重试当前播放源", killedAt), std::string::npos);
        const std::vector<qint64> after = ProcessesRunning(program);
        ASSERT_EQ(after.size(), 1u) << player.Log();
        EXPECT_NE(after.front(), before.front());
        EXPECT_EQ(ReadProcess(after.front()).parent, player.Process().processId());

        // No way out leaves the engine behind, not even the player's own violent end; and the
        // settings the next start reads are as they were.
        const fs::path settings = demo.Config() / "Norla/settings.reg";
        const std::string stored = ReadFile(settings);
        player.Process().kill();
        ASSERT_TRUE(player.Process().waitForFinished(10000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return ProcessesRunning(program).empty(); }, 5000))
            << "engine " << after.front() << " outlived the player";
        EXPECT_TRUE(!stored.empty() && ReadFile(settings) == stored);
        for (const auto& entry : fs::directory_iterator(settings.parent_path()))
            EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos);
        if (HasFatalFailure())
            return;
    }
}

// From one channel of an engine to another while the engine takes seconds to prepare: the old
// stream ends meanwhile, and the new channel still plays, on the same engine, with no retry.
TEST_F(P2pProgramTest, SwitchBetweenChannelsOfASlowEngine) {
    ASSERT_TRUE(demo.Ready()) << demo.Output();
    ASSERT_FALSE(PortTaken(9906)) << "port 9906 is in use";
    for (const SlowEngineCase& engine : kSlowEngines) {
        SCOPED_TRACE(engine.address);
        test::PlayerProgram player;
        demo.ApplyTo(player);
        player.SetEnvironment(QString::fromStdString(engine.slowness), u"4000"_s);
        const fs::path program = demo.Home() / "codecs" / engine.name;
        const EngineSweeper sweeper{program};
        ASSERT_TRUE(player.Start(QString::fromStdString(engine.address)));
        ASSERT_NE(WaitForPlaying(player, engine.streamPath, 0), std::string::npos) << player.Log();
        const std::vector<qint64> before = ProcessesRunning(program);

        const size_t switchedAt = player.Log().size();
        ASSERT_TRUE(Paste(player, engine.nextAddress)) << player.Log();
        ASSERT_NE(WaitForPlaying(player, engine.nextStreamPath, switchedAt), std::string::npos)
            << player.Log();
        // Played once, with no retry and no other channel opened on the way.
        const std::string log = player.Log().substr(switchedAt);
        EXPECT_EQ(log.find("status: 正在重试当前播放源"), std::string::npos) << log;
        EXPECT_EQ(log.find("engine: OpenA"), log.rfind("engine: OpenA")) << log;
        EXPECT_EQ(ProcessesRunning(program), before);
        ASSERT_TRUE(player.Close(45000)) << player.Log();
        if (HasFatalFailure())
            return;
    }
}

// Both cases in one test: the ForceTV engine's port is fixed, and each run leaves its engine's
// process to be checked after the player has closed.
TEST_F(P2pProgramTest, PlaysEnginesFetchedFromTheUpdateHostAndEndsThemOnClose) {
    ASSERT_TRUE(demo.Ready()) << demo.Output();
    // A ForceTV engine already answering would be used instead of the one to be fetched.
    ASSERT_FALSE(PortTaken(9906)) << "port 9906 is in use";
    const EngineCase cases[] = {
        {"tvbus", "tvbus://demotvbus", "/demotvbus.ts"},
        {"forceshell", "p2p://127.0.0.1:9000/demo/forcedemo.ts", ":9906/forcedemo.ts"},
    };
    for (const EngineCase& engine : cases) {
        PlayAndClose(engine);
        if (HasFatalFailure())
            return;
    }
}

}  // namespace
}  // namespace norla
