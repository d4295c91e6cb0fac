#pragma once
// When the player reported its first frame. The player's log line "state: 5" is written as its
// engine takes mpv's playback restart, before the window reacts to it (status texts, the seek
// bar, the media's extras); the floors stop their clocks at the same event of mpv's. The log
// goes to the error output ("NORLA_LOG=-"), which this sends through a pipe read on a thread of
// its own: each line is timed as it comes and passed on to the error output as it was.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace bench {

class PlayingReports {
  public:
    using Clock = std::chrono::steady_clock;

    // Before the player is made: its log then goes here.
    bool Start() {
        int ends[2];
        if (pipe(ends) != 0)
            return false;
        std::fflush(stderr);
        const int original = dup(STDERR_FILENO);
        if (original < 0 || dup2(ends[1], STDERR_FILENO) < 0)
            return false;
        close(ends[1]);
        setenv("NORLA_LOG", "-", 1);
        // Left running: it ends with the program.
        std::thread([this, from = ends[0], to = original] { Read(from, to); }).detach();
        return true;
    }

    // Reports read so far, and the time of the last.
    uint64_t Count() const { return count_.load(); }
    Clock::time_point Last() const { return Clock::time_point(Clock::duration(last_.load())); }

  private:
    static constexpr const char* kPlayingLine = "state: 5";

    void Read(int from, int to) {
        std::string line;
        char buffer[4096];
        for (;;) {
            const ssize_t got = read(from, buffer, sizeof buffer);
            if (got <= 0)
                return;
            const auto now = Clock::now();
            for (ssize_t i = 0; i < got; ++i) {
                line += buffer[i];
                if (buffer[i] != '\n')
                    continue;
                if (line == std::string(kPlayingLine) + "\n") {
                    last_.store(now.time_since_epoch().count());
                    count_.fetch_add(1);
                }
                if (write(to, line.data(), line.size()) < 0)
                    return;
                line.clear();
            }
        }
    }

    std::atomic<uint64_t> count_{0};
    std::atomic<Clock::rep> last_{0};
};

}  // namespace bench
