/*
 * Escapes text one byte at a time so that it cannot end or add an engine command or query field.
 * All three functions share the same "%XX" writer and differ only in which bytes they let through
 * unchanged.
 */
#include "player/p2p/EngineText.h"

#include <cctype>

namespace norla {
namespace {

// The high nibble comes first, in upper-case hex: a line feed (0x0A) becomes "%0A".
void AppendEscape(std::string& out, unsigned char byte) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += '%';
    out += kHex[byte >> 4];
    out += kHex[byte & 0x0F];
}

bool IsUnreserved(unsigned char byte) {
    return std::isalnum(byte) != 0 || byte == '-' || byte == '.' || byte == '_' || byte == '~';
}

}  // namespace

std::string TvBusCommandText(std::string_view text) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            AppendEscape(out, byte);
        else
            out += c;
    }
    return out;
}

std::string QueryFieldText(std::string_view text, std::string_view kept) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // The ASCII test comes first, so a non-ASCII byte is escaped even when `kept` holds it.
        if (byte < 0x80 && (IsUnreserved(byte) || kept.find(c) != std::string_view::npos))
            out += c;
        else
            AppendEscape(out, byte);
    }
    return out;
}

std::string QueryParametersText(std::string_view text) {
    constexpr std::string_view kQueryCharacters = "!$&'()*+,;=:@/?";
    std::string out;
    for (size_t at = 0; at < text.size(); ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        // A well-formed escape such as "%41" passes its "%" here, and its two digits then pass as
        // alphanumerics. A lone "%" or a "%Z" becomes "%25".
        const bool escape = byte == '%' && at + 2 < text.size() &&
                            std::isxdigit(static_cast<unsigned char>(text[at + 1])) != 0 &&
                            std::isxdigit(static_cast<unsigned char>(text[at + 2])) != 0;
        if (escape || (byte < 0x80 && (IsUnreserved(byte) ||
                                       kQueryCharacters.find(text[at]) != std::string_view::npos)))
            out += text[at];
        else
            AppendEscape(out, byte);
    }
    return out;
}

}  // namespace norla
