// Gzip bodies and packed module files: no input decodes past the limit it was given, and what a
// damaged stream gives is never more than the limit either.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "player/net/GzipDecoder.h"
#include "tests/fuzz/FuzzSupport.h"

using norla::fuzz::Check;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    norla::fuzz::DefaultMaxLen(argc, argv, 512);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    // Small limits, so that the fuzzer reaches them with small inputs.
    const size_t limit = input.ConsumeIntegralInRange<size_t>(0, 1 << 16);
    const std::string bytes = input.ConsumeRemainingBytesAsString();
    const std::optional<std::string> decoded = norla::GzipDecoder(limit).Decode(bytes);
    Check(!decoded || decoded->size() <= limit, "a gzip body stays within its limit");
    const std::optional<std::string> image = norla::UnpackModule(bytes);
    Check(!image || image->size() <= norla::kModuleInflateLimit, "a module stays within its cap");
    return 0;
}
