#include "player/core/Text.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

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
    out.reserve(input.size() * 2);
    ConvertPiece(static_cast<iconv_t>(cd.get()), input, source, out);
    return out;
}

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The code page's two-byte characters both ways, looked up instead of passed through iconv,
// which costs many times a copy per character (a list of ten thousand channels and its page are
// converted on every build). Made once from iconv itself, so a look-up gives what iconv gives;
// what the tables do not hold (single bytes above ASCII, four-byte UTF-8, mappings that are not
// the same both ways) still goes through iconv.
constexpr size_t kTrails = 0xFF - 0x40;  // trail bytes 0x40..0xFE, 0x7F left unused

size_t PairIndex(unsigned char lead, unsigned char trail) {
    return (lead - 0x81u) * kTrails + (trail - 0x40u);
}

struct CodePageTables {
    // Per two-byte character: its UTF-8 bytes, the first in the lowest byte, the length in the
    // highest; 0 when the table does not hold it.
    std::vector<uint32_t> utf8;
    // Per code point of the basic plane: its two bytes, lead byte high; 0 when not held.
    std::vector<uint16_t> gbk;
};

CodePageTables MakeTables() {
    CodePageTables tables;
    tables.utf8.assign(PairIndex(0xFE, 0xFE) + 1, 0);
    tables.gbk.assign(0x10000, 0);
    IconvHandle toUtf8 = OpenConverter("UTF-8", "CP936");
    IconvHandle toGbk = OpenConverter("CP936", "UTF-8");
    if (!toUtf8 || !toGbk)
        return tables;
    // Every pair once, each on a line of its own: one iconv call for all of them.
    std::string pairs;
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
        for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
            pairs += static_cast<char>(lead);
            pairs += static_cast<char>(trail);
            pairs += '\n';
        }
    }
    std::string decoded;
    ConvertPiece(static_cast<iconv_t>(toUtf8.get()), pairs, Source::Gbk, decoded);
    std::string encoded;
    ConvertPiece(static_cast<iconv_t>(toGbk.get()), decoded, Source::Utf8, encoded);
    std::string_view there = decoded;
    std::string_view back = encoded;
    for (size_t pair = 0; pair + 3 <= pairs.size(); pair += 3) {
        const size_t thereEnd = there.find('\n');
        const size_t backEnd = back.find('\n');
        if (thereEnd == std::string_view::npos || backEnd == std::string_view::npos)
            break;  // iconv took a line break into a character: keep what was read so far
        const std::string_view utf8 = there.substr(0, thereEnd);
        const std::string_view gbk = back.substr(0, backEnd);
        there.remove_prefix(thereEnd + 1);
        back.remove_prefix(backEnd + 1);
        const auto lead = static_cast<unsigned char>(pairs[pair]);
        const auto trail = static_cast<unsigned char>(pairs[pair + 1]);
        if (trail == 0x7F || utf8.size() < 2 || utf8.size() > 3)
            continue;
        uint32_t packed = static_cast<uint32_t>(utf8.size()) << 24;
        for (size_t i = 0; i < utf8.size(); ++i)
            packed |= static_cast<uint32_t>(static_cast<unsigned char>(utf8[i])) << (8 * i);
        tables.utf8[PairIndex(lead, trail)] = packed;
        if (gbk == std::string_view(pairs).substr(pair, 2)) {
            const auto b0 = static_cast<unsigned char>(utf8[0]);
            const auto b1 = static_cast<unsigned char>(utf8[1]);
            const uint32_t point = utf8.size() == 2
                                       ? ((b0 & 0x1Fu) << 6) | (b1 & 0x3Fu)
                                       : ((b0 & 0x0Fu) << 12) | ((b1 & 0x3Fu) << 6) |
                                             (static_cast<unsigned char>(utf8[2]) & 0x3Fu);
            tables.gbk[point] = static_cast<uint16_t>((lead << 8) | trail);
        }
    }
    return tables;
}

const CodePageTables& Tables() {
    static const CodePageTables tables = MakeTables();
    return tables;
}

// Opens the converter for the characters the tables do not hold only when one comes.
class SlowPath {
  public:
    SlowPath(const char* to, const char* from) : to_(to), from_(from) {}
    // Appends the conversion of one character (as iconv's error handling delimits it).
    void Convert(std::string_view character, Source source, std::string& out) {
        if (!opened_) {
            cd_ = OpenConverter(to_, from_);
            opened_ = true;
        }
        if (cd_)
            ConvertPiece(static_cast<iconv_t>(cd_.get()), character, source, out);
        else
            out.append(character);
    }

  private:
    const char* to_;
    const char* from_;
    bool opened_ = false;
    IconvHandle cd_;
};

size_t AsciiRunEnd(const char* text, size_t pos, size_t size) {
    // Eight bytes at a time: lists and pages are mostly addresses and markup.
    while (pos + 8 <= size) {
        uint64_t word;
        std::memcpy(&word, text + pos, sizeof word);
        if ((word & 0x8080808080808080u) != 0)
            break;
        pos += 8;
    }
    while (pos < size && static_cast<unsigned char>(text[pos]) < 0x80)
        ++pos;
    return pos;
}

