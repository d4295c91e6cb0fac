// Protected settings: any stored text either opens to what was protected under that name or not
// at all, and protecting then opening gives the text back.
#include <fuzzer/FuzzedDataProvider.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "player/core/SecretBox.h"
#include "tests/fuzz/FuzzSupport.h"

using norla::fuzz::Check;

namespace {

// A fixed key, so that the seed corpus can hold texts that really open.
std::filesystem::path KeyFile() {
    static const std::filesystem::path file = [] {
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("norla-fuzz-key-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "key", std::ios::binary) << "norla fuzz key, not a real one!!";
        return folder / "key";
    }();
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    norla::fuzz::DefaultMaxLen(argc, argv, 256);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const norla::SecretBox box(KeyFile());
    const std::string name = input.ConsumeBool() ? "sessionid" : "phone";
    const std::string clear = input.ConsumeRandomLengthString(64);
    const std::string stored = input.ConsumeRemainingBytesAsString();

    const std::optional<std::string> opened = box.Unprotect(name, stored);
    Check(!opened || stored.starts_with(norla::SecretBox::kPrefix), "only a protected text opens");

    const std::optional<std::string> sealed = box.Protect(name, clear);
    Check(sealed.has_value(), "a text is protected");
    Check(box.Unprotect(name, *sealed) == clear, "a protected text opens to itself");
    Check(!box.Unprotect(name == "phone" ? "sessionid" : "phone", *sealed),
          "a protected text opens under its own name only");
    // Any changed digit of the sealed bytes is noticed.
    if (!stored.empty()) {
        std::string changed = *sealed;
        const size_t at = norla::SecretBox::kPrefix.size() +
                          static_cast<unsigned char>(stored[0]) %
                              (changed.size() - norla::SecretBox::kPrefix.size());
        changed[at] = changed[at] == '0' ? '1' : '0';
        Check(!box.Unprotect(name, changed), "a changed protected text does not open");
    }
    return 0;
}
