#pragma once
// Hexadecimal forms of byte strings (digests, protected values, key material).
#include <optional>
#include <string>
#include <string_view>

namespace norla {

// Two lower-case digits per byte.
std::string HexLower(std::string_view bytes);
// The value of one hexadecimal digit (either case); -1 for any other character.
int HexDigitValue(char c);
// The bytes of an even number of hexadecimal digits (either case); nullopt on anything else.
std::optional<std::string> ParseHex(std::string_view digits);

}  // namespace norla
