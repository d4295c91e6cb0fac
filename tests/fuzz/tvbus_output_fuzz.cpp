// The TVBus engine's output: however the reads cut it, the lines handed out are the lines of the
// whole output, and a Prepared marker names one word as its address.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

#include "player/p2p/TvBusOutput.h"
#include "tests/fuzz/FuzzSupport.h"

using norla::fuzz::Check;

namespace {

// The lines of a whole output by the documented rule.
std::vector<std::string> ReferenceLines(std::string_view output) {
    std::vector<std::string> lines;
    while (!output.empty()) {
        const size_t end = output.find('\n');
        std::string line(output.substr(0, end));
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() <= norla::LineSplitter::kLongestLine)
            lines.push_back(std::move(line));
        if (end == std::string_view::npos)
            break;
        output.remove_prefix(end + 1);
    }
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    norla::fuzz::DefaultMaxLen(argc, argv, 1024);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string output = input.ConsumeRandomLengthString(size);
    norla::LineSplitter splitter;
    std::vector<std::string> lines;
    std::string_view rest = output;
    while (!rest.empty()) {
        const size_t cut = std::min(rest.size(), input.ConsumeIntegralInRange<size_t>(1, 64));
        for (std::string& line : splitter.Feed(rest.substr(0, cut)))
            lines.push_back(std::move(line));
        rest.remove_prefix(cut);
    }
    std::string last = splitter.TakeRest();
    if (!last.empty())
        lines.push_back(std::move(last));
    std::vector<std::string> expected = ReferenceLines(output);
    if (!expected.empty() && expected.back().empty() && !output.empty() && output.back() != '\n')
        expected.pop_back();  // an unfinished empty last line ("\r") is no line
    Check(lines == expected, "the lines do not depend on how the output was read");

    for (const std::string& line : lines) {
        const norla::TvBusMarker marker = norla::ParseTvBusLine(line);
        if (marker.kind == norla::TvBusMarker::Kind::Prepared)
            Check(marker.address.find(' ') == std::string::npos &&
                      marker.address.find('\n') == std::string::npos,
                  "a stream address is one word");
    }
    return 0;
}
