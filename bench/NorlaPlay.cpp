// The player's play request: the application object as the program builds it, asked to play
// stream A and then to switch to stream B; prints the median milliseconds from the request to
// the player's report of the engine's Playing state (its first shown frame; see
// PlayingReports.h) for both. Then the failover: a channel whose first source is refused and
// whose second is B, from the click to B's first frame.
// Given a number of zaps, it then switches between A and B that many times and prints the PSS of
// the player and its browser processes before (after a few switches to warm up) and after.
#include <QApplication>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "bench/BenchClock.h"
#include "bench/BenchMemory.h"
#include "bench/PlayingReports.h"
#include "player/platform/qt/QtChannelBrowser.h"
#include "player/ui/app/Application.h"

namespace {

bench::PlayingReports reports;

// From `request` to the player's first-frame report after it, once the player plays `url`.
double TimeUntilPlaying(const std::function<void()>& request, norla::Application& player,
                        const std::string& url) {
    const uint64_t seen = reports.Count();
    const auto start = bench::PlayingReports::Clock::now();
    request();
    if (bench::WaitFor([&] { return player.PlayingAddress() == url; }) < 0 ||
        bench::WaitFor([&] { return reports.Count() > seen; }, 1000) < 0)
        return -1;
    return std::chrono::duration<double, std::milli>(reports.Last() - start).count();
}

double Play(norla::Application& player, const char* url) {
    return TimeUntilPlaying([&] { player.PlaySource(url); }, player, url);
}

// From the click on a channel (its whole address text) to the first frame of `backup`.
double Failover(norla::Application& player, const std::string& channel, const char* backup) {
    return TimeUntilPlaying([&] { player.PlayAddress(channel, ""); }, player, backup);
}

constexpr int kWarmUpZaps = 20;

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: bench_norla_play URL_A URL_B ROUNDS [ZAPS]\n");
        return 2;
    }
    if (!reports.Start())
        return 1;
    norla::QtChannelBrowser::RegisterScheme();
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    norla::Application player;
    if (!player.Start())
        return 1;
    bench::WaitFor([] { return false; }, 3000);  // start-up tasks

    const int rounds = std::atoi(argv[3]);
    std::vector<double> plays;
    std::vector<double> zaps;
    std::vector<double> failovers;
    // A loopback port nobody listens on.
    const std::string channel = std::string("http://127.0.0.1:9/dead.m3u8#") + argv[2];
    for (int round = -bench::kWarmUpRounds; round < rounds; ++round) {
        player.Stop();
        bench::WaitFor([] { return false; }, 200);
        const double play = Play(player, argv[1]);
        const double zap = Play(player, argv[2]);
        Play(player, argv[1]);
        const double failover = Failover(player, channel, argv[2]);
        bench::PrintWarmUp(round, play, zap);
        if (round >= 0) {
            plays.push_back(play);
            zaps.push_back(zap);
            failovers.push_back(failover);
        }
    }
    std::printf("play %.1f zap %.1f failover %.1f\n", bench::Median(plays), bench::Median(zaps),
                bench::Median(failovers));
    bench::PrintRounds("play", plays);
    bench::PrintRounds("zap", zaps);
    std::fflush(stdout);
    const int zapLoop = argc > 4 ? std::atoi(argv[4]) : 0;
    if (zapLoop <= 0)
        return 0;
    // The figures once everything has settled: the engine's caches, the browser's timers.
    const auto settled = [] {
        bench::WaitFor([] { return false; }, 2000);
        return bench::TreePssMb();
    };
    // The first switches fill the engine's and the allocator's pools; a leak grows after that.
    for (int zap = 0; zap < kWarmUpZaps; ++zap)
        Play(player, argv[zap % 2 == 0 ? 2 : 1]);
    const double before = settled();
    for (int zap = 0; zap < zapLoop; ++zap) {
        if (Play(player, argv[zap % 2 == 0 ? 2 : 1]) < 0)
            return 1;
    }
    std::printf("pss_before %.1f pss_after %.1f\n", before, settled());
    std::fflush(stdout);
    return 0;
}
