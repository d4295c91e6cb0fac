#pragma once
// A guide's bytes as stored or sent turned into its text as they come: plain, gzip, or gzip
// inside gzip (a packed file sent with a packed transfer). Nothing is held whole, so a guide of
// any size, or a small member that unpacks to gigabytes, is read in bounded memory.
#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "player/net/GzipDecoder.h"

namespace norla {

class GuideUnpacker {
  public:
    using Sink = std::function<bool(std::string_view text)>;

    // At most `limit` bytes of text reach `sink`; false from it stops the unpacking.
    GuideUnpacker(std::size_t limit, Sink sink);

    // The next stored bytes; false once no more text will come of any (the text reached the
    // limit, the sink stopped, a packed member ended or was damaged).
    bool Feed(std::string_view bytes);
    // The stored bytes ended: a text too short to tell its kind goes out as it is.
    void Finish();
    // The text went past the limit and was cut there.
    bool Cut() const { return cut_; }
    std::size_t TextSize() const { return passed_; }

  private:
    struct Layer {
        std::string head;  // the first bytes, until they tell whether it is packed
        bool decided = false;
        std::unique_ptr<GzipStream> gzip;
    };

    bool Pass(std::size_t index, std::string_view bytes);
    bool Through(std::size_t index, std::string_view bytes);
    bool Emit(std::string_view text);

    std::size_t limit_;
    Sink sink_;
    std::array<Layer, 2> layers_;
    std::size_t passed_ = 0;
    bool done_ = false;
    bool cut_ = false;
};

}  // namespace norla
