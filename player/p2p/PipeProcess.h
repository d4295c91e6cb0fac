#pragma once
// A child program whose standard input is written by the player and whose standard output and
// standard error are read by it.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "player/p2p/ChildProcess.h"

namespace norla {

// Read and CancelRead may run on one thread while the others run on another; every other call
// needs one owner at a time.
class PipeProcess {
  public:
    PipeProcess() = default;
    ~PipeProcess() { Close(); }
    PipeProcess(const PipeProcess&) = delete;
    PipeProcess& operator=(const PipeProcess&) = delete;

    // Starts arguments[0] (or the program `image`, when given) with the given arguments in its
    // own process group. False when the pipes or the child could not be made.
    bool Start(const std::vector<std::string>& arguments,
               const std::filesystem::path& workingDirectory, int image = -1);
    bool IsRunning() const { return child_.IsRunning(); }

    // Blocks until output arrives and returns it; nothing once the output has ended or
    // CancelRead was called.
    std::optional<std::string> Read();
    // Makes the current and every later Read return nothing.
    void CancelRead();

    // Writes the text as one line: a text without a final line feed is trimmed of spaces and
    // gets one. True when at least one byte was written.
    bool WriteLine(std::string_view text);
    // The child then sees the end of its input.
    void CloseInput() { input_.Reset(); }
    // Closes the input, gives the child `grace` to end by itself, then kills and reaps it.
    void End(std::chrono::milliseconds grace);
    // End without grace, then releases the pipes. No Read may be running.
    void Close();

  private:
    ChildProcess child_;
    UniqueFd input_;
    UniqueFd output_;
    UniqueFd wake_;
};

}  // namespace norla
