// Channel addresses on their way into the engines' commands (the TVBus command line, the
// ForceTV switch request): nothing in them can end a command, add a parameter or split a field.
#include <string>

#include "player/p2p/EngineText.h"
#include "tests/fuzz/FuzzSupport.h"

using norla::fuzz::Check;

namespace {

bool IsHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Every '%' starts an escape of two hexadecimal digits.
bool EscapesWellFormed(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && (i + 2 >= text.size() || !IsHex(text[i + 1]) || !IsHex(text[i + 2])))
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    norla::fuzz::DefaultMaxLen(argc, argv, 512);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const std::string command = norla::TvBusCommandText(text);
    Check(!norla::fuzz::HasControl(command), "a TVBus command stays one line");

    for (const std::string_view kept : {std::string_view(), std::string_view(":[]")}) {
        const std::string field = norla::QueryFieldText(text, kept);
        for (const char c : field) {
            const auto byte = static_cast<unsigned char>(c);
            Check(byte > 0x20 && byte < 0x7F && c != '&' && c != '=' && c != '#' && c != '?' &&
                      c != '/' && c != '+' && c != ' ',
                  "a query field stays one field");
        }
        Check(EscapesWellFormed(field), "a query field's escapes are whole");
    }

    const std::string parameters = norla::QueryParametersText(text);
    for (const char c : parameters) {
        const auto byte = static_cast<unsigned char>(c);
        Check(
            byte > 0x20 && byte < 0x7F && c != '#' && c != '"' && c != '<' && c != '>' && c != '\\',
            "query parameters hold nothing a query may not");
    }
    Check(EscapesWellFormed(parameters), "query parameter escapes are whole");
    return 0;
}
