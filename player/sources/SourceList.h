#pragma once
// The sources of the current channel. An address text holds sources separated by "#", each an
// address optionally followed by "$" and a label.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace norla {

struct SourceEntry {
    int32_t index = 0;    // 1-based
    std::string address;  // trimmed
    std::string label;    // "源<n>" or "源<n>-<label>", the sources menu text
};

// Sources menu command of source `index`: 1000 + index.
constexpr int32_t SourceMenuId(int32_t index) {
    return 1000 + index;
}

// True when "://" occurs after the first character: the text may be played as a source.
bool HasSchemeSeparator(std::string_view text);

// An item of an account the user listed ("xtream:<line name>/<kind>/<id>"): no "://", yet a
// source, made into the stream's address only when the engine opens it.
inline constexpr std::string_view kAccountItemScheme = "xtream:";

// Splits an address text into its accepted sources (addresses with a scheme, and account
// items), numbered from 1. A piece whose address `accept` refuses is skipped like one without a
// scheme.
using SourceFilter = std::function<bool(std::string_view address)>;
std::vector<SourceEntry> ParseSourceList(std::string_view addressText,
                                         const SourceFilter& accept = nullptr);

}  // namespace norla
