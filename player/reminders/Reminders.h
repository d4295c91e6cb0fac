#pragma once
// Reminders of programmes to come, kept in "reminders.txt" in the run directory (UTF-8, mode
// 0600) so that they survive a restart. One line each: start, stop (Unix seconds), channel,
// title and the channel's address text, split by tabs. A reminder whose start passed while the
// player was closed is dropped when the file is read.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace norla {

inline constexpr std::string_view kRemindersFile = "reminders.txt";
// A longer file is no list of reminders the player wrote; it is not read.
inline constexpr size_t kLargestRemindersFile = size_t{1} << 20;
inline constexpr size_t kMostReminders = 1000;

struct Reminder {
    int64_t start = 0;
    int64_t stop = 0;
    std::string channel;  // GBK
    std::string title;    // GBK
    std::string address;  // the channel's address text (GBK): "观看" plays it

    bool operator==(const Reminder&) const = default;
};

class Reminders {
  public:
    // Reads the file of `runDirectory`, dropping reminders due by `now` (and writing the rest
    // back when any went).
    Reminders(std::filesystem::path runDirectory, int64_t now);

    const std::vector<Reminder>& All() const { return list_; }
    // Adds a reminder of a programme to come; false when it has begun by `now`, is there already
    // or the list is full. The file is written at once.
    bool Add(Reminder reminder, int64_t now);
    // True when a reminder for that channel and start is kept.
    bool Has(std::string_view channel, int64_t start) const;
    // The reminders due by `now`, taken out of the list (and the file).
    std::vector<Reminder> TakeDue(int64_t now);
    // The earliest start kept, 0 without reminders.
    int64_t NextStart() const;

  private:
    bool Save() const;

    std::filesystem::path file_;
    std::vector<Reminder> list_;  // by start
};

}  // namespace norla
