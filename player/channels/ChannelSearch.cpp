/*
 * Decides which channels a page search keeps. The search text and every channel name both go
 * through FoldForSearch: the GBK bytes become UTF-8, each code point is read back, compatibility
 * forms are spelled as plain ASCII, and Latin, Greek and Cyrillic capitals are lowered. The search
 * is first cut to kLongestChannelSearch bytes, folded and trimmed. A channel is kept when the
 * folded query occurs anywhere in its folded name, and an empty query keeps every channel.
 */
#include "player/channels/ChannelSearch.h"

#include "player/core/Text.h"

namespace norla {
namespace {

constexpr char32_t kBadCharacter = U'?';

// One code point of UTF-8 at `at`, moving `at` past it.
char32_t NextCodePoint(std::string_view text, size_t& at) {
    const auto lead = static_cast<unsigned char>(text[at++]);
    if (lead < 0x80)
        return lead;
    // The lead byte gives the count of continuation bytes; a stray continuation byte (0x80 to
    // 0xBF) yields the bad character. For example, 0xE4 has two more, and its value starts as 0xE4
    // & 0x0F = 0x04.
    const int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    if (more == 0)
        return kBadCharacter;
    char32_t value = lead & (0x3F >> more);
    for (int i = 0; i < more; ++i) {
        // A short or broken sequence gives '?' without taking the offending byte, so the next call
        // starts from it.
        if (at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80)
            return kBadCharacter;
        value = (value << 6) | (static_cast<unsigned char>(text[at++]) & 0x3F);
    }
    return value;
}

void AppendCodePoint(char32_t c, std::string& out) {
    // Each branch is the shortest UTF-8 form for its range. For example, 0x3A9 becomes 0xCE 0xA9.
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Lower case for the letters code page 936 holds: Latin, Greek and Cyrillic.
char32_t Lower(char32_t c) {
    // Each listed capital sits 0x20 below its small letter, as in 'A' to 'a'.
    if ((c >= U'A' && c <= U'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) ||
        (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) || (c >= 0x410 && c <= 0x42F))
        return c + 0x20;
    if (c >= 0x400 && c <= 0x40F)
        return c + 0x50;
    return c;
}

// Compatibility forms as their plain text, the way Unicode's NFKC writes them.
bool AppendCompatible(char32_t c, std::string& out) {
    static constexpr const char* kRoman[] = {"i",   "ii",   "iii", "iv", "v",  "vi",
                                             "vii", "viii", "ix",  "x",  "xi", "xii"};
    if (c >= 0xFF01 && c <= 0xFF5E) {  // full-width ASCII
        // For example, U+FF21 maps to 0x21 + 0x20 = 'A', which Lower makes 'a'.
        out += static_cast<char>(Lower(c - 0xFF01 + U'!'));
    } else if (c == 0x3000) {  // the ideographic space
        out += ' ';
    } else if (c >= 0x2460 && c <= 0x2473) {  // ① … ⑳
        // For example, ⑫ (0x246B) gives 0x246B - 0x2460 + 1 = 12, written "12".
        out += std::to_string(c - 0x2460 + 1);
    } else if (c >= 0x2474 && c <= 0x2487) {  // ⑴ … ⒇
        out += "(" + std::to_string(c - 0x2474 + 1) + ")";
    } else if (c >= 0x2488 && c <= 0x249B) {  // ⒈ … ⒛
        out += std::to_string(c - 0x2488 + 1) + ".";
    } else if (c >= 0x2160 && c <= 0x216B) {  // Ⅰ … Ⅻ
        // For example, Ⅳ (0x2163) is kRoman[3], "iv", the same as its small form.
        out += kRoman[c - 0x2160];
    } else if (c >= 0x2170 && c <= 0x217B) {  // ⅰ … ⅻ
        out += kRoman[c - 0x2170];
    } else {
        return false;
    }
    return true;
}

// The page trims with the script's white space, which takes the ideographic space too.
std::string_view TrimSearch(std::string_view folded) {
    // Only ASCII white space is trimmed here, but folding has already turned the ideographic space
    // into ' '.
    const size_t first = folded.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    // For example, "  ab " has first 2 and last 3, so the length is 2.
    return folded.substr(first, folded.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

std::string FoldForSearch(std::string_view gbk) {
    const std::string utf8 = ToUtf8(gbk);
    std::string out;
    out.reserve(utf8.size());
    for (size_t at = 0; at < utf8.size();) {
        const char32_t c = NextCodePoint(utf8, at);
        // A line break in a name or search counts as a space.
        if (!AppendCompatible(c, out))
            AppendCodePoint(c == U'\n' ? U' ' : Lower(c), out);
    }
    return out;
}

bool MatchesChannelSearch(std::string_view name, std::string_view search) {
    const std::string folded = FoldForSearch(search.substr(0, kLongestChannelSearch));
    const std::string_view query = TrimSearch(folded);
    // Folding both sides the same way makes "ＣＣＴＶ" find "cctv-1".
    return query.empty() || FoldForSearch(name).find(query) != std::string::npos;
}

std::vector<ChannelEntry> ChannelsMatching(const std::vector<ChannelEntry>& channels,
                                           std::string_view search) {
    // The query is folded once, and then each name is folded as it is tested.
    const std::string folded = FoldForSearch(search.substr(0, kLongestChannelSearch));
    const std::string_view query = TrimSearch(folded);
    if (query.empty())
        return channels;
    std::vector<ChannelEntry> kept;
    for (const ChannelEntry& channel : channels) {
        // Kept channels stay in page order.
        if (FoldForSearch(channel.name).find(query) != std::string::npos)
            kept.push_back(channel);
    }
    return kept;
}

}  // namespace norla
