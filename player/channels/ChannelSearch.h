#pragma once
// The local page's search outside the page: which channels a search text keeps. It matches as
// the page's own script does (the trimmed text inside the name, both folded to one form and
// lower case), so the programme guide shows the same channels the page does.
#include <string>
#include <string_view>
#include <vector>

#include "player/channels/CustomList.h"

namespace norla {

// A search text longer than this is cut: it comes from a page field.
inline constexpr size_t kLongestChannelSearch = 256;

// Folds a GBK text to lower-case UTF-8, with full-width letters, digits and signs, numbered
// signs (①, ⑴, ⒈) and Roman numerals written as their plain letters and digits.
std::string FoldForSearch(std::string_view gbk);
// Whether a channel named `name` shows while the page's search field holds `search` (GBK).
bool MatchesChannelSearch(std::string_view name, std::string_view search);
// The channels that show, in their order; all of them for an empty or blank search.
std::vector<ChannelEntry> ChannelsMatching(const std::vector<ChannelEntry>& channels,
                                           std::string_view search);

}  // namespace norla
