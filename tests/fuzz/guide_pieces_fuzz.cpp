// A guide's stored bytes (plain, gzip, gzip in gzip) unpacked piece by piece: the text never
// passes its limit, is cut exactly at it when cut, and does not depend on how the stored bytes
// arrive.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "player/guide/GuideUnpacker.h"
#include "tests/fuzz/FuzzSupport.h"

using norla::fuzz::Check;

namespace {

struct Unpacked {
    std::string text;
    bool cut = false;
};

Unpacked Unpack(std::string_view bytes, size_t limit, size_t piece) {
    Unpacked out;
    norla::GuideUnpacker unpacker(limit, [&out](std::string_view text) {
        out.text.append(text);
        return true;
    });
    for (size_t at = 0; at < bytes.size(); at += piece) {
        if (!unpacker.Feed(bytes.substr(at, piece)))
            break;
    }
    unpacker.Finish();
    out.cut = unpacker.Cut();
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    norla::fuzz::DefaultMaxLen(argc, argv, 1024);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    // Small limits, so that the fuzzer reaches them with small inputs.
    const size_t limit = input.ConsumeIntegralInRange<size_t>(0, 1 << 16);
    const size_t piece = input.ConsumeIntegralInRange<size_t>(1, 64);
    const std::string bytes = input.ConsumeRemainingBytesAsString();
    const Unpacked whole = Unpack(bytes, limit, bytes.size() + 1);
    const Unpacked pieces = Unpack(bytes, limit, piece);
    Check(whole.text.size() <= limit, "the text stays within its limit");
    Check(!whole.cut || whole.text.size() == limit, "a cut text ends at the limit");
    Check(whole.text == pieces.text && whole.cut == pieces.cut, "pieces unpack like the whole");
    return 0;
}
