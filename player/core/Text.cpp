#include "player/core/Text.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace norla {
namespace {

struct IconvCloser {
    void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};
using IconvHandle = std::unique_ptr<void, IconvCloser>;

IconvHandle OpenConverter(const char* to, const char* from) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return nullptr;
    }
    return IconvHandle(cd);
}

// Length of the UTF-8 sequence that starts with `lead` (1 for a stray byte).
size_t Utf8SequenceLength(unsigned char lead) {
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    if (lead >= 0xE0)
        return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

// The second byte of a two-byte GBK character.
bool IsTrailByte(unsigned char byte) {
    return byte >= 0x40 && byte <= 0xFE && byte != 0x7F;
}

enum class Source { Utf8, Gbk, Utf16 };

// Converts one piece with iconv; an unconvertible input character becomes '?' and conversion
// goes on.
void ConvertPiece(iconv_t cd, std::string_view input, Source source, std::string& out) {
    char* in = const_cast<char*>(input.data());
    size_t inLeft = input.size();
    char buffer[4096];
    while (inLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<size_t>(outPtr - buffer));
        if (rc != static_cast<size_t>(-1))
            break;
        if (errno == E2BIG)
            continue;
        // EILSEQ or EINVAL: skip one input character and mark it.
        // Only the bytes of that one character go: a cut sequence never takes the text after it.
        size_t skip = 1;
        if (source == Source::Utf16) {
            skip = std::min<size_t>(2, inLeft);  // a lone surrogate
        } else if (source == Source::Utf8) {
            const size_t length = Utf8SequenceLength(static_cast<unsigned char>(*in));
            while (skip < length && skip < inLeft &&
                   (static_cast<unsigned char>(in[skip]) & 0xC0) == 0x80)
                ++skip;
        } else if (IsLeadByte(static_cast<unsigned char>(*in)) && inLeft >= 2 &&
                   IsTrailByte(static_cast<unsigned char>(in[1]))) {
            skip = 2;
        }
        in += skip;
        inLeft -= skip;
        out.push_back('?');
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
}

std::string Convert(std::string_view input, const char* to, const char* from, Source source) {
    if (input.empty())
        return {};
    IconvHandle cd = OpenConverter(to, from);
    if (!cd)
        return std::string(input);
    std::string out;
    // GBK never takes more bytes than UTF-8 for the same text.
    out.reserve(source == Source::Utf8 ? input.size() : input.size() * 2);
    const auto handle = static_cast<iconv_t>(cd.get());
    if (source != Source::Utf8) {
        ConvertPiece(handle, input, source, out);
        return out;
    }
    // ASCII is the same in both code pages, and every byte of a UTF-8 sequence is above it: only
    // the runs between ASCII bytes go through iconv, which costs many times a copy per byte
    // (lists and playlists are mostly addresses).
    const auto ascii = [](char c) { return static_cast<unsigned char>(c) < 0x80; };
    for (auto pos = input.begin(); pos != input.end();) {
        const auto run = std::find_if_not(pos, input.end(), ascii);
        out.append(pos, run);
        pos = std::find_if(run, input.end(), ascii);
        if (run != pos)
            ConvertPiece(handle, std::string_view(run, pos), source, out);
    }
    return out;
}

// Size of the character that starts at `pos`. A lead byte without a trail byte after it stands
// alone, as the conversion reads it: it must not hide the space or separator that follows.
size_t CharSize(std::string_view text, size_t pos) {
    if (IsLeadByte(static_cast<unsigned char>(text[pos])) && pos + 1 < text.size() &&
        IsTrailByte(static_cast<unsigned char>(text[pos + 1])))
        return 2;
    return 1;
}

// True when the text's characters from `pos` end exactly at `end`. A marker that ends in a lone
// lead byte would otherwise match the first half of a character, and the search after it would
// start inside that character.
bool EndsOnBoundary(std::string_view text, size_t pos, size_t end) {
    while (pos < end)
        pos += CharSize(text, pos);
    return pos == end;
}

// FindText for a `from` that is known to be a character boundary.
size_t FindFromBoundary(std::string_view text, std::string_view what, size_t pos) {
    if (what.empty())
        return pos <= text.size() ? pos : std::string_view::npos;
    const char first = what.front();
    const bool endsInLead = IsLeadByte(static_cast<unsigned char>(what.back()));
    while (pos + what.size() <= text.size()) {
        // The first byte rules out most places before the full comparison.
        if (text[pos] == first && text.compare(pos, what.size(), what) == 0 &&
            (!endsInLead || EndsOnBoundary(text, pos, pos + what.size())))
            return pos;
        pos += CharSize(text, pos);
    }
    return std::string_view::npos;
}

}  // namespace

