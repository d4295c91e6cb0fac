#pragma once
// Channel categories as one readable line for test expectations, shared by the list tests.
#include <string>
#include <vector>

#include "player/channels/CustomList.h"
#include "player/core/Text.h"

namespace norla::test {

enum class CategoryLines { Hidden, Shown };

// "category{name=address,...}" per category, joined by " | ", in UTF-8; with the lines shown,
// "category:line{...}".
inline std::string DescribeCategories(const std::vector<ChannelCategory>& categories,
                                      CategoryLines lines = CategoryLines::Hidden) {
    std::string out;
    for (const ChannelCategory& category : categories) {
        if (!out.empty())
            out += " | ";
        out += ToUtf8(category.name);
        if (lines == CategoryLines::Shown)
            out += ":" + std::to_string(category.line);
        out += "{";
        for (size_t i = 0; i < category.entries.size(); ++i) {
            if (i > 0)
                out += ",";
            out += ToUtf8(category.entries[i].name) + "=" + ToUtf8(category.entries[i].address);
        }
        out += "}";
    }
    return out;
}

}  // namespace norla::test
