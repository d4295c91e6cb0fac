/*
 * Keeps programme reminders as a list sorted by start and mirrors every change into a
 * tab-separated UTF-8 file, while the strings in memory stay GBK. The constructor reads and
 * filters the file and writes it back only when it dropped something. Add and TakeDue keep the
 * order and rewrite the whole file through Save.
 */
#include "player/reminders/Reminders.h"

#include <algorithm>
#include <charconv>
#include <system_error>

#include "player/core/AtomicFile.h"
#include "player/core/Text.h"

namespace norla {
namespace {

constexpr mode_t kPrivateFile = 0600;
constexpr size_t kFields = 5;

// Tabs and line breaks would split the line; other controls have no business in it either.
std::string OneField(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        // Each control byte becomes a space, so a reminder always stays one line of exactly five
        // tab-separated fields.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    }
    return out;
}

bool ReadNumber(std::string_view text, int64_t& value) {
    // The whole field must be a number: "12x" is refused, because the parse has to end at the
    // field's end.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

Reminders::Reminders(std::filesystem::path runDirectory, int64_t now)
    : file_(std::move(runDirectory) / kRemindersFile) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file_, error);
    // A missing file, a failed size query or an oversized file leaves the list empty and the file
    // untouched.
    if (error || size > kLargestRemindersFile)
        return;
    const FileContent content = ReadFileContent(file_);
    if (!content.whole)
        return;
    bool dropped = false;
    for (const std::string& line : SplitText(content.bytes, "\n")) {
        const std::vector<std::string> fields = SplitText(line, "\t");
        Reminder reminder;
        if (fields.size() != kFields || !ReadNumber(fields[0], reminder.start) ||
            !ReadNumber(fields[1], reminder.stop) || list_.size() >= kMostReminders) {
            // Blank lines, such as the empty piece after the final "\n", do not force a rewrite. A
            // malformed line, or one beyond kMostReminders, does.
            dropped = dropped || !Trim(line).empty();
            continue;
        }
        if (reminder.start <= now) {
            dropped = true;
            continue;
        }
        reminder.channel = Gbk(fields[2]);
        reminder.title = Gbk(fields[3]);
        reminder.address = Gbk(fields[4]);
        list_.push_back(std::move(reminder));
    }
    // The stable sort keeps the file's order among equal starts.
    std::stable_sort(list_.begin(), list_.end(),
                     [](const Reminder& a, const Reminder& b) { return a.start < b.start; });
    if (dropped)
        Save();
}

bool Reminders::Has(std::string_view channel, int64_t start) const {
    return std::any_of(list_.begin(), list_.end(),
                       [&](const Reminder& r) { return r.start == start && r.channel == channel; });
}

bool Reminders::Add(Reminder reminder, int64_t now) {
    if (reminder.start <= now || list_.size() >= kMostReminders ||
        Has(reminder.channel, reminder.start))
        return false;
    const auto at =
        std::upper_bound(list_.begin(), list_.end(), reminder.start,
                         [](int64_t start, const Reminder& r) { return start < r.start; });
    list_.insert(at, std::move(reminder));
    Save();
    return true;
}

std::vector<Reminder> Reminders::TakeDue(int64_t now) {
    // The list is sorted, so the due reminders form a prefix. A start equal to `now` counts as
    // due.
    const auto end = std::find_if(list_.begin(), list_.end(),
                                  [now](const Reminder& r) { return r.start > now; });
    std::vector<Reminder> due(std::make_move_iterator(list_.begin()), std::make_move_iterator(end));
    list_.erase(list_.begin(), end);
    if (!due.empty())
        Save();
    return due;
}

int64_t Reminders::NextStart() const {
    return list_.empty() ? 0 : list_.front().start;
}

bool Reminders::Save() const {
    std::string bytes;
    for (const Reminder& r : list_) {
        bytes += std::to_string(r.start) + "\t" + std::to_string(r.stop) + "\t" +
                 ToUtf8(OneField(r.channel)) + "\t" + ToUtf8(OneField(r.title)) + "\t" +
                 ToUtf8(OneField(r.address)) + "\n";
    }
    // Callers ignore the result. A failed write leaves the previous file while memory already
    // holds the change.
    return WriteFileAtomically(file_, bytes, kPrivateFile);
}

}  // namespace norla
