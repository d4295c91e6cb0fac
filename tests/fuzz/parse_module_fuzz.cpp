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
    "7583e446c996a2ff1cbb5aca5c747192f1af764cb76a6c32e6248032c784ce9d";
// Label length, signature and marker; the label comes before them.
constexpr size_t kFixedTail = 4 + 64 + 8;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    norla::fuzz::DefaultMaxLen(argc, argv, 2048);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    if (const std::optional<norla::SignedFile> verified =
            norla::VerifySignedFile(file, kPublisherKey)) {
        const std::string& packed = verified->payload;
        Check(packed.size() + kFixedTail < file.size() && file.substr(0, packed.size()) == packed,
              "a verified file's payload is the file without its label and signature");
        if (const std::optional<std::string> image = norla::UnpackModule(packed))
            static_cast<void>(norla::IsLoadableSharedObject(*image));
    }
    // The later steps also see bytes no publisher signed, as a stolen key would let through.
    if (const std::optional<std::string> image = norla::UnpackModule(file))
        static_cast<void>(norla::IsLoadableSharedObject(*image));
    static_cast<void>(norla::IsLoadableSharedObject(file));
    return 0;
}
