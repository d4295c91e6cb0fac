#include "player/p2p/ChildProcess.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/p2p/P2pTestSupport.h"
#include "tests/support/TempDir.h"

namespace norla {
namespace {

// Runs the program to its end and returns what it wrote.
std::string Output(SpawnOptions options, bool* started = nullptr) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        return {};
    }
    UniqueFd readEnd(fds[0]);
    UniqueFd writeEnd(fds[1]);
    options.standardOutput = writeEnd.Get();
    ChildProcess child;
    const bool ok = child.Spawn(options);
    if (started != nullptr) {
        *started = ok;
    }
    writeEnd.Reset();
    std::string output;
    char buffer[4096];
    ssize_t count;
    while ((count = read(readEnd.Get(), buffer, sizeof buffer)) > 0) {
        output.append(buffer, static_cast<size_t>(count));
    }
    child.End(std::chrono::seconds(5));
    return output;
}

// Nothing the player holds open reaches the program, and it leads its own process group.
TEST(ChildProcessTest, ChildHasOnlyTheStandardDescriptorsAndItsOwnGroup) {
    // Opened without close-on-exec, as a careless library might.
    const UniqueFd leaked(open("/dev/null", O_RDONLY));
    ASSERT_TRUE(leaked.Valid());
    SpawnOptions options;
    // ls lists the shell's descriptors, not its own; then the shell's id and group.
    options.arguments = {"/bin/sh", "-c", "ls /proc/$$/fd; cut -d' ' -f1,5 /proc/$$/stat"};
    options.ownProcessGroup = true;
    const std::string output = Output(options);
    ASSERT_TRUE(output.starts_with("0\n1\n2\n")) << output;
    const std::string ids = output.substr(6);
    const size_t space = ids.find(' ');
    ASSERT_NE(space, std::string::npos) << output;
    ASSERT_EQ(ids.find('\n'), ids.size() - 1) << output;
    EXPECT_EQ(std::stol(ids.substr(0, space)), std::stol(ids.substr(space + 1))) << output;
}

// An engine sees the path, home and language it needs, not the session's other settings (a
// desktop's bus address, tokens in the environment).
TEST(ChildProcessTest, EngineGetsAMinimalEnvironment) {
    const char* const from[] = {"PATH=/usr/bin:/bin",
                                "HOME=/home/u",
                                "LANG=zh_CN.UTF-8",
                                "DBUS_SESSION_BUS_ADDRESS=unix:path=/run/user/1/bus",
                                "GITHUB_TOKEN=secret",
                                "NORLA_FORCETV_PORT=9906",
                                "PATHX=1",
                                "NOEQUALS",
                                nullptr};
    const std::vector<std::string> kept = EngineEnvironment(from);
    EXPECT_EQ(kept, (std::vector<std::string>{"PATH=/usr/bin:/bin", "HOME=/home/u",
                                              "LANG=zh_CN.UTF-8", "NORLA_FORCETV_PORT=9906"}));

    SpawnOptions options;
    options.arguments = {"/usr/bin/env"};
    options.environment = kept;
    EXPECT_EQ(Output(options),
              "PATH=/usr/bin:/bin\nHOME=/home/u\nLANG=zh_CN.UTF-8\nNORLA_FORCETV_PORT=9906\n");
}

TEST(ChildProcessTest, RunsTheImageItIsGivenNotTheNamedFile) {
    struct Case {
        const char* what;
        std::string program;
        const char* output;  // empty: the start fails
    } cases[] = {
        {"script", "#!/bin/sh\necho image ran \"$1\"\n", "image ran word\n"},
        {"compiled program", test::ReadFile("/bin/echo"), "word\n"},
        {"not a program", "plain bytes", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const UniqueFd image = MakeProgramImage(c.program, "test");
        ASSERT_TRUE(image.Valid());
        SpawnOptions options;
        options.arguments = {"/nonexistent/engine", "word"};
        options.image = image.Get();
        bool started = false;
        EXPECT_EQ(Output(options, &started), c.output);
        EXPECT_EQ(started, *c.output != '\0');
        // Sealed: the bytes run cannot be changed any more.
        EXPECT_LT(write(image.Get(), "x", 1), 0);
    }
}

// The parent-death signal belongs to the thread that forked: a child started by a worker that
// has ended must still run.
TEST(ChildProcessTest, ChildOutlivesTheThreadThatStartedIt) {
    ChildProcess child;
    std::thread([&child] {
        SpawnOptions options;
        options.arguments = {"/bin/sleep", "30"};
        ASSERT_TRUE(child.Spawn(options));
    }).join();
    // A child killed with its thread would be gone well within this time.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(child.IsRunning());
    child.End(std::chrono::milliseconds(0));
    EXPECT_FALSE(child.Started());
}

}  // namespace
}  // namespace norla
