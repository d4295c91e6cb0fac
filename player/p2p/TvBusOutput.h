#pragma once
// Reading the TVBus engine's output: whole lines out of arbitrary reads, and the two status
// markers in a line.
#include <string>
#include <string_view>
#include <vector>

namespace norla {

// Collects output and hands out complete lines, without their line end ("\n" or "\r\n").
// A line longer than kLongestLine is dropped whole, so an engine that never ends its line
// cannot make the player hold its output.
class LineSplitter {
  public:
    static constexpr size_t kLongestLine = 64 * 1024;

    std::vector<std::string> Feed(std::string_view bytes);
    // The unfinished last line, handed out once the output has ended.
    std::string TakeRest();

  private:
    std::string pending_;
    bool overlong_ = false;  // dropping the rest of a line past the cap
};

struct TvBusMarker {
    enum class Kind { None, Inited, Prepared };
    Kind kind = Kind::None;
    std::string address;  // for Prepared: the local stream address (may be empty)
};

TvBusMarker ParseTvBusLine(std::string_view line);

}  // namespace norla
