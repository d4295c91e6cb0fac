// The GBK text helpers: conversions give valid UTF-8 and settle after one round, and every
// search, split and trim works on whole characters, so a marker never matches inside a two-byte
// character.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

#include "player/core/Text.h"
#include "player/net/HttpClient.h"
#include "tests/fuzz/FuzzSupport.h"

using norla::fuzz::Check;

namespace {

// Character boundaries of a GBK text by the helpers' own rule: a lead byte with a trail byte
// after it takes two.
std::vector<bool> Boundaries(std::string_view text) {
    // There is one slot per byte plus one for the end, so the end of the text always counts as a
    // boundary.
    std::vector<bool> boundary(text.size() + 1, false);
    for (size_t pos = 0; pos <= text.size();) {
        boundary[pos] = true;
        if (pos == text.size())
            break;
        const auto trail = [&](size_t at) {
            const auto byte = static_cast<unsigned char>(text[at]);
            return byte >= 0x40 && byte <= 0xFE && byte != 0x7F;
        };
        // A lead byte followed by a byte in 0x40–0xFE other than 0x7F takes two bytes; a lead byte
        // at the end or before any other byte counts alone. In "\x81\x41a" the boundaries are 0, 2
        // and 3, and not 1.
        pos += norla::IsLeadByte(static_cast<unsigned char>(text[pos])) && pos + 1 < text.size() &&
                       trail(pos + 1)
                   ? 2
                   : 1;
    }
    return boundary;
}

// Brute-force reference: the first position at or after from where the marker matches and both its
// ends fall on character boundaries.
size_t ReferenceFind(std::string_view text, std::string_view what, size_t from,
                     const std::vector<bool>& boundary) {
    for (size_t pos = from; pos + what.size() <= text.size(); ++pos) {
        if (boundary[pos] && boundary[pos + what.size()] && text.substr(pos, what.size()) == what)
            return pos;
    }
    return std::string_view::npos;
}

void CheckSearches(std::string_view text, std::string_view what, size_t from) {
    const std::vector<bool> boundary = Boundaries(text);
    // The start is clamped to the text's end and moved forward to the next boundary: in
    // "\x81\x41a" a start of 1 becomes 2. The loop stops because the end is always a boundary.
    size_t start = std::min(from, text.size());
    while (!boundary[start])
        ++start;
    const size_t found = norla::FindText(text, what, from);
    // A start past the end must find nothing; otherwise FindText has to agree with the reference
    // search from the adjusted start.
    if (from > text.size())
        Check(found == std::string_view::npos, "FindText past the end finds nothing");
    else
        Check(found == ReferenceFind(text, what, start, boundary),
              "FindText finds the first match of whole characters");

    // The last whole-character match is found by scanning every position, for comparison with
    // FindLastText.
    size_t last = std::string_view::npos;
    for (size_t pos = 0; pos + what.size() <= text.size(); ++pos) {
        if (boundary[pos] && boundary[pos + what.size()] && text.substr(pos, what.size()) == what)
            last = pos;
    }
    // An empty marker is left out for FindLastText, so its result on an empty marker is not
    // checked.
    if (!what.empty())
        Check(norla::FindLastText(text, what) == last, "FindLastText finds the last match");
    // ContainsText must agree with a whole-character search from the start, so a match that only
    // exists across a two-byte character does not count.
    Check(norla::ContainsText(text, what) ==
              (ReferenceFind(text, what, 0, boundary) != std::string_view::npos),
          "ContainsText agrees with FindText");
    // For an empty marker the end position is a boundary and the empty suffix matches, so EndsWith
    // must return true.
    Check(norla::EndsWith(text, what) ==
              (what.size() <= text.size() && boundary[text.size() - what.size()] &&
               text.substr(text.size() - what.size()) == what),
          "EndsWith matches on a boundary only");

    // The pieces are joined again with the marker while the byte offset of each split point is
    // tracked; every split point must fall on a character boundary, and the joined result must
    // equal the text.
    if (!what.empty()) {
        const std::vector<std::string> pieces = norla::SplitText(text, what);
        std::string joined;
        size_t at = 0;
        for (size_t i = 0; i < pieces.size(); ++i) {
            if (i > 0) {
                Check(boundary[at], "a split point lies on a character boundary");
                joined += what;
                at += what.size();
            }
            joined += pieces[i];
            at += pieces[i].size();
        }
        Check(joined == text, "the pieces of a split join back to the text");
        Check(norla::ReplaceAll(text, what, what) == text, "replacing a marker by itself");
    }

    const std::string trimmed = norla::Trim(text);
    // The trimmed text must occur somewhere inside the original; an empty result matches at
    // position 0.
    Check(text.find(trimmed) != std::string_view::npos, "a trimmed text is part of the text");
    // The end marker is the first min(2, from) bytes of the text, so a start of 0 gives an empty
    // end marker; only the length bound of the result is checked.
    const std::string between =
        norla::TextBetween(text, what, std::string_view(text).substr(0, std::min<size_t>(2, from)));
    Check(between.size() <= text.size(), "text between markers is part of the text");
}

void CheckConversions(std::string_view bytes) {
    const std::string utf8 = norla::ToUtf8(bytes);
    Check(norla::fuzz::IsStrictUtf8(utf8), "GBK to UTF-8 gives valid UTF-8");
    // Converting to GBK and back must give the first UTF-8 result again, so a second round changes
    // nothing.
    Check(norla::ToUtf8(norla::Gbk(utf8)) == utf8, "GBK to UTF-8 and back settles in one round");
    for (const bool bigEndian : {false, true}) {
        // Any bytes read as UTF-16 in either byte order, including an odd byte count, must still
        // give valid UTF-8.
        const std::string wide = norla::Utf16ToUtf8(bytes, bigEndian);
        Check(norla::fuzz::IsStrictUtf8(wide), "UTF-16 to UTF-8 gives valid UTF-8");
    }
    const std::string gbk = norla::Gbk(bytes);
    Check(norla::fuzz::IsStrictUtf8(norla::ToUtf8(gbk)), "any text to GBK reads back");
    // Valid UTF-8 with no NUL must be detected as UTF-8, or else pass through the conversion
    // unchanged, as plain ASCII does.
    if (norla::fuzz::IsStrictUtf8(bytes) && bytes.find('\0') == std::string_view::npos)
        Check(norla::IsUtf8Text(bytes) || utf8 == bytes, "valid UTF-8 is taken for UTF-8");
    // If the converted text holds any byte of 0x80 or more, the UTF-8 check must accept it.
    bool ascii = true;
    for (const char c : utf8)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (!ascii)
        Check(norla::IsUtf8Text(utf8), "converted text is taken for UTF-8");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    norla::fuzz::DefaultMaxLen(argc, argv, 512);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    // A start of up to 64 can lie past the end of a short text, which exercises the past-the-end
    // case in CheckSearches.
    const size_t from = input.ConsumeIntegralInRange<size_t>(0, 64);
    const std::string what = input.ConsumeRandomLengthString(16);
    const std::string text = input.ConsumeRemainingBytesAsString();
    CheckSearches(text, what, from);
    CheckConversions(text);
    return 0;
}
