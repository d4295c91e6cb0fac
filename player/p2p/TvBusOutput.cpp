/*
 * Turns the engine's raw output into lines and recognizes its two markers. Feed keeps an
 * unfinished line in pending_ across calls, TakeRest hands it out when the output ends, and
 * ParseTvBusLine classifies each line.
 */
#include "player/p2p/TvBusOutput.h"

#include "player/core/Text.h"

namespace norla {

std::vector<std::string> LineSplitter::Feed(std::string_view bytes) {
    std::vector<std::string> lines;
    for (;;) {
        const size_t end = bytes.find('\n');
        const std::string_view piece = bytes.substr(0, end);
        // When the kept part plus this piece would pass kLongestLine, the partial line is
        // discarded and everything up to the next line feed is skipped; e.g. 65,000 kept bytes
        // plus a 600-byte piece drops the line.
        if (!overlong_ && pending_.size() + piece.size() > kLongestLine) {
            pending_.clear();
            overlong_ = true;
        }
        if (!overlong_) {
            pending_.append(piece);
        }
        if (end == std::string_view::npos) {
            return lines;
        }
        if (!overlong_) {
            if (!pending_.empty() && pending_.back() == '\r') {
                pending_.pop_back();
            }
            lines.push_back(std::move(pending_));
        }
        pending_.clear();
        // The line feed ends the skipping, so the next line is kept again.
        overlong_ = false;
        bytes.remove_prefix(end + 1);
    }
}

std::string LineSplitter::TakeRest() {
    std::string rest;
    if (!overlong_) {
        rest.swap(pending_);
    }
    pending_.clear();
    overlong_ = false;
    if (!rest.empty() && rest.back() == '\r') {
        rest.pop_back();
    }
    return rest;
}

TvBusMarker ParseTvBusLine(std::string_view line) {
    TvBusMarker marker;
    if (StartsWith(line, "[Inited]")) {
        marker.kind = TvBusMarker::Kind::Inited;
        return marker;
    }
    if (!StartsWith(line, "[Prepared]")) {
        return marker;
    }
    // A Prepared marker counts only when the line also holds "://" and "ts" past its first byte;
    // otherwise it stays None.
    const size_t scheme = FindText(line, "://");
    const size_t ts = FindText(line, "ts");
    if (scheme == std::string_view::npos || scheme == 0 || ts == std::string_view::npos ||
        ts == 0) {
        return marker;
    }
    marker.kind = TvBusMarker::Kind::Prepared;
    const std::vector<std::string> words = SplitText(line, " ");
    if (words.size() > 1) {
        // The address is the second space-separated word, trimmed; a one-word line yields Prepared
        // with an empty address.
        marker.address = Trim(words[1]);
    }
    return marker;
}

}  // namespace norla
