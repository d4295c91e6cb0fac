// M3U playlists: any file reads into entries whose texts hold no quote and no control character
// (they end up inside the page's links, and a link holding one is dropped), with groups that exist.
#include <string>

#include "player/channels/Playlist.h"
#include "tests/fuzz/FuzzSupport.h"

using norla::fuzz::Check;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    norla::fuzz::DefaultMaxLen(argc, argv, 1024);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const char* folder : {"", "/srv/lists"}) {
        const norla::PlaylistRead read = norla::ReadPlaylist(bytes, folder);
        if (read.kind != norla::PlaylistKind::Channels)
            Check(read.list.entries.empty(), "a refused playlist has no entries");
        for (const norla::PlaylistEntry& entry : read.list.entries) {
            Check(entry.group < read.list.groups.size(), "an entry's group exists");
            const auto clean = [](const std::string& text) {
                return text.find_first_of("\"'") == std::string::npos &&
                       !norla::fuzz::HasControl(text);
            };
            Check(clean(entry.name), "a name holds no quote or control character");
            Check(clean(entry.address), "an address holds no quote or control character");
            Check(clean(entry.logo) && clean(entry.tvgId), "attributes hold no quote or control");
            Check(!entry.address.empty(), "an entry has an address");
        }
    }
    return 0;
}
