// A guide's download and read, for its peak memory: a large packed guide and a gzip bomb are
// served from a loopback server in a child process, and this process fetches each into a kept
// copy and reads it for the page's channels, as the player does. The peak resident size of
// this process from just before the fetch (VmHWM after a reset through /proc/self/clear_refs)
// is the figure; the budget is 64 MiB whatever the guide's size. Prints ROW lines (bench/run).
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchMemory.h"
#include "bench/GuideFile.h"
#include "player/guide/GuideReader.h"
#include "player/guide/GuideSources.h"
#include "tests/support/Compress.h"

namespace {

constexpr int kChannels = 2000;
constexpr int kDays = 7;
constexpr size_t kGuideBytes = size_t{200} << 20;  // unpacked
constexpr size_t kBombBytes = size_t{1} << 30;     // unpacked; cut at the text cap when read
constexpr double kBudgetMb = 64;

double StatusMb(const std::string& key) {
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word) {
        if (word == key + ":") {
            double kb = 0;
            status >> kb;
            return kb / 1024;
        }
    }
    return 0;
}

// The server: makes both bodies, tells the parent its port through `ready`, serves until killed.
[[noreturn]] void Serve(int ready, int64_t now) {
    const std::string guide =
        norla::test::Compress(bench::GuideText(kChannels, kDays, kGuideBytes, now));
    const std::string programme = "<programme start=\"" + bench::GuideTimeText(now) + "\" stop=\"" +
                                  bench::GuideTimeText(now + 60) +
                                  "\" channel=\"elsewhere\"><title>x</title></programme>\n";
    const std::string bomb = norla::test::CompressRepeated(
        "<?xml version=\"1.0\"?>\n<tv>\n", programme, kBombBytes / programme.size(), "</tv>\n");
    std::printf("guide_packed_bytes %zu\nbomb_packed_bytes %zu\n", guide.size(), bomb.size());
    std::fflush(stdout);
    httplib::Server server;
    server.Get("/guide.xml.gz", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content(guide, "application/gzip");
    });
    server.Get("/bomb.xml.gz", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content(bomb, "application/gzip");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    if (write(ready, &port, sizeof port) != sizeof port)
        std::_Exit(1);
    server.listen_after_bind();
    std::_Exit(0);
}

struct Fetched {
    double peakMb = 0;
    double copyMb = 0;
    size_t programmes = 0;
    std::string outcome;
};

Fetched FetchAndRead(const std::string& address, const std::filesystem::path& run,
                     const std::vector<norla::GuideChannel>& channels, int64_t now) {
    std::ofstream("/proc/self/clear_refs") << "5";
    Fetched out;
    const norla::GuideFetch fetched = norla::FetchGuideCopy(address, run, {});
    const norla::Guide guide = norla::LoadGuides({address}, run, channels, now);
    out.peakMb = StatusMb("VmHWM");
    std::error_code error;
    out.copyMb =
        static_cast<double>(std::filesystem::file_size(norla::GuideCopyPath(run, address), error)) /
        (1024.0 * 1024.0);
    for (const norla::ProgrammeList& list : guide.lists)
        out.programmes += list.size();
    out.outcome = fetched == norla::GuideFetch::Replaced ? "replaced" : "not kept";
    return out;
}

}  // namespace

int main() {
    const auto now = static_cast<int64_t>(std::time(nullptr));
    int pipe[2];
    if (::pipe(pipe) != 0)
        return 1;
    const pid_t server = fork();
    if (server == 0) {
        close(pipe[0]);
        Serve(pipe[1], now);
    }
    close(pipe[1]);
    int port = 0;
    if (read(pipe[0], &port, sizeof port) != sizeof port) {
        std::fprintf(stderr, "the server did not start\n");
        return 1;
    }
    const std::filesystem::path run =
        std::filesystem::temp_directory_path() / ("norla-bench-fetch-" + std::to_string(getpid()));
    std::vector<norla::GuideChannel> channels;
    for (int c = 0; c < kChannels; ++c)
        channels.push_back({"ch" + std::to_string(c) + ".tv", "", "频道" + std::to_string(c)});
    const std::string base = "http://127.0.0.1:" + std::to_string(port);
    std::printf("rss_before_mb %.1f\n", StatusMb("VmRSS"));
    const Fetched guide = FetchAndRead(base + "/guide.xml.gz", run, channels, now);
    const Fetched bomb = FetchAndRead(base + "/bomb.xml.gz", run, channels, now);
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    std::filesystem::remove_all(run);
    std::printf("guide_fetch %s, copy %.1f MB, %zu programmes kept, peak %.1f MB\n",
                guide.outcome.c_str(), guide.copyMb, guide.programmes, guide.peakMb);
    std::printf("bomb_fetch %s, copy %.1f MB, peak %.1f MB, pss now %.1f MB\n",
                bomb.outcome.c_str(), bomb.copyMb, bomb.peakMb, bench::TreePssMb());
    std::printf(
        "ROW\tguide fetch and read, 200 MB guide, gzip: peak RSS (MB; floor: budget)\t"
        "%.1f\t%.0f\t%.2f\t1\n",
        guide.peakMb, kBudgetMb, guide.peakMb / kBudgetMb);
    std::printf(
        "ROW\tguide fetch and read, gzip bomb of 1 GB: peak RSS (MB; floor: budget)\t"
        "%.1f\t%.0f\t%.2f\t1\n",
        bomb.peakMb, kBudgetMb, bomb.peakMb / kBudgetMb);
    return 0;
}
