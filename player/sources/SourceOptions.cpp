/*
 * Reads and writes the "|key=value&key=value" suffix that carries a playlist entry's user agent
 * and referer inside its address. TakeSourceOptions reads the suffix after the last "|", decodes
 * its values and cuts it off the address; WithSourceOptions appends such a suffix with
 * percent-encoded values. Only the two keys are kept.
 */
#include "player/sources/SourceOptions.h"

#include <cctype>

#include "player/core/Hex.h"
#include "player/core/Text.h"
#include "player/platform/MediaAddress.h"

namespace norla {
namespace {

constexpr std::string_view kUserAgentKey = "user-agent";
constexpr std::string_view kRefererKey = "referer";

// Bytes outside letters, digits and "-._~/:();," become %XX in upper-case hex, e.g. a space
// becomes "%20", "&" "%26" and "=" "%3D", so a value cannot split the suffix.
void AppendEncoded(std::string& out, std::string_view value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/' ||
            c == ':' || c == '(' || c == ')' || c == ';' || c == ',') {
            out += c;
        } else {
            out += '%';
            out += kDigits[byte >> 4];
            out += kDigits[byte & 0x0F];
        }
    }
}

// A suffix with any key failing this is not taken as options at all.
bool IsKeyText(std::string_view key) {
    if (key.empty())
        return false;
    for (const char c : key) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_')
            return false;
    }
    return true;
}

}  // namespace

std::string PercentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Both hex digits must follow: "a%20b" decodes to "a b", while a trailing "%4" or "%zz" is
        // copied as it stands.
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = HexDigitValue(text[i + 1]);
            const int low = HexDigitValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

SourceOptions TakeSourceOptions(std::string& address) {
    // The last "|" is used, so an earlier "|" stays part of the address.
    const size_t bar = address.rfind('|');
    if (bar == std::string::npos)
        return {};
    const std::string_view suffix = std::string_view(address).substr(bar + 1);
    SourceOptions options;
    for (const std::string& piece : SplitText(suffix, "&")) {
        const size_t equals = piece.find('=');
        // One malformed piece, e.g. "x|foo" without "=", rejects the whole suffix and leaves the
        // address whole.
        if (equals == std::string::npos || !IsKeyText(std::string_view(piece).substr(0, equals)))
            return {};
        const std::string key = ToLowerAscii(piece.substr(0, equals));
        std::string value = Trim(PercentDecode(std::string_view(piece).substr(equals + 1)));
        // Only this value is dropped; the suffix is still cut off.
        if (HasControlCharacter(value))
            continue;
        // Keys compare lower-cased, so "User-Agent" matches; with a repeated key the last one
        // wins, and unknown keys vanish with the suffix.
        if (key == kUserAgentKey)
            options.userAgent = std::move(value);
        else if (key == kRefererKey || key == "referrer")
            options.referer = std::move(value);
    }
    // Cut only once every piece has passed.
    address.resize(bar);
    return options;
}

std::string WithSourceOptions(std::string_view address, const SourceOptions& options) {
    std::string out(address);
    if (options.Empty())
        return out;
    char separator = '|';
    if (!options.userAgent.empty()) {
        out += separator;
        out += "User-Agent=";
        AppendEncoded(out, options.userAgent);
        separator = '&';
    }
    if (!options.referer.empty()) {
        out += separator;
        out += "Referer=";
        AppendEncoded(out, options.referer);
    }
    return out;
}

}  // namespace norla
