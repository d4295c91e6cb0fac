/*
 * Converts between bytes and hexadecimal digits, two per byte with the high nibble first; both
 * directions go through HexDigitValue or its table.
 */
#include "player/core/Hex.h"

namespace norla {

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string HexLower(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        out.push_back(kDigits[byte >> 4]);
        out.push_back(kDigits[byte & 0x0F]);
    }
    return out;
}

std::optional<std::string> ParseHex(std::string_view digits) {
    // Odd lengths are refused before any digit is read, so digits[i + 1] is always in range.
    if (digits.size() % 2 != 0)
        return std::nullopt;
    std::string out;
    out.reserve(digits.size() / 2);
    for (size_t i = 0; i < digits.size(); i += 2) {
        const int high = HexDigitValue(digits[i]);
        const int low = HexDigitValue(digits[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        // The first digit is the high nibble: "4f" gives 4*16+15 = 79.
        out.push_back(static_cast<char>(high * 16 + low));
    }
    return out;
}

}  // namespace norla