std::string Gbk(std::string_view utf8) {
    return Convert(utf8, "CP936", "UTF-8", Source::Utf8);
}

std::string ToUtf8(std::string_view gbk) {
    return Convert(gbk, "UTF-8", "CP936", Source::Gbk);
}

std::string Utf16ToUtf8(std::string_view utf16, bool bigEndian) {
    return Convert(utf16, "UTF-8", bigEndian ? "UTF-16BE" : "UTF-16LE", Source::Utf16);
}

bool IsLeadByte(unsigned char byte) {
    return byte >= 0x81 && byte <= 0xFE;
}

size_t FindText(std::string_view text, std::string_view what, size_t from) {
    if (from > text.size())
        return std::string_view::npos;
    size_t pos = 0;
    while (pos < from)
        pos += CharSize(text, pos);
    return FindFromBoundary(text, what, pos);
}

size_t FindLastText(std::string_view text, std::string_view what) {
    size_t last = std::string_view::npos;
    for (size_t pos = FindFromBoundary(text, what, 0); pos != std::string_view::npos;
         pos = FindFromBoundary(text, what, pos + CharSize(text, pos))) {
        last = pos;
        if (pos >= text.size())
            break;
    }
    return last;
}

bool ContainsText(std::string_view text, std::string_view what) {
    return FindText(text, what) != std::string_view::npos;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

bool EndsWith(std::string_view text, std::string_view suffix) {
    if (suffix.size() > text.size())
        return false;
    size_t at = text.size() - suffix.size();
    // Only a match that starts on a character boundary counts.
    size_t pos = 0;
    while (pos < at)
        pos += CharSize(text, pos);
    return pos == at && text.substr(at) == suffix;
}

std::string Trim(std::string_view text) {
    // Walk the characters once, remembering where the first and last non-space ones are.
    size_t begin = std::string_view::npos;
    size_t end = 0;
    for (size_t pos = 0; pos < text.size();) {
        size_t size = CharSize(text, pos);
        bool space =
            text[pos] == ' ' || (size == 2 && static_cast<unsigned char>(text[pos]) == 0xA1 &&
                                 static_cast<unsigned char>(text[pos + 1]) == 0xA1);
        if (!space) {
            if (begin == std::string_view::npos)
                begin = pos;
            end = pos + size;
        }
        pos += size;
    }
    if (begin == std::string_view::npos)
        return {};
    return std::string(text.substr(begin, end - begin));
}

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
    if (from.empty())
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    for (size_t hit = FindText(text, from); hit != std::string_view::npos;
         hit = FindFromBoundary(text, from, pos)) {
        out.append(text.substr(pos, hit - pos));
        out.append(to);
        pos = hit + from.size();
    }
    out.append(text.substr(pos));
    return out;
}

std::string TextBetween(std::string_view text, std::string_view start, std::string_view end) {
    size_t first = FindText(text, start);
    if (first == std::string_view::npos || start.empty())
        return {};
    std::string_view rest = text.substr(first + start.size());
    size_t second = FindText(rest, start);
    if (second != std::string_view::npos)
        rest = rest.substr(0, second);
    size_t stop = FindText(rest, end);
    if (stop == std::string_view::npos || end.empty())
        return {};
    return Trim(rest.substr(0, stop));
}

std::vector<std::string> SplitText(std::string_view text, std::string_view separator) {
    std::vector<std::string> pieces;
    if (separator.empty()) {
        pieces.emplace_back(text);
        return pieces;
    }
    size_t pos = 0;
    for (size_t hit = FindText(text, separator); hit != std::string_view::npos;
         hit = FindFromBoundary(text, separator, pos)) {
        pieces.emplace_back(text.substr(pos, hit - pos));
        pos = hit + separator.size();
    }
    pieces.emplace_back(text.substr(pos));
    return pieces;
}

std::string ToLowerAscii(std::string_view text) {
    std::string out(text);
    for (size_t pos = 0; pos < out.size();) {
        size_t size = CharSize(out, pos);
        if (size == 1 && out[pos] >= 'A' && out[pos] <= 'Z')
            out[pos] = static_cast<char>(out[pos] + 32);
        pos += size;
    }
    return out;
}

std::string ToUpperAscii(std::string_view text) {
    std::string out(text);
    for (size_t pos = 0; pos < out.size();) {
        size_t size = CharSize(out, pos);
        if (size == 1 && out[pos] >= 'a' && out[pos] <= 'z')
            out[pos] = static_cast<char>(out[pos] - 32);
        pos += size;
    }
    return out;
}

}  // namespace norla
