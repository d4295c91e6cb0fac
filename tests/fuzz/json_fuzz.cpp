// JSON answers: any text reads without failing, members come out as GBK text that converts back
// to UTF-8, and the URI encoding keeps only the characters it names.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "player/core/Text.h"
#include "player/net/Json.h"
#include "tests/fuzz/FuzzSupport.h"

using norla::fuzz::Check;

// Unless the command line already names a -max_len, inputs are capped at 1024 bytes.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    norla::fuzz::DefaultMaxLen(argc, argv, 1024);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    // Up to 16 bytes name one extra member to look up next to the fixed names, and the remaining
    // bytes are the JSON text.
    const std::string name = input.ConsumeRandomLengthString(16);
    const std::string text = input.ConsumeRemainingBytesAsString();
    const norla::JsonValue root = norla::JsonReader::Parse(text);
    // Each node gets the same member lookups, so text found in nested objects is checked as well
    // as text at the root.
    for (const norla::JsonValue& node : {root, root.Object(name), root.Object("data")}) {
        for (const std::string_view member : {std::string_view(name), std::string_view("url"),
                                              std::string_view("code"), std::string_view("msg")}) {
            const std::string value = node.Text(member);
            Check(norla::fuzz::IsStrictUtf8(norla::ToUtf8(value)), "a member text reads back");
            // The number is read only for whatever crash or abort reading it may cause, and its
            // value is not checked.
            static_cast<void>(node.Number(member));
        }
        Check(!node.IsEmpty() || node.Text(name).empty(), "an empty node has no members");
    }
    // The encoded text must be printable ASCII with no query separator, so that it can stand as
    // one query component.
    const std::string encoded = norla::EncodeUriComponent(text);
    for (const char c : encoded) {
        const auto byte = static_cast<unsigned char>(c);
        Check(byte < 0x80 && byte > 0x20 && c != '&' && c != '=' && c != '#' && c != '"' &&
                  c != '+' && c != '/',
              "an encoded component holds no separator");
    }
    return 0;
}
