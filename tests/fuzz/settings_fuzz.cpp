// The settings file: whatever the file holds, reading it, writing one value and reading the
// written file again gives the value written, and every other value as it was.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <optional>
#include <string>

#include "player/core/RegistryFile.h"
#include "tests/fuzz/FuzzSupport.h"

using norla::fuzz::Check;

namespace {

// The same section is given to every Parse call, so values written under it are read from it
// again.
constexpr std::string_view kSection = "HKEY_LOCAL_MACHINE\\Software\\Norla";
// Names the player writes, in the cases a hand-edited file might use.
constexpr std::array<std::string_view, 8> kNames = {
    "sessionid", "phone", "volume", "lastchannel", "Hard", "TSTIME", "userurl", "publisherkey"};

// Two absent values count as equal, and a present value never equals an absent one; two present
// values must agree in type, number and text.
bool Same(const std::optional<norla::RegValue>& a, const std::optional<norla::RegValue>& b) {
    if (a.has_value() != b.has_value())
        return false;
    return !a || (a->type == b->type && a->number == b->number && a->text == b->text);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    norla::fuzz::DefaultMaxLen(argc, argv, 1024);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const bool asText = input.ConsumeBool();
    // Picks which of the eight names gets the write, 0 to 7, so every name can be the one changed.
    const size_t written = input.ConsumeIntegralInRange<size_t>(0, kNames.size() - 1);
    const int32_t number = input.ConsumeIntegral<int32_t>();
    const std::string text = input.ConsumeRandomLengthString(64);
    const std::string bytes = input.ConsumeRemainingBytesAsString();

    // The values of all eight names are taken before any write, to compare against after the round
    // trips.
    norla::RegistryFile file = norla::RegistryFile::Parse(bytes, kSection);
    std::array<std::optional<norla::RegValue>, kNames.size()> before;
    for (size_t i = 0; i < kNames.size(); ++i)
        before[i] = file.Find(kNames[i]);

    // Serialising and parsing again with no change must keep every name's value as the first parse
    // read it.
    const norla::RegistryFile reread = norla::RegistryFile::Parse(file.Serialize(), kSection);
    for (size_t i = 0; i < kNames.size(); ++i)
        Check(Same(reread.Find(kNames[i]), before[i]), "an unchanged file reads the same");

    norla::RegValue expected;
    if (asText) {
        file.SetText(kNames[written], text);
        expected.type = norla::RegValueType::Text;
        // A stored text is expected to end at its first NUL: "ab\0cd" should read back as "ab";
        // with no NUL, find gives npos and substr keeps the whole text.
        expected.text = text.substr(0, text.find('\0'));
    } else {
        file.SetDword(kNames[written], number);
        expected.type = norla::RegValueType::Dword;
        expected.number = number;
    }
    // The file is serialised and parsed again after the write, so the check covers what actually
    // reaches the file, not just the in-memory object.
    const norla::RegistryFile after = norla::RegistryFile::Parse(file.Serialize(), kSection);
    for (size_t i = 0; i < kNames.size(); ++i) {
        if (i == written)
            Check(Same(after.Find(kNames[i]), expected), "the written value reads back");
        else
            Check(Same(after.Find(kNames[i]), before[i]), "a write keeps the other values");
    }
    return 0;
}
