// The play link of a page and the source list it names: sources come out trimmed and numbered,
// each with a scheme, and request options taken off an address put back give the same options.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "player/channels/LinkRouter.h"
#include "player/core/Text.h"
#include "player/sources/SourceList.h"
#include "player/sources/SourceOptions.h"
#include "tests/fuzz/FuzzSupport.h"

using norla::fuzz::Check;

namespace {

// Parses the text as a source list and checks every entry, then takes each address's request
// options off and puts them back, so both the list parser and the options code see every address
// the parser lets through.
void CheckSources(std::string_view text) {
    const std::vector<norla::SourceEntry> sources = norla::ParseSourceList(text);
    for (size_t i = 0; i < sources.size(); ++i) {
        const norla::SourceEntry& source = sources[i];
        // Entries are numbered by their position, so the third source must carry index 3.
        Check(source.index == static_cast<int32_t>(i) + 1, "sources are numbered from 1");
        Check(norla::HasSchemeSeparator(source.address) ||
                  norla::StartsWith(source.address, norla::kAccountItemScheme),
              "a source has a scheme or is an account's item");
        Check(norla::Trim(source.address) == source.address, "a source address is trimmed");
        Check(!norla::ContainsText(source.address, "#"), "a source holds no separator");

        // TakeSourceOptions strips the options from the string it is given, so it works on a copy
        // and leaves source.address as parsed.
        std::string address = source.address;
        const norla::SourceOptions options = norla::TakeSourceOptions(address);
        Check(!norla::fuzz::HasControl(options.userAgent) &&
                  !norla::fuzz::HasControl(options.referer),
              "no control character in a request header");
        // The exact round trip is asserted only when no '|' is left in the stripped address; every
        // address still gets the no-split check below.
        if (address.find('|') == std::string::npos) {
            std::string again = norla::WithSourceOptions(address, options);
            const norla::SourceOptions reread = norla::TakeSourceOptions(again);
            Check(again == address, "options put back come off whole");
            Check(reread.userAgent == options.userAgent && reread.referer == options.referer,
                  "options put back read the same");
        }
        // Re-reading an address with its options as a whole list must give one source or none, so
        // nothing in the options can act as a source separator.
        const std::string joined = norla::WithSourceOptions(address, options);
        Check(norla::ParseSourceList(joined).size() <= 1, "options never split a source");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    norla::fuzz::DefaultMaxLen(argc, argv, 512);
    return 0;
}

// The fragment is tried both as a play link, whose address is then checked as a source list, and
// directly as a source list, so the list parser also sees raw input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string fragment(reinterpret_cast<const char*>(data), size);
    if (const std::optional<norla::PlayRequest> request = norla::ParsePlayLink(fragment)) {
        Check(!norla::ContainsText(request->address, "|$|"), "the page's hash form is undone");
        CheckSources(request->address);
    }
    CheckSources(fragment);
    return 0;
}
