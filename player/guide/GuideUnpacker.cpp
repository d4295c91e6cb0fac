/*
 * Unpacks guide bytes through two layers, each of which decides from its first two bytes whether
 * it is gzip. A gzip layer's output feeds the next layer, and after the last one Emit counts the
 * text against the limit and hands it to the sink. Feed pushes bytes into layer 0, and Finish
 * flushes a layer whose head was too short to decide.
 */
#include "player/guide/GuideUnpacker.h"

#include <algorithm>
#include <cstdint>

namespace norla {
namespace {

constexpr std::string_view kGzipMagic = "\x1F\x8B";

}  // namespace

GuideUnpacker::GuideUnpacker(std::size_t limit, Sink sink)
    : limit_(limit), sink_(std::move(sink)) {}

bool GuideUnpacker::Feed(std::string_view bytes) {
    if (!done_ && !Pass(0, bytes))
        done_ = true;
    return !done_;
}

void GuideUnpacker::Finish() {
    // Ascending order matters: a byte flushed from layer 0 lands in layer 1's head, which this
    // same loop flushes next.
    for (std::size_t index = 0; index < layers_.size() && !done_; ++index) {
        Layer& layer = layers_[index];
        if (layer.decided || layer.head.empty())
            continue;
        layer.decided = true;
        const std::string head = std::move(layer.head);
        if (!Through(index, head))
            done_ = true;
    }
}

bool GuideUnpacker::Pass(std::size_t index, std::string_view bytes) {
    if (index == layers_.size())
        return Emit(bytes);
    Layer& layer = layers_[index];
    if (!layer.decided) {
        const std::size_t take = std::min(bytes.size(), kGzipMagic.size() - layer.head.size());
        layer.head.append(bytes.substr(0, take));
        bytes.remove_prefix(take);
        if (layer.head.size() < kGzipMagic.size())
            return true;
        layer.decided = true;
        // The gzip layer gets no limit of its own; the limit is kept once, in Emit, on the final
        // text.
        if (layer.head == kGzipMagic)
            layer.gzip = std::make_unique<GzipStream>(SIZE_MAX);
        const std::string head = std::move(layer.head);
        if (!Through(index, head))
            return false;
    }
    return Through(index, bytes);
}

bool GuideUnpacker::Through(std::size_t index, std::string_view bytes) {
    if (bytes.empty())
        return true;
    Layer& layer = layers_[index];
    if (!layer.gzip)
        return Pass(index + 1, bytes);
    bool wanted = true;
    const GzipStream::State state = layer.gzip->Feed(bytes, [&](std::string_view piece) {
        wanted = Pass(index + 1, piece);
        return wanted;
    });
    // A gzip layer stops the whole unpacking once its member ends, is damaged or its sink refuses.
    return wanted && state == GzipStream::State::More;
}

bool GuideUnpacker::Emit(std::string_view text) {
    // passed_ never exceeds limit_, so this difference does not wrap: with limit 10, 8 bytes
    // passed and 5 given, 2 go out, cut_ is set and Emit returns false.
    if (text.size() > limit_ - passed_) {
        cut_ = true;
        text = text.substr(0, limit_ - passed_);
    }
    passed_ += text.size();
    if (!text.empty() && !sink_(text))
        return false;
    return !cut_;
}

}  // namespace norla
