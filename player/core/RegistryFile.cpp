/*
 * Reads and edits one section of a REGEDIT4-style text while keeping every other line byte for
 * byte. Parse turns each line into an entry holding its raw text and whether it lies in the wanted
 * section; a value line there also gets its lower-cased name and parsed value. A hex value
 * continued over backslash lines becomes a single entry. Find reads the last definition of a name,
 * the setters rewrite the first one and drop the rest, and Serialize joins the raw lines, each
 * followed by a newline.
 */
#include "player/core/RegistryFile.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "player/core/Hex.h"
#include "player/core/Text.h"

namespace norla {
namespace {

constexpr std::string_view kHeader = "REGEDIT4";

std::string_view TrimEnd(std::string_view text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

std::string_view TrimStart(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    return text;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           ToLowerAscii(text.substr(0, prefix.size())) == ToLowerAscii(prefix);
}

std::string CutAtZero(std::string text) {
    // find gives npos when there is no zero byte, and min then keeps the whole text.
    text.resize(std::min(text.size(), text.find('\0')));
    return text;
}

// The quoted text at the start of `text` (escapes \\ and \" undone, byte by byte, as they were
// written); `text` is left after the closing quote. nullopt when the quote never closes.
std::optional<std::string> TakeQuoted(std::string_view& text) {
    if (text.empty() || text.front() != '"')
        return std::nullopt;
    std::string out;
    for (size_t i = 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            text.remove_prefix(i + 1);
            return out;
        }
        if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '\\' || text[i + 1] == '"')) {
            out.push_back(text[++i]);
            continue;
        }
        out.push_back(c);
    }
    return std::nullopt;
}

std::string Quote(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"')
            out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

std::optional<int32_t> ParseDword(std::string_view digits) {
    // Up to eight hex digits are read as unsigned and kept as their bits: "ffffffff" gives -1,
    // while "100000000" is refused.
    if (digits.empty() || digits.size() > 8)
        return std::nullopt;
    uint32_t value = 0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return static_cast<int32_t>(value);
}

std::string_view Strip(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    // find_last_not_of cannot fail here, because `first` already found a non-blank character.
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// "41,42,00", with white space and line breaks allowed between the bytes.
std::optional<std::string> ParseHexBytes(std::string_view list) {
    std::string out;
    // A blank list, as in "hex(1):" with no bytes, is an empty value rather than an error.
    if (Strip(list).empty())
        return out;
    for (const std::string& item : SplitText(list, ",")) {
        const std::optional<std::string> byte = ParseHex(Strip(item));
        if (!byte || byte->size() != 1)
            return std::nullopt;
        out += *byte;
    }
    return out;
}

RegValue ParseValue(std::string_view text) {
    RegValue value;
    text = TrimEnd(TrimStart(text));
    if (!text.empty() && text.front() == '"') {
        std::optional<std::string> quoted = TakeQuoted(text);
        // A quoted value needs nothing but blanks after its closing quote; otherwise the value
        // keeps its default type.
        if (quoted && TrimStart(text).empty()) {
            value.type = RegValueType::Text;
            value.text = CutAtZero(std::move(*quoted));
        }
        return value;
    }
    if (StartsWithNoCase(text, "dword:")) {
        // The six characters of "dword:" are skipped; digits that fail to parse leave the value at
        // its default.
        if (const std::optional<int32_t> number = ParseDword(text.substr(6))) {
            value.type = RegValueType::Dword;
            value.number = *number;
        }
        return value;
    }
    // hex(1) is plain text and hex(2) expandable text, both as code-page bytes in this format.
    if (StartsWithNoCase(text, "hex(1):") || StartsWithNoCase(text, "hex(2):")) {
        if (std::optional<std::string> bytes = ParseHexBytes(text.substr(7))) {
            value.type = RegValueType::Text;
            value.text = CutAtZero(std::move(*bytes));
        }
    }
    return value;
}

// The section name of a "[...]" line, without a trailing backslash.
std::optional<std::string> SectionName(std::string_view line) {
    line = TrimEnd(line);
    if (line.size() < 2 || line.front() != '[' || line.back() != ']')
        return std::nullopt;
    std::string_view name = line.substr(1, line.size() - 2);
    if (!name.empty() && name.back() == '\\')
        name.remove_suffix(1);
    // Lower-cased, so that "[Software\Foo]" and "[software\foo\]" name the same section.
    return ToLowerAscii(name);
}

std::vector<std::string_view> SplitLines(std::string_view bytes) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos)
            end = bytes.size();
        std::string_view line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        // A final newline ends the last line without adding an empty one: "a\nb\n" gives two
        // lines, which Serialize writes back unchanged.
        start = end + 1;
    }
    return lines;
}

}  // namespace

