#pragma once
// The user's own channel list, "tv.txt" in the run directory: loading (created with a sample when
// missing), the line grammar, and opening it in the desktop's text editor.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "player/catchup/CatchupRule.h"

namespace norla {

class Dialogs;
class DesktopOpener;

struct ChannelEntry {
    int32_t id = 0;  // link number in the local page, given when the page is built
    std::string name;
    std::string address;  // sources separated by "#", each optionally "$label"
    std::string logo;     // picture address, when the list names one
    std::string tvgId{};  // the guide's names for it, from a playlist
    std::string tvgName{};
    // From a playlist: the catch-up and guide shift of the first of its entries that names
    // catch-up (else of the first with a guide shift), and the index of that entry's source
    // among the "#" sources of `address`.
    std::shared_ptr<const CatchupRule> catchup{};
    int32_t catchupSource = 0;
};

struct ChannelCategory {
    std::string name;
    int32_t line = 0;  // 1-based file line that opened the category
    std::vector<ChannelEntry> entries;
};

std::filesystem::path CustomListPath(const std::filesystem::path& runDirectory);
// The sample list written when the file is missing: UTF-8 (what the desktop's editors expect),
// one line each, ending with a line break.
std::string DefaultCustomList();

// The decoded text (GBK) of a file in the list format, whichever encoding it was saved in; empty
// when the file is missing, unreadable or larger than any list.
std::string ReadListFile(const std::filesystem::path& file);

// The decoded text of the list (GBK), creating the file first when it is missing and telling the
// user so. An unreadable file gives an empty text.
std::string LoadCustomList(const std::filesystem::path& runDirectory, Dialogs& dialogs);
// The same into `text`, whose buffer is reused: a large list is read on every page build.
void LoadCustomList(const std::filesystem::path& runDirectory, Dialogs& dialogs, std::string& text);

// The bytes of a file of at most `largest` bytes; empty when it is larger or cannot be read.
std::string ReadAllBytes(const std::filesystem::path& file, std::uintmax_t largest);
// The same into `bytes`, reusing its buffer; false (and `bytes` empty) when it could not.
bool ReadAllBytes(const std::filesystem::path& file, std::uintmax_t largest, std::string& bytes);

// A list as the user's editor saved it (GBK, UTF-8 with or without a byte-order mark, or
// UTF-16 with its mark) as GBK text; the mark is no part of the first line.
std::string DecodeListText(std::string_view bytes);
// The same in the buffer of `bytes`: UTF-8 never takes fewer bytes than its decoding.
void DecodeListInPlace(std::string& bytes);

// Categories and channels of a decoded list text, in file order.
std::vector<ChannelCategory> ParseCustomList(std::string_view text);

// Makes sure the file exists (silently) and opens it in the text editor without waiting.
void EditCustomList(const std::filesystem::path& runDirectory, DesktopOpener& opener);

}  // namespace norla
