#include "player/sources/SourceList.h"

#include "player/core/Text.h"

namespace norla {

bool HasSchemeSeparator(std::string_view text) {
    return !text.empty() && FindText(text, "://", 1) != std::string_view::npos;
}

std::vector<SourceEntry> ParseSourceList(std::string_view addressText, const SourceFilter& accept) {
    std::vector<SourceEntry> entries;
    for (const std::string& piece : SplitText(addressText, "#")) {
        const std::vector<std::string> parts = SplitText(piece, "$");
        std::string address = Trim(parts[0]);
        // Checked after trimming: " ://x" names no scheme either.
        const bool item =
            StartsWith(address, kAccountItemScheme) && address.size() > kAccountItemScheme.size();
        if ((!HasSchemeSeparator(address) && !item) || (accept && !accept(address)))
            continue;
        const int32_t n = static_cast<int32_t>(entries.size()) + 1;
        std::string label = Gbk("源") + std::to_string(n);
        // Two or more "$" keep only the address: the label is ambiguous then.
        if (parts.size() == 2)
            label += "-" + Trim(parts[1]);
        entries.push_back({n, std::move(address), std::move(label)});
    }
    return entries;
}

}  // namespace norla