RegistryFile RegistryFile::Parse(std::string_view bytes, std::string_view section) {
    RegistryFile file;
    file.section_ = std::string(section);
    const std::string wanted = ToLowerAscii(section);
    const std::vector<std::string_view> lines = SplitLines(bytes);
    bool inKey = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        Entry entry;
        entry.raw = std::string(lines[i]);
        if (const std::optional<std::string> name = SectionName(lines[i])) {
            // Every section header sets inKey afresh, so a later header of another section ends
            // the wanted one.
            inKey = *name == wanted;
            entry.keyHeader = inKey;
        }
        entry.inKey = inKey;
        std::string_view rest = lines[i];
        std::optional<std::string> name;
        // Only lines of the wanted section other than its header are read for a quoted name; lines
        // that do not start with a quote, such as "@=...", get no name.
        if (inKey && !entry.keyHeader)
            name = TakeQuoted(rest);
        rest = TrimStart(rest);
        if (name && !name->empty() && !rest.empty() && rest.front() == '=') {
            rest.remove_prefix(1);
            std::string valueText(rest);
            // A long hex value goes on over lines that end in a backslash.
            if (StartsWithNoCase(TrimStart(rest), "hex")) {
                for (;;) {
                    const std::string_view trimmed = TrimEnd(valueText);
                    if (trimmed.empty() || trimmed.back() != '\\')
                        break;
                    // Each continuation keeps a newline between the pieces, which ParseHexBytes
                    // treats as white space: "hex(1):41,\" followed by "  42" gives bytes 41 and
                    // 42.
                    valueText = std::string(trimmed.substr(0, trimmed.size() - 1)) + "\n";
                    // A mark on the file's last line ends the value there, as the blank line
                    // that a later write puts after it does.
                    if (i + 1 >= lines.size())
                        break;
                    valueText += lines[++i];
                    entry.raw += '\n';
                    // The continuation lines become part of the entry's raw text, so replacing the
                    // value replaces all of them.
                    entry.raw += lines[i];
                }
            }
            entry.valueName = ToLowerAscii(*name);
            entry.value = ParseValue(valueText);
        }
        file.entries_.push_back(std::move(entry));
    }
    return file;
}

std::optional<RegValue> RegistryFile::Find(std::string_view name) const {
    const std::string wanted = ToLowerAscii(name);
    // Searched from the end, because the last definition of a name is the one that counts on
    // reading.
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
        if (it->valueName == wanted)
            return it->value;
    }
    return std::nullopt;
}

void RegistryFile::SetDword(std::string_view name, int32_t value) {
    char digits[9];
    // Eight lower-case digits with leading zeros: 255 gives "000000ff" and -1 gives "ffffffff".
    std::snprintf(digits, sizeof digits, "%08x", static_cast<uint32_t>(value));
    SetEntry(name, Quote(name) + "=dword:" + digits, {RegValueType::Dword, value, {}});
}

void RegistryFile::SetText(std::string_view name, std::string_view text) {
    text = text.substr(0, text.find('\0'));
    std::string line = Quote(name) + "=";
    // Text with a line break cannot be a one-line quoted value, so it is written as hex(1) bytes
    // with a closing 00, which CutAtZero drops on reading: "a\nb" gives hex(1):61,0a,62,00.
    if (text.find_first_of("\r\n") == std::string_view::npos) {
        line += Quote(text);
    } else {
        line += "hex(1):";
        for (char c : text)
            line += HexLower(std::string_view(&c, 1)) + ",";
        line += "00";
    }
    SetEntry(name, std::move(line), {RegValueType::Text, 0, std::string(text)});
}

void RegistryFile::SetEntry(std::string_view name, std::string line, RegValue value) {
    Entry entry{std::move(line), true, false, ToLowerAscii(name), std::move(value)};
    // The first definition takes the new value; later ones (which would win on reading) go.
    auto first = std::find_if(entries_.begin(), entries_.end(),
                              [&](const Entry& e) { return e.valueName == entry.valueName; });
    if (first != entries_.end()) {
        const std::string wanted = entry.valueName;
        *first = std::move(entry);
        entries_.erase(std::remove_if(first + 1, entries_.end(),
                                      [&](const Entry& e) { return e.valueName == wanted; }),
                       entries_.end());
        return;
    }
    auto last = std::find_if(entries_.rbegin(), entries_.rend(), [](const Entry& e) {
        // A new name goes right after the last entry that is either the section's header or one of
        // its values.
        return e.keyHeader || (e.inKey && !e.valueName.empty());
    });
    if (last != entries_.rend()) {
        auto at = last.base();
        // A hex value cut off by the end of the file still ends in its continuation mark: a blank
        // line keeps the new value from being read as the rest of it.
        const std::string_view end = TrimEnd(last->raw);
        if (!end.empty() && end.back() == '\\')
            at = entries_.insert(at, Entry{}) + 1;
        entries_.insert(at, std::move(entry));
        return;
    }
    // A file with no lines gets the REGEDIT4 header first; a blank line then separates the new
    // section from any text above it.
    if (entries_.empty())
        entries_.push_back({std::string(kHeader), false, false, {}, {}});
    if (!TrimEnd(entries_.back().raw).empty())
        entries_.push_back({});
    // The header uses the section name as given to Parse, not its lower-cased form.
    entries_.push_back({"[" + section_ + "]", true, true, {}, {}});
    entries_.push_back(std::move(entry));
}

std::string RegistryFile::Serialize() const {
    std::string out;
    for (const Entry& entry : entries_) {
        out += entry.raw;
        out += '\n';
    }
    return out;
}

}  // namespace norla
