// The local page of a 10 000-channel list in 100 categories: parsing the list, the page from
// the list text, and the whole build as the player does it (reading tv.txt, decoding, parsing,
// filling the page).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "bench/ChannelList.h"
#include "bench/PlaylistText.h"
#include "bench/SilentDialogs.h"
#include "player/channels/ChannelPage.h"
#include "player/channels/CustomList.h"
#include "player/core/PlayerSettings.h"
#include "player/core/Text.h"

namespace {

constexpr int kCategories = 100;
constexpr int kPerCategory = 100;

using bench::SilentDialogs;

void ParseList(benchmark::State& state) {
    const std::string text = norla::Gbk(bench::ChannelListText(kCategories, kPerCategory));
    for (auto _ : state)
        benchmark::DoNotOptimize(norla::ParseCustomList(text));
}
BENCHMARK(ParseList)->Unit(benchmark::kMillisecond);

// Text to page: ParseCustomList and the page around its links.
void BuildPageText(benchmark::State& state) {
    const std::string text = norla::Gbk(bench::ChannelListText(kCategories, kPerCategory));
    int32_t counter = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(norla::BuildChannelPageText(text, false, counter));
}
BENCHMARK(BuildPageText)->Unit(benchmark::kMillisecond);

// The whole build: tv.txt read and decoded from UTF-8, parsed, the page filled.
void BuildPage(benchmark::State& state) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("norla-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "tv.txt", std::ios::binary)
        << bench::ChannelListText(kCategories, kPerCategory);
    norla::PlayerSettings settings;
    SilentDialogs dialogs;
    norla::ChannelPages pages(settings, {folder, "http://127.0.0.1:9"}, dialogs);
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string& page = pages.BuildChannelPage();
        bytes = page.size();
        benchmark::DoNotOptimize(page.data());
    }
    state.counters["page_bytes"] = static_cast<double>(bytes);
    std::filesystem::remove_all(folder);
}
BENCHMARK(BuildPage)->Unit(benchmark::kMillisecond);

// The whole build for a generated playlist of N channels named in tv.txt: how it grows.
void BuildScale(benchmark::State& state) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("norla-bench-scale-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "list.m3u", std::ios::binary)
        << bench::ScalePlaylist(static_cast<int>(state.range(0)));
    std::ofstream(folder / "tv.txt", std::ios::binary)
        << "列表,m3u:" + (folder / "list.m3u").string() + "\n";
    norla::PlayerSettings settings;
    SilentDialogs dialogs;
    norla::ChannelPages pages(settings, {folder, "http://127.0.0.1:9"}, dialogs);
    for (auto _ : state)
        benchmark::DoNotOptimize(pages.BuildChannelPage().data());
    state.counters["channels"] = static_cast<double>(pages.ShownChannels().size());
    std::filesystem::remove_all(folder);
}
BENCHMARK(BuildScale)->Arg(10000)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
