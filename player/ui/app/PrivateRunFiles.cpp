/*
 * Takes group and other permissions from the run files that hold addresses, and from the
 * directories of the kept playlist and guide copies.
 */
#include "player/ui/app/PrivateRunFiles.h"

#include "player/channels/Favorites.h"
#include "player/channels/PlaylistLines.h"
#include "player/core/AtomicFile.h"
#include "player/guide/GuideSources.h"

namespace norla {

bool MakeRunFilesPrivate(const RunPaths& paths) {
    const std::filesystem::path private_[] = {
        paths.channelListFile,
        paths.addressListFile,
        FavoritesPath(paths.runDirectory),
        PlaylistCopyPath(paths.runDirectory, "").parent_path(),
        GuideCopyPath(paths.runDirectory, "").parent_path(),
    };
    bool ok = true;
    for (const std::filesystem::path& path : private_)
        ok = MakeOwnerOnly(path) && ok;
    return ok;
}

}  // namespace norla
