// A playlist of 50 000 entries as IPTV providers hand them out (UTF-8, Chinese names, 40 groups,
// logos, user-agent options on some, one name in five listed twice): the list read, the local
// page built from a tv.txt line naming it, and the memory the parsed list takes.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "bench/PlaylistText.h"
#include "bench/SilentDialogs.h"
#include "player/channels/ChannelPage.h"
#include "player/channels/CustomList.h"
#include "player/channels/Playlist.h"
#include "player/core/PlayerSettings.h"

namespace {

constexpr int kEntries = 50000;
constexpr int kGroups = 40;

const std::string& Text() {
    static const std::string text = bench::ProviderPlaylist(kEntries, kGroups);
    return text;
}

using bench::SilentDialogs;

void ReadList(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(norla::ReadPlaylist(Text()));
    state.counters["playlist_bytes"] = static_cast<double>(Text().size());
}
BENCHMARK(ReadList)->Unit(benchmark::kMillisecond);

// Of the read: the text decoded from UTF-8 to the player's code page.
void Decode(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(norla::DecodeListText(Text()));
}
BENCHMARK(Decode)->Unit(benchmark::kMillisecond);

// The player's whole build: tv.txt read, its playlist line's file read and decoded, the list
// expanded into categories with same-named channels merged, the page filled.
void BuildPage(benchmark::State& state) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("norla-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "big.m3u", std::ios::binary) << Text();
    std::ofstream(folder / "tv.txt", std::ios::binary)
        << "大列表,m3u:" + (folder / "big.m3u").string() + "\n";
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
    state.counters["channels"] = static_cast<double>(pages.ShownChannels().size());
    std::filesystem::remove_all(folder);
}
BENCHMARK(BuildPage)->Unit(benchmark::kMillisecond);

// Heap bytes in use by the parsed list against the playlist's size (target: under 3).
void ParsedListMemory(benchmark::State& state) {
    double ratio = 0;
    for (auto _ : state) {
        // Large blocks are mapped apart from the heap: both count.
        const size_t before = mallinfo2().uordblks + mallinfo2().hblkhd;
        norla::PlaylistRead read = norla::ReadPlaylist(Text());
        const size_t after = mallinfo2().uordblks + mallinfo2().hblkhd;
        ratio = static_cast<double>(after - before) / static_cast<double>(Text().size());
        benchmark::DoNotOptimize(read.list.entries.data());
    }
    state.counters["heap_per_playlist_byte"] = ratio;
}
BENCHMARK(ParsedListMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
