// M3U playlists against the entry cap and the network's rules: a list read under a cap of n
// entries is the list read uncapped when that has at most n entries, and refused with nothing
// held when it has more; a list from the network names no local file or guide, and at most
// the first few guides.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "player/channels/Playlist.h"
#include "player/platform/MediaAddress.h"
#include "tests/fuzz/FuzzSupport.h"

using norla::fuzz::Check;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    norla::fuzz::DefaultMaxLen(argc, argv, 2048);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const size_t most = input.ConsumeIntegralInRange<size_t>(0, 6);
    const bool remote = input.ConsumeBool();
    const std::string bytes = input.ConsumeRemainingBytesAsString();
    const std::filesystem::path folder = remote ? "" : "/srv/lists";

    std::string uncappedBytes = bytes;
    norla::Playlist uncapped;
    const norla::PlaylistKind whole = norla::ReadPlaylistInto(uncappedBytes, folder, uncapped);
    std::string cappedBytes = bytes;
    norla::Playlist capped;
    const norla::PlaylistKind kind = norla::ReadPlaylistInto(cappedBytes, folder, capped, most);

    if (whole == norla::PlaylistKind::Channels && uncapped.entries.size() <= most) {
        Check(kind == norla::PlaylistKind::Channels, "a list within the cap is read");
        Check(capped.entries.size() == uncapped.entries.size(), "the cap drops no entry");
    } else if (whole == norla::PlaylistKind::Channels) {
        Check(kind == norla::PlaylistKind::TooLarge, "a list past the cap is refused");
    }
    if (kind == norla::PlaylistKind::TooLarge)
        Check(capped.entries.empty(), "a refused list holds no entries");
    Check(capped.entries.capacity() <= 2 * (most + 1), "room for no more than twice the cap");
    Check(capped.guides.size() <= norla::kMostGuidesPerList, "only the first guides");
    if (remote) {
        for (const norla::PlaylistEntry& entry : capped.entries)
            Check(!norla::IsLocalMediaAddress(entry.address), "no local entry from the network");
        for (const std::string& guide : capped.guides)
            Check(!norla::IsLocalMediaAddress(guide), "no local guide from the network");
    }
    return 0;
}
