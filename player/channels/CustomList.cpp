#include "player/channels/CustomList.h"

#include <fstream>
#include <system_error>

#include "player/core/AtomicFile.h"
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
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return {};
    // Stream reads report errors through the state (a folder named tv.txt fails here). The size
    // is only a hint, so that a list of ten thousand channels is not grown piece by piece; the
    // cap is checked while reading, as the file may grow meanwhile.
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (!error && size > largest)
        return {};
    std::string bytes;
    if (!error)
        bytes.reserve(static_cast<size_t>(size));
    char buffer[65536];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        if (bytes.size() + static_cast<size_t>(in.gcount()) > largest)
            return {};
        bytes.append(buffer, static_cast<size_t>(in.gcount()));
    }
    if (in.bad())
        return {};
    return bytes;
}

namespace {

// Only ever writes a missing file: whole or not at all, and never over one made meanwhile.
bool WriteAllBytes(const std::filesystem::path& file, std::string_view bytes) {
    return CreateFileExclusively(file, bytes, 0644) == CreateResult::Created;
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
// text (a list of ten thousand channels is read on every page build); two-byte characters are
// stepped over whole, and none of the bytes looked for is ever part of one.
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
            pos += IsLeadByte(byte) && pos + 1 < text.size() ? 2 : 1;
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
    if (StartsWith(bytes, "\xEF\xBB\xBF"))
        return Utf8ToLocal(bytes.substr(3));
    if (StartsWith(bytes, "\xFF\xFE"))
        return Utf8ToLocal(Utf16ToUtf8(bytes.substr(2), false));
    if (StartsWith(bytes, "\xFE\xFF"))
        return Utf8ToLocal(Utf16ToUtf8(bytes.substr(2), true));
    if (IsUtf8Text(bytes))
        return Utf8ToLocal(bytes);
    return std::string(bytes);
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
    const std::filesystem::path file = CustomListPath(runDirectory);
    std::string bytes;
    if (FileExists(file)) {
        bytes = ReadAllBytes(file, kLargestList);
    } else {
        bytes = DefaultCustomList();
        if (WriteAllBytes(file, bytes)) {
            dialogs.ShowMessage(
                Gbk("你本地还没有新建\"") + Gbk(file.string()) + Gbk("\"文件，已自动创建。"),
                Gbk("提示"), MessageIcon::Information, MessageButtons::Ok);
        } else {
            dialogs.ShowMessage(Gbk("当前软件无法正常读取自定义列表，请以管理员权限运行！"),
                                Gbk("提示"), MessageIcon::Error, MessageButtons::Ok);
        }
    }
    return DecodeListText(bytes);
}

std::vector<ChannelCategory> ParseCustomList(std::string_view text) {
    std::vector<ChannelCategory> categories;
    int32_t number = 0;
    ForEachCleanLine(text, [&](const std::string& raw) {
        ++number;
        std::string line = Trim(raw);
        if (line.empty())
            return;
        // "m3u:" names a playlist and "epg:" a guide also by a path, without "://".
        if (!ContainsText(line, "://") && !ContainsText(line, "m3u:/") &&
            !ContainsText(line, "epg:/")) {
            categories.push_back({std::move(line), number, {}});
            return;
        }
        if (categories.empty())
            categories.push_back({Gbk("我的自定义频道"), number, {}});
        const auto [at, size] = FindSeparator(line);
        if (at == std::string_view::npos)
            return;
        const std::string_view view(line);
        std::string name = Trim(view.substr(0, at));
        std::string address = Trim(view.substr(at + size));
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
