// The programme guide's reading: a 50 MB XMLTV file of 2 000 channels and 7 days, every channel
// on the page. Times the player's read of the file against the parser alone on the same bytes,
// and the memory the programmes it keeps hold. Prints ROW lines (see bench/run).
#include <expat.h>
#include <malloc.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <vector>

#include "bench/GuideFile.h"
#include "player/guide/GuideReader.h"

namespace {

constexpr int kChannels = 2000;
constexpr int kDays = 7;
// 50 MiB, that is 52 428 800 bytes, which GuideText pads toward.
constexpr size_t kBytes = size_t{50} << 20;
// The ROW lines print each figure against its budget and the figure divided by the budget.
constexpr double kReadBudgetMs = 3000;
constexpr double kKeptBudgetMb = 30;

double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// Sorts a copy and takes the element at size/2, the upper middle for an even count: of four values
// it takes index 2.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The parser with no handlers: the least any streaming read of these bytes costs.
double ParserAloneMs(const std::string& text) {
    const auto start = std::chrono::steady_clock::now();
    XML_Parser parser = XML_ParserCreate(nullptr);
    // The whole text goes in one call marked final. 50 MiB fits in the int length.
    XML_Parse(parser, text.data(), static_cast<int>(text.size()), XML_TRUE);
    XML_ParserFree(parser);
    return Since(start);
}

double HeapMb() {
    // mallinfo2's uordblks is the number of bytes in chunks currently allocated by malloc.
    return static_cast<double>(mallinfo2().uordblks) / (1024.0 * 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 3;
    const auto now = static_cast<int64_t>(std::time(nullptr));
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("norla-bench-guide-" + std::to_string(getpid()) + ".xml");
    std::vector<double> alone;
    {
        // Scoped so the text is freed before the player's reads. It then takes no memory during
        // them and plays no part in the heap difference.
        const std::string text = bench::GuideText(kChannels, kDays, kBytes, now);
        std::ofstream(file, std::ios::binary) << text;
        std::printf("guide_bytes %zu\n", text.size());
        for (int round = 0; round < rounds; ++round)
            alone.push_back(ParserAloneMs(text));
    }
    std::vector<norla::GuideChannel> channels;
    for (int c = 0; c < kChannels; ++c)
        channels.push_back({"ch" + std::to_string(c) + ".tv", "", "频道" + std::to_string(c)});

    std::vector<double> times;
    double keptMb = 0;
    size_t programmes = 0;
    for (int round = 0; round < rounds; ++round) {
        // The heap is trimmed before both readings so they are taken in the same state.
        malloc_trim(0);
        const double before = HeapMb();
        const auto start = std::chrono::steady_clock::now();
        norla::GuideRead read = norla::ReadGuideFile(file, channels, now);
        times.push_back(Since(start));
        malloc_trim(0);
        // `read` is still alive here, so the growth is what its guide keeps. Only the last round's
        // value is printed.
        keptMb = HeapMb() - before;
        programmes = 0;
        for (const norla::ProgrammeList& list : read.guide.lists)
            programmes += list.size();
        // A failed read is reported but its time still counts in the median.
        if (!read.complete)
            std::fprintf(stderr, "guide read failed: %s\n", read.fault.c_str());
    }
    std::filesystem::remove(file);
    const double readMs = Median(times);
    std::printf("guide_parser_alone_ms %.1f\nguide_programmes_kept %zu\n", Median(alone),
                programmes);
    std::printf("ROW\tguide read, 50 MB 2000 channels 7 days (ms)\t%.1f\t%.0f\t%.2f\t1\n", readMs,
                kReadBudgetMs, readMs / kReadBudgetMs);
    std::printf("ROW\tguide kept memory, 2000 channels (MB)\t%.1f\t%.0f\t%.2f\t1\n", keptMb,
                kKeptBudgetMb, keptMb / kKeptBudgetMb);
    return 0;
}
