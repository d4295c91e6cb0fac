/*
 * Keeps resume positions as a JSON array of {item, at, when} objects in one file. Every Read and
 * Keep reads the whole file again, so nothing is held between calls. Keep drops the item's old
 * entry, adds the new one unless the position is near either end, trims to the most recently kept
 * entries, and rewrites the file atomically.
 */
#include "player/films/ResumePositions.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "player/core/AtomicFile.h"
#include "player/core/Text.h"

namespace norla {
namespace {

using Json = nlohmann::json;

// Well past kMostResumePositions entries of long item addresses.
constexpr size_t kLargestFile = size_t{2} << 20;

struct Kept {
    std::string item;  // UTF-8, as in the file
    int64_t position = 0;
    int64_t when = 0;
};

// A file that cannot be read whole, is larger than kLargestFile or is not a JSON array gives an
// empty list; parsing is done without exceptions, so bad JSON just yields no array. Entries
// without a string "item" or an integer "at" are skipped, and a missing or non-integer "when"
// reads as 0, which puts the entry among the first dropped when trimming.
std::vector<Kept> ReadAll(const std::filesystem::path& file) {
    std::vector<Kept> all;
    const FileContent content = ReadFileContent(file);
    if (!content.whole || content.bytes.size() > kLargestFile)
        return all;
    const Json root = Json::parse(content.bytes, nullptr, false);
    if (!root.is_array())
        return all;
    for (const Json& entry : root) {
        if (!entry.is_object())
            continue;
        const auto item = entry.find("item");
        const auto at = entry.find("at");
        const auto when = entry.find("when");
        if (item == entry.end() || !item->is_string() || at == entry.end() ||
            !at->is_number_integer())
            continue;
        all.push_back(
            {item->get<std::string>(), at->get<int64_t>(),
             when != entry.end() && when->is_number_integer() ? when->get<int64_t>() : 0});
    }
    return all;
}

}  // namespace

// A duration of 0 or less never counts as the end; with a duration of 600, any position from 590
// on does.
bool PlayedToEnd(int64_t position, int64_t duration) {
    return duration > 0 && position >= duration - kEndSeconds;
}

std::filesystem::path ResumePositions::FileIn(const std::filesystem::path& runDirectory) {
    return runDirectory / "xtream" / "positions.json";
}

// Keys are compared as UTF-8, the form the file holds; the first matching entry wins and a
// negative kept position reads as 0.
int64_t ResumePositions::Read(std::string_view item) const {
    const std::string key = ToUtf8(item);
    for (const Kept& kept : ReadAll(file_)) {
        if (kept.item == key)
            return std::max<int64_t>(kept.position, 0);
    }
    return 0;
}

bool ResumePositions::Keep(std::string_view item, int64_t position, int64_t duration, int64_t now) {
    const std::string key = ToUtf8(item);
    std::vector<Kept> all = ReadAll(file_);
    const auto old =
        std::find_if(all.begin(), all.end(), [&](const Kept& kept) { return kept.item == key; });
    // With a duration of 3600, a position of 3 is forgotten as too early and 3592 as played to the
    // end, since 3592 >= 3590.
    const bool forget = position < kLeastResumeSeconds || PlayedToEnd(position, duration);
    if (old != all.end()) {
        // The same position is already kept: nothing is written and its "when" stays as it was.
        if (!forget && old->position == position)
            return true;
        all.erase(old);
    } else if (forget) {
        // Nothing kept and nothing to keep: the file is left untouched.
        return true;
    }
    if (!forget)
        all.push_back({key, position, now});
    // Newest first by "when"; the stable sort keeps file order among equal times, and the oldest
    // beyond kMostResumePositions are cut off.
    if (all.size() > kMostResumePositions) {
        std::stable_sort(all.begin(), all.end(),
                         [](const Kept& a, const Kept& b) { return a.when > b.when; });
        all.resize(kMostResumePositions);
    }
    Json root = Json::array();
    for (const Kept& kept : all)
        root.push_back({{"item", kept.item}, {"at", kept.position}, {"when", kept.when}});
    // The folder is made first; dumping replaces invalid UTF-8 instead of throwing, and the file
    // is written with mode 0600.
    return EnsurePrivateFolder(file_.parent_path()) &&
           WriteFileAtomically(file_, root.dump(-1, ' ', false, Json::error_handler_t::replace),
                               0600);
}

}  // namespace norla
