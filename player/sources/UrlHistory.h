#pragma once
// The history of addresses opened by hand ("urllist.ini" in the run directory): one address a
// line, CR LF between lines, newest first, code page 936. The drop-down list shows the entries
// and then the clear entry, which is never written.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "player/sources/PlayRecord.h"

namespace norla {

// At most this many entries of the old list are kept behind a new address.
inline constexpr size_t kUrlHistoryKept = 1000;

// "清空历史记录...": the last item of the list; choosing it deletes the history.
std::string ClearHistoryEntry();

// What the open-URL window's field starts with: clipboard text with "://", trimmed; otherwise
// nothing.
std::optional<std::string> ClipboardPrefill(std::string_view clipboardText);

class UrlHistory {
  public:
    explicit UrlHistory(std::filesystem::path file);

    // The items of the drop-down list: the file's lines, trimmed, then the clear entry.
    const std::vector<std::string>& Items() const { return items_; }
    const std::filesystem::path& File() const { return file_; }

    // Rereads the file into the items.
    void Load();

    // Stores `fieldText` (trimmed) as the newest entry; it also becomes `lastAddress` and the
    // record's title. True when the file was written: only then is the address played.
    bool Save(std::string_view fieldText, PlayRecord& record, std::string& lastAddress);

    // OK of the open-URL window: saves only a text with "://". True when it is to be played.
    bool Confirm(std::string_view fieldText, PlayRecord& record, std::string& lastAddress);

    enum class Selection { None, Entry, Cleared, ClearFailed };
    // A selection of item `index`: an entry goes into the text field; the clear entry deletes
    // the file and reloads the items (left as they were when deleting fails).
    Selection Select(size_t index);

    // Runs between writing the new file and putting it in place; false abandons the write there,
    // as a crash would. Lets tests stage that crash.
    void SetBeforeCommitForTest(std::function<bool()> hook) { beforeCommit_ = std::move(hook); }

  private:
    std::filesystem::path file_;
    std::vector<std::string> items_;
    std::function<bool()> beforeCommit_;
};

}  // namespace norla
