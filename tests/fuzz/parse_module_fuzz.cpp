// The parse module's way from the update host to the loader: the signed-file check, unpacking,
// and the check that the image is a shared object this process can load. Only the publisher's
// signature lets a file through, and every image the check passes has all its tables inside it.
#include <string>

#include "common/CodeSignature.h"
#include "player/net/GzipDecoder.h"
#include "player/net/MemoryModule.h"
#include "tests/fuzz/FuzzSupport.h"

using norla::fuzz::Check;

namespace {

// The public half of a key made for these runs only; the seed corpus is signed with it.
constexpr std::string_view kPublisherKey =
    "03a107bff3ce10be1d70dd18e74bc09967e4d6309ba50d5f1ddc8664125531b8";
constexpr size_t kSignatureTail = 64 + 8;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    norla::fuzz::DefaultMaxLen(argc, argv, 2048);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    if (const std::optional<std::string> packed = norla::VerifySignedFile(file, kPublisherKey)) {
        Check(packed->size() + kSignatureTail == file.size() &&
                  file.substr(0, packed->size()) == *packed,
              "a verified file's payload is the file without its signature");
        if (const std::optional<std::string> image = norla::UnpackModule(*packed))
            static_cast<void>(norla::IsLoadableSharedObject(*image));
    }
    // The later steps also see bytes no publisher signed, as a stolen key would let through.
    if (const std::optional<std::string> image = norla::UnpackModule(file))
        static_cast<void>(norla::IsLoadableSharedObject(*image));
    static_cast<void>(norla::IsLoadableSharedObject(file));
    return 0;
}
