// Writes a channel list of CATEGORIES x PER_CATEGORY channels as FOLDER/tv.txt and the page the
// player builds from it as FOLDER/page.html (UTF-8), for the floors that show the same page.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "bench/ChannelList.h"
#include "bench/SilentDialogs.h"
#include "player/channels/ChannelPage.h"
#include "player/core/PlayerSettings.h"
#include "player/core/Text.h"

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: bench_page_file FOLDER CATEGORIES PER_CATEGORY\n");
        return 2;
    }
    const std::string folder = argv[1];
    std::ofstream(folder + "/tv.txt", std::ios::binary)
        << bench::ChannelListText(std::atoi(argv[2]), std::atoi(argv[3]));
    norla::PlayerSettings settings;
    bench::SilentDialogs dialogs;
    norla::ChannelPages pages(settings, {folder, "http://127.0.0.1:9"}, dialogs);
    std::ofstream page(folder + "/page.html", std::ios::binary);
    page << norla::ToUtf8(pages.BuildChannelPage());
    return page ? 0 : 1;
}
