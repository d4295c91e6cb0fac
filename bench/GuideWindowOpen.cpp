// The programme guide window opening over 2 000 channels with a 7-day guide each (half-hour
// programmes, a 7-day archive): from the request to the window shown and its grid painted, as
// the player opens it (the page's channels through the search filter, the grid, a fresh
// window), against the 300 ms budget. Prints a ROW line (see bench/run).
#include <QApplication>
#include <QTest>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "bench/BenchClock.h"
#include "player/channels/ChannelSearch.h"
#include "player/guide/GuideBoard.h"
#include "player/guide/GuideGrid.h"
#include "player/ui/dialogs/GuideWindow.h"

namespace {

constexpr int kChannels = 2000;
constexpr int64_t kDays = 7;
constexpr int64_t kSlot = 1800;
constexpr double kBudgetMs = 300;

struct GuideSet {
    std::vector<norla::ChannelEntry> channels;
    norla::GuideBoard board;
};

std::unique_ptr<GuideSet> MakeGuide(int64_t now) {
    auto set = std::make_unique<GuideSet>();
    auto archive = std::make_shared<norla::CatchupRule>();
    archive->mode = norla::CatchupMode::Shift;
    archive->days = static_cast<int>(kDays);
    norla::Guide guide;
    const int64_t first = now / kSlot * kSlot - kDays * 24 * 3600;
    for (int c = 0; c < kChannels; ++c) {
        const std::string id = std::to_string(c);
        set->channels.push_back({c + 1, "channel " + id, "http://127.0.0.1:9/" + id + ".m3u8", "",
                                 "ch" + id + ".tv", "", archive});
        norla::ProgrammeList list;
        for (int64_t start = first; start < now + 24 * 3600; start += kSlot)
            list.push_back({start, start + kSlot, "Programme " + id + "-" + std::to_string(start)});
        guide.lists.push_back(std::move(list));
        guide.listOf.push_back(c);
    }
    set->board.Take(set->channels, std::move(guide));
    return set;
}

double OpenOnce(const GuideSet& set, int64_t now) {
    const auto began = std::chrono::steady_clock::now();
    auto grid = std::make_shared<const norla::GuideGrid>(norla::ChannelsMatching(set.channels, {}),
                                                         set.board, now);
    norla::GuideWindow window({});
    window.Show(std::move(grid), "channel 1500", now);
    if (!QTest::qWaitForWindowExposed(&window, 10000))
        return -1;
    window.View()->viewport()->repaint();
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
    window.close();
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const auto now = static_cast<int64_t>(std::time(nullptr));
    const std::unique_ptr<GuideSet> set = MakeGuide(now);
    (void)OpenOnce(*set, now);  // the first window of a program loads its styles and fonts
    std::vector<double> times;
    for (int round = 0; round < rounds; ++round)
        times.push_back(OpenOnce(*set, now));
    bench::PrintRounds("guide window open", times);
    const double ms = bench::Median(times);
    std::printf("ROW\tguide window open, 2000 channels 7 days (ms)\t%.1f\t%.0f\t%.2f\t1\n", ms,
                kBudgetMs, ms / kBudgetMs);
    return ms < 0 ? 1 : 0;
}
