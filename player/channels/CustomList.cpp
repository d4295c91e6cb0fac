#include "player/channels/CustomList.h"

#include <system_error>

#include "player/channels/Playlist.h"
#include "player/core/AtomicFile.h"
#include "player/core/InputFile.h"
#include "player/core/Text.h"
#include "player/net/HttpClient.h"
#include "player/platform/DesktopOpener.h"
#include "player/platform/Dialogs.h"

namespace norla {
namespace {

bool FileExists(const std::filesystem::path& file) {
    std::error_code error;
    return std::filesystem::exists(file, error);
}

// Larger than any hand-kept list; a bigger file is read as unreadable, not into memory.
constexpr std::uintmax_t kLargestList = std::uintmax_t{32} << 20;

}  // namespace

std::string ReadAllBytes(const std::filesystem::path& file, std::uintmax_t largest) {
    std::string bytes;
    ReadAllBytes(file, largest, bytes);
    return bytes;
}

bool ReadAllBytes(const std::filesystem::path& file, std::uintmax_t largest, std::string& bytes) {
    bytes.clear();
    InputFile in(file);
    if (!in)
        return false;
    // Stream reads report errors through the state (a folder named tv.txt fails here). The size
    // is only a hint, so that a large list is read in one piece straight into its buffer; the
    // cap is checked while reading, as the file may grow meanwhile.
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (!error && size > largest)
        return false;
    size_t filled = 0;
    size_t chunk = error || size == 0 ? 65536 : static_cast<size_t>(size) + 1;
    for (;;) {
        if (filled + chunk > largest + 1)
            chunk = static_cast<size_t>(largest) + 1 - filled;
        bytes.resize(filled + chunk);
        in.read(bytes.data() + filled, static_cast<std::streamsize>(chunk));
        filled += static_cast<size_t>(in.gcount());
        if (filled > largest) {
            bytes.clear();
            return false;
        }
        if (!in)
            break;
        chunk = 65536;
    }
    bytes.resize(filled);
    if (in.bad()) {
        bytes.clear();
        return false;
    }
    return true;
}

namespace {

// Only ever writes a missing file: whole or not at all, and never over one made meanwhile.
bool WriteAllBytes(const std::filesystem::path& file, std::string_view bytes) {
    return CreateFileExclusively(file, bytes, 0600) == CreateResult::Created;
}

// Position of the separator between name and address, or npos. The kinds are tried in a fixed
// order, so a comma wins even when a space comes earlier.
std::pair<size_t, size_t> FindSeparator(std::string_view line) {
    static const std::string separators[] = {",", Gbk("，"), " "};
    for (const std::string& separator : separators) {
        const size_t at = FindText(line, separator);
        if (at != std::string_view::npos)
            return {at, separator.size()};
    }
    return {std::string_view::npos, 0};
}

// Calls `each` with every line of a list text, without quotes and carriage returns: names and
// addresses end up inside quoted script arguments and attributes of the page. One pass over the
// text (a list of ten thousand channels is read on every page build). None of the bytes looked
// for is ever the second byte of a GBK character (those are 0x40 and up), so bytes above ASCII
// are stepped over one by one: a stray lead byte must not hide the line break after it.
template <typename Each>
void ForEachCleanLine(std::string_view text, const Each& each) {
    std::string line;
    size_t run = 0;  // start of the bytes not yet copied into `line`
    for (size_t pos = 0; pos <= text.size();) {
        if (pos == text.size() || text[pos] == '\n') {
            line.append(text.substr(run, pos - run));
            each(line);
            line.clear();
            run = ++pos;
            continue;
        }
        const auto byte = static_cast<unsigned char>(text[pos]);
        if (byte >= 0x80) {
            ++pos;
            continue;
        }
        if (byte == '\'' || byte == '"' || byte == '\r') {
            line.append(text.substr(run, pos - run));
            run = pos + 1;
        }
        ++pos;
    }
}

}  // namespace

std::string DecodeListText(std::string_view bytes) {
    std::string text(bytes);
    DecodeListInPlace(text);
    return text;
}

void DecodeListInPlace(std::string& bytes) {
    if (StartsWith(bytes, "\xEF\xBB\xBF")) {
        bytes.erase(0, 3);
        GbkInPlace(bytes);
    } else if (StartsWith(bytes, "\xFF\xFE")) {
        bytes = Utf8ToLocal(Utf16ToUtf8(std::string_view(bytes).substr(2), false));
    } else if (StartsWith(bytes, "\xFE\xFF")) {
        bytes = Utf8ToLocal(Utf16ToUtf8(std::string_view(bytes).substr(2), true));
    } else if (IsUtf8Text(bytes)) {
        GbkInPlace(bytes);
    }
}

std::filesystem::path CustomListPath(const std::filesystem::path& runDirectory) {
    return runDirectory / "tv.txt";
}

std::string DefaultCustomList() {
    return "本地自定义\n"
           "CCTV-1,tvbus://1GaN3uZNwwyfEmhwzoVLNcz4ocqk4Nx3ZMWd7QNvAWhNQxSMog\n"
           "CCTV-13,tvbus://1ZnDNxxEWoH8w6QXWxJpnKGHNLeBpRY3VPDxDbGmtjNfEH1Rh2\n";
}

std::string ReadListFile(const std::filesystem::path& file) {
    return DecodeListText(ReadAllBytes(file, kLargestList));
}

std::string LoadCustomList(const std::filesystem::path& runDirectory, Dialogs& dialogs) {
    std::string text;
    LoadCustomList(runDirectory, dialogs, text);
    return text;
}

void LoadCustomList(const std::filesystem::path& runDirectory, Dialogs& dialogs,
                    std::string& text) {
    const std::filesystem::path file = CustomListPath(runDirectory);
    if (FileExists(file)) {
        ReadAllBytes(file, kLargestList, text);
    } else {
        text = DefaultCustomList();
        if (WriteAllBytes(file, text)) {
            dialogs.ShowMessage(
                Gbk("你本地还没有新建\"") + Gbk(file.string()) + Gbk("\"文件，已自动创建。"),
                Gbk("提示"), MessageIcon::Information, MessageButtons::Ok);
        } else {
            dialogs.ShowMessage(Gbk("当前软件无法正常读取自定义列表，请以管理员权限运行！"),
                                Gbk("提示"), MessageIcon::Error, MessageButtons::Ok);
        }
    }
    DecodeListInPlace(text);
}

std::vector<ChannelCategory> ParseCustomList(std::string_view text) {
    std::vector<ChannelCategory> categories;
    int32_t number = 0;
    size_t entries = 0;
    ForEachCleanLine(text, [&](const std::string& raw) {
        ++number;
        const std::string_view line = TrimmedView(raw);
        if (line.empty())
            return;
        // "m3u:" names a playlist and "epg:" a guide also by a path, without "://"; "xtream:"
        // names an account by "host:port" and an account's item without it.
        if (!ContainsText(line, "://") && !ContainsText(line, "m3u:/") &&
            !ContainsText(line, "epg:/") && !ContainsText(line, "xtream:")) {
            categories.push_back({std::string(line), number, {}});
            return;
        }
        if (categories.empty())
            categories.push_back({Gbk("我的自定义频道"), number, {}});
        const auto [at, size] = FindSeparator(line);
        // No page is built from more channels than that, even of the user's own.
        if (at == std::string_view::npos || entries == kMostChannels)
            return;
        ++entries;
        std::string name = Trim(line.substr(0, at));
        std::string address = Trim(line.substr(at + size));
        if (ContainsText(name, "://"))
            std::swap(name, address);
        categories.back().entries.push_back({0, std::move(name), std::move(address), {}});
    });
    return categories;
}

void EditCustomList(const std::filesystem::path& runDirectory, DesktopOpener& opener) {
    const std::filesystem::path file = CustomListPath(runDirectory);
    if (!FileExists(file))
        WriteAllBytes(file, DefaultCustomList());
    opener.OpenFile(file);
}

}  // namespace norla
