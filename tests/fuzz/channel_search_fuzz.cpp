// The channel search outside the page (its text comes from a page field): folding gives strict
// UTF-8, every name is found by its own text, and an empty search keeps every channel.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "player/channels/ChannelSearch.h"
#include "tests/fuzz/FuzzSupport.h"

using norla::fuzz::Check;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    norla::fuzz::DefaultMaxLen(argc, argv, 1024);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string name = input.ConsumeRandomLengthString(norla::kLongestChannelSearch);
    const std::string search = input.ConsumeRemainingBytesAsString();
    Check(norla::fuzz::IsStrictUtf8(norla::FoldForSearch(name)), "a folded name is UTF-8");
    Check(norla::fuzz::IsStrictUtf8(norla::FoldForSearch(search)), "a folded search is UTF-8");
    Check(norla::MatchesChannelSearch(name, name), "a name is found by its own text");
    Check(norla::MatchesChannelSearch(name, {}), "an empty search keeps every channel");
    const std::vector<norla::ChannelEntry> channels = {{1, name, "http://h/1", ""}};
    Check(norla::ChannelsMatching(channels, search).size() ==
              (norla::MatchesChannelSearch(name, search) ? 1u : 0u),
          "the list keeps what the match keeps");
    return 0;
}
