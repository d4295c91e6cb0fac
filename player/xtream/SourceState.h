#pragma once
// What the playlist manager shows of a source beside its line: how many channels its kept copy
// (or its own file) holds, and when that copy was fetched. Reads files only: run it on a worker
// for lists of any size.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "player/xtream/SourceLines.h"

namespace norla {

struct SourceState {
    std::optional<size_t> channels;  // nullopt: nothing to count (no copy yet, a guide)
    int64_t refreshed = 0;           // Unix seconds the copy was fetched; 0: never, or a local file
};

SourceState ReadSourceState(const std::filesystem::path& runDirectory, const SourceLine& source);

}  // namespace norla
