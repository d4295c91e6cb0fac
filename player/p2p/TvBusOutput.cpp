#include "player/p2p/TvBusOutput.h"

#include "player/core/Text.h"

namespace norla {

std::vector<std::string> LineSplitter::Feed(std::string_view bytes) {
    pending_.append(bytes);
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end = pending_.find('\n', start); end != std::string::npos;
         end = pending_.find('\n', start)) {
        size_t length = end - start;
        if (length > 0 && pending_[end - 1] == '\r') {
            --length;
        }
        lines.push_back(pending_.substr(start, length));
        start = end + 1;
    }
    pending_.erase(0, start);
    return lines;
}

std::string LineSplitter::TakeRest() {
    std::string rest;
    rest.swap(pending_);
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
    const size_t scheme = FindText(line, "://");
    const size_t ts = FindText(line, "ts");
    if (scheme == std::string_view::npos || scheme == 0 || ts == std::string_view::npos ||
        ts == 0) {
        return marker;
    }
    marker.kind = TvBusMarker::Kind::Prepared;
    const std::vector<std::string> words = SplitText(line, " ");
    if (words.size() > 1) {
        marker.address = Trim(words[1]);
    }
    return marker;
}

}  // namespace norla
