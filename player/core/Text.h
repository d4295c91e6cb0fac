#pragma once
// Texts inside the player are byte strings in code page 936 (GBK). These helpers are the only
// place where text is converted, and they step over two-byte characters so that a marker never
// matches across a character boundary.
#include <string>
#include <string_view>
#include <vector>

namespace norla {

// UTF-8 (source literals, Qt, JSON, HTTP) to code page 936. Characters the code page cannot hold
// become '?'. Use it for every Chinese literal: Gbk("正在打开").
std::string Gbk(std::string_view utf8);
// The same for a text whose buffer can be reused: UTF-8 never takes fewer bytes.
void GbkInPlace(std::string& utf8);
// Code page 936 to UTF-8. Bytes that are not valid GBK become '?'.
std::string ToUtf8(std::string_view gbk);
// The same appended to `out`, so that a caller can keep one buffer for a large text.
void AppendUtf8(std::string_view gbk, std::string& out);

// UTF-16 without its byte-order mark to UTF-8. A lone surrogate becomes '?'; an odd last byte too.
std::string Utf16ToUtf8(std::string_view utf16, bool bigEndian);

// True for a byte that starts a two-byte GBK character (0x81..0xFE).
inline bool IsLeadByte(unsigned char byte) {
    return byte >= 0x81 && byte <= 0xFE;
}

// Position of the first occurrence of `what` at or after `from` that starts on a character
// boundary, or std::string_view::npos. An empty `what` is found at `from`.
size_t FindText(std::string_view text, std::string_view what, size_t from = 0);
// Like FindText but the last occurrence.
size_t FindLastText(std::string_view text, std::string_view what);
bool ContainsText(std::string_view text, std::string_view what);
bool StartsWith(std::string_view text, std::string_view prefix);
bool EndsWith(std::string_view text, std::string_view suffix);

// Removes ASCII spaces and the full-width space (A1 A1) at both ends; tabs and line breaks stay.
std::string Trim(std::string_view text);
// The same without a copy.
std::string_view TrimmedView(std::string_view text);
// Replaces every occurrence left to right without rescanning replaced text.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);
// Text between markers: empty when `start` is missing; otherwise the text after its first
// occurrence (up to its second occurrence if any); if `end` occurs in that piece, the part before
// it, trimmed; otherwise empty.
std::string TextBetween(std::string_view text, std::string_view start, std::string_view end);
// Splits at every occurrence of `separator` (boundary aware). An empty text gives one empty piece.
std::vector<std::string> SplitText(std::string_view text, std::string_view separator);

std::string ToLowerAscii(std::string_view text);
std::string ToUpperAscii(std::string_view text);

}  // namespace norla
