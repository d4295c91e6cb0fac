/*
 * Keeps the history of addresses opened by hand. Load reads the file into the drop-down items and
 * appends the clear entry. Save writes the new address first, followed by up to kUrlHistoryKept of
 * the current items. Select either reports an entry or deletes the file and reloads. Save writes
 * from whatever items_ Load last read, and it skips the clear entry, so that entry never lands in
 * the file.
 */
#include "player/sources/UrlHistory.h"

#include <unistd.h>

#include <algorithm>
#include <optional>
#include <system_error>

#include "player/core/AtomicFile.h"
#include "player/core/Text.h"

namespace norla {
namespace {

// Lines are split and joined only on CR LF, so a lone LF stays inside a line until Trim sees it.
constexpr std::string_view kLineEnd = "\r\n";

// An existing history that may not be written stays as it is: the rename would replace it.
bool WriteHistoryFile(const std::filesystem::path& file, std::string_view bytes,
                      const std::function<bool()>& beforeCommit) {
    std::error_code error;
    if (std::filesystem::exists(file, error) && access(file.c_str(), W_OK) != 0)
        return false;
    // Private: the addresses show what the user watched.
    return WriteFileAtomically(file, bytes, 0600, beforeCommit);
}

// The whole file, or nullopt when it is missing or cannot be read (a folder, say).
std::optional<std::string> ReadHistoryFile(const std::filesystem::path& file) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error))
        return std::nullopt;
    FileContent content = ReadFileContent(file);
    // A partial read counts as unreadable, so Load then shows only the clear entry rather than a
    // cut-off history.
    if (!content.whole)
        return std::nullopt;
    return std::move(content.bytes);
}

}  // namespace

std::string ClearHistoryEntry() {
    return Gbk("清空历史记录...");
}

std::optional<std::string> ClipboardPrefill(std::string_view clipboardText) {
    if (!ContainsText(clipboardText, "://"))
        return std::nullopt;
    return Trim(clipboardText);
}

UrlHistory::UrlHistory(std::filesystem::path file) : file_(std::move(file)) {}

void UrlHistory::Load() {
    items_.clear();
    if (std::optional<std::string> text = ReadHistoryFile(file_)) {
        for (const std::string& line : SplitText(*text, kLineEnd))
            items_.push_back(Trim(line));
    }
    items_.push_back(ClearHistoryEntry());
}

bool UrlHistory::Save(std::string_view fieldText, PlayRecord& record, std::string& lastAddress) {
    const std::string address = Trim(fieldText);
    lastAddress = address;
    record.title = address;
    const std::string clearEntry = ClearHistoryEntry();
    std::string text = address;
    // Example: after Load of a 1000-line file there are 1001 items, but only the first 1000 are
    // examined, so the clear entry at index 1000 is never reached here.
    const size_t examined = std::min(items_.size(), kUrlHistoryKept);
    for (size_t i = 0; i < examined; ++i) {
        const std::string& item = items_[i];
        // Empty lines, the clear entry and an exact copy of the typed text are left out, so
        // re-entering an address moves it to the top instead of repeating it.
        if (item.empty() || item == fieldText || item == clearEntry)
            continue;
        text.append(kLineEnd);
        text.append(item);
    }
    return WriteHistoryFile(file_, text, beforeCommit_);
}

bool UrlHistory::Confirm(std::string_view fieldText, PlayRecord& record, std::string& lastAddress) {
    return ContainsText(fieldText, "://") && Save(fieldText, record, lastAddress);
}

UrlHistory::Selection UrlHistory::Select(size_t index) {
    if (items_.empty() || index >= items_.size())
        return Selection::None;
    // Every index but the last is a stored entry; after Load, the last item is the clear entry.
    if (index + 1 < items_.size())
        return Selection::Entry;
    std::error_code error;
    // A missing file or a failed removal leaves items_ untouched and reports ClearFailed.
    if (!std::filesystem::is_regular_file(file_, error) || !std::filesystem::remove(file_, error)) {
        return Selection::ClearFailed;
    }
    Load();
    return Selection::Cleared;
}

}  // namespace norla
