#pragma once
// Reads an XMLTV guide as a stream (no document tree): only the programmes of the channels asked
// for, from now (or as far back as asked, for the archive) to a day ahead, are kept. A channel is
// matched by its "tvg-id" to the guide's channel id, else by its "tvg-name", else by its own name
// to one of the guide channel's display names (case-insensitive, spaces ignored). A broken or
// cut-off guide keeps what was read before the fault.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "player/guide/Guide.h"

namespace norla {

// Guides larger than this (as stored, and once a gzip layer is undone) are not read further.
inline constexpr size_t kLargestGuideFile = size_t{256} << 20;
inline constexpr size_t kLargestGuideText = size_t{400} << 20;
// The furthest back a guide is kept: the deepest archive believed.
inline constexpr int64_t kLongestGuidePast = int64_t{31} * 24 * 3600;

struct GuideRead {
    Guide guide;
    bool complete = false;  // the whole document was read without a fault
    std::string fault;      // what stopped the reading, when not complete
};

class GuideReader {
  public:
    // Programmes that ended up to `pastSeconds` before `now` are kept too.
    GuideReader(const std::vector<GuideChannel>& channels, int64_t now, int64_t pastSeconds = 0);
    ~GuideReader();
    GuideReader(const GuideReader&) = delete;
    GuideReader& operator=(const GuideReader&) = delete;

    // The next bytes of the document; false once it is found broken (later bytes are ignored).
    bool Feed(std::string_view bytes);
    // Ends the document and hands over what was kept.
    GuideRead Finish();

  private:
    class State;
    std::unique_ptr<State> state_;
};

// A whole guide, plain or gzip-compressed.
GuideRead ReadGuide(std::string_view bytes, const std::vector<GuideChannel>& channels, int64_t now,
                    int64_t pastSeconds = 0);
// A guide file, plain or gzip-compressed, read piece by piece.
GuideRead ReadGuideFile(const std::filesystem::path& file,
                        const std::vector<GuideChannel>& channels, int64_t now,
                        int64_t pastSeconds = 0);

}  // namespace norla