// UTF-8 to the code page from `in` to `out`, which may be `in` itself: no character takes more
// bytes in the code page than in UTF-8. Returns the bytes written.
size_t Utf8ToGbk(const char* in, size_t size, char* out) {
    const CodePageTables& tables = Tables();
    SlowPath slow("CP936", "UTF-8");
    std::string piece;
    size_t written = 0;
    for (size_t pos = 0; pos < size;) {
        const size_t run = AsciiRunEnd(in, pos, size);
        if (run != pos) {
            if (out + written != in + pos)
                std::memmove(out + written, in + pos, run - pos);
            written += run - pos;
            pos = run;
            if (pos == size)
                break;
        }
        const auto b0 = static_cast<unsigned char>(in[pos]);
        uint32_t point = 0;
        size_t length = 0;
        if (b0 >= 0xC2 && b0 <= 0xDF && pos + 1 < size &&
            IsContinuation(static_cast<unsigned char>(in[pos + 1]))) {
            point = ((b0 & 0x1Fu) << 6) | (static_cast<unsigned char>(in[pos + 1]) & 0x3Fu);
            length = 2;
        } else if (b0 >= 0xE0 && b0 <= 0xEF && pos + 2 < size &&
                   IsContinuation(static_cast<unsigned char>(in[pos + 1])) &&
                   IsContinuation(static_cast<unsigned char>(in[pos + 2]))) {
            point = ((b0 & 0x0Fu) << 12) |
                    ((static_cast<unsigned char>(in[pos + 1]) & 0x3Fu) << 6) |
                    (static_cast<unsigned char>(in[pos + 2]) & 0x3Fu);
            length = point >= 0x800 ? 3 : 0;  // an overlong form is no character
        }
        if (length != 0 && tables.gbk[point] != 0) {
            out[written++] = static_cast<char>(tables.gbk[point] >> 8);
            out[written++] = static_cast<char>(tables.gbk[point] & 0xFF);
            pos += length;
            continue;
        }
        size_t skip = 1;
        const size_t sequence = Utf8SequenceLength(b0);
        while (skip < sequence && pos + skip < size &&
               IsContinuation(static_cast<unsigned char>(in[pos + skip])))
            ++skip;
        piece.clear();
        slow.Convert(std::string_view(in + pos, skip), Source::Utf8, piece);
        std::memcpy(out + written, piece.data(), piece.size());
        written += piece.size();
        pos += skip;
    }
    return written;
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
    std::string out(utf8.size(), '\0');
    out.resize(Utf8ToGbk(utf8.data(), utf8.size(), out.data()));
    return out;
}

void GbkInPlace(std::string& text) {
    text.resize(Utf8ToGbk(text.data(), text.size(), text.data()));
}

std::string ToUtf8(std::string_view gbk) {
    std::string out;
    AppendUtf8(gbk, out);
    return out;
}

void AppendUtf8(std::string_view gbk, std::string& out) {
    const CodePageTables& tables = Tables();
    SlowPath slow("UTF-8", "CP936");
    // Two bytes become at most three, besides the rare single bytes above ASCII.
    out.reserve(out.size() + gbk.size() + gbk.size() / 2 + 16);
    const size_t size = gbk.size();
    for (size_t pos = 0; pos < size;) {
        const size_t run = AsciiRunEnd(gbk.data(), pos, size);
        out.append(gbk.data() + pos, run - pos);
        pos = run;
        if (pos == size)
            break;
        const auto lead = static_cast<unsigned char>(gbk[pos]);
        const auto trail = pos + 1 < size ? static_cast<unsigned char>(gbk[pos + 1]) : 0;
        const bool pair = IsLeadByte(lead) && IsTrailByte(trail);
        if (pair && tables.utf8[PairIndex(lead, trail)] != 0) {
            const uint32_t packed = tables.utf8[PairIndex(lead, trail)];
            const char bytes[3] = {static_cast<char>(packed & 0xFF),
                                   static_cast<char>((packed >> 8) & 0xFF),
                                   static_cast<char>((packed >> 16) & 0xFF)};
            out.append(bytes, packed >> 24);
            pos += 2;
            continue;
        }
        const size_t skip = pair ? 2 : 1;
        slow.Convert(gbk.substr(pos, skip), Source::Gbk, out);
        pos += skip;
    }
}

std::string Utf16ToUtf8(std::string_view utf16, bool bigEndian) {
    return Convert(utf16, "UTF-8", bigEndian ? "UTF-16BE" : "UTF-16LE", Source::Utf16);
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
    return std::string(TrimmedView(text));
}

std::string_view TrimmedView(std::string_view text) {
    const auto wideSpaceAt = [&text](size_t pos) {
        return pos + 1 < text.size() && static_cast<unsigned char>(text[pos]) == 0xA1 &&
               static_cast<unsigned char>(text[pos + 1]) == 0xA1;
    };
    size_t begin = 0;
    while (begin < text.size() && (text[begin] == ' ' || wideSpaceAt(begin)))
        begin += text[begin] == ' ' ? 1 : 2;
    text.remove_prefix(begin);
    for (;;) {
        // A space byte is never the second byte of a character.
        while (!text.empty() && text.back() == ' ')
            text.remove_suffix(1);
        if (text.size() < 2 || !wideSpaceAt(text.size() - 2))
            return text;
        // Whether the last two bytes are one character depends on the characters before them.
        size_t pos = 0;
        while (pos < text.size() - 2)
            pos += CharSize(text, pos);
        if (pos != text.size() - 2)
            return text;
        text.remove_suffix(2);
    }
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
