#pragma once
// Programs started directly (never through a shell), owned file descriptors, and the handle
// that ends and reaps a child so that no zombie or stray process outlives its owner.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace norla {

class UniqueFd {
  public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { Reset(); }
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    int Release();
    void Reset(int fd = -1);

  private:
    int fd_ = -1;
};

// The whole file read through a close-on-exec descriptor, or nothing when it is missing,
// unreadable or larger than `cap` bytes.
std::optional<std::string> ReadFileCapped(const std::filesystem::path& file, size_t cap);

// A sealed, read-only memory file holding a program's bytes: what is run from it can no longer
// be changed by anyone. Invalid when it could not be made.
UniqueFd MakeProgramImage(std::string_view bytes, const char* name);

struct SpawnOptions {
    std::vector<std::string> arguments;      // arguments[0] is the program's path
    std::filesystem::path workingDirectory;  // empty: the player's own
    int standardInput = -1;                  // -1: inherited
    int standardOutput = -1;                 // also standard error; -1: inherited
    bool ownProcessGroup = false;            // ending the child then ends what it started too
    int image = -1;  // a program image to run instead of the file arguments[0] names
    // "NAME=value" texts; none: the player's own environment.
    std::optional<std::vector<std::string>> environment;
};

// What an engine's environment keeps of `from` (an environ-style list): the path, home,
// language and time settings it needs to run, and the player's own NORLA_ settings (the test
// stand-ins read theirs there). Nothing else of the desktop's session reaches it.
std::vector<std::string> EngineEnvironment(const char* const* from);
// The same of the player's own environment.
std::vector<std::string> EngineEnvironment();

// A started child. It inherits only standard input, output and error, is killed when the
// player ends (whatever way it ends), and ending it waits a grace period, then kills it, and
// always reaps it. Not thread-safe: one owner drives it.
class ChildProcess {
  public:
    ChildProcess() = default;
    ~ChildProcess() { End(std::chrono::milliseconds(0)); }
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // False when the program could not be started (including a failed exec).
    bool Spawn(const SpawnOptions& options);
    bool Started() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }
    // True while the child has not ended. An ended child stays unreaped until End, so its
    // process id cannot be reused meanwhile.
    bool IsRunning() const;
    // Waits up to `grace` for the child to end by itself, then kills it (and its group when it
    // has its own), and reaps it. Does nothing when no child was started.
    void End(std::chrono::milliseconds grace);

  private:
    pid_t pid_ = -1;
    bool ownGroup_ = false;
};

}  // namespace norla
