#include "player/channels/CustomList.h"

#include <fstream>
#include <system_error>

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

std::string ReadAllBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return {};
    // Stream reads report errors through the state (a folder named tv.txt fails here).
    std::string bytes;
    char buffer[8192];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
        bytes.append(buffer, static_cast<size_t>(in.gcount()));
    if (in.bad())
        return {};
    return bytes;
}

bool WriteAllBytes(const std::filesystem::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return !out.fail();
}

// Position of the separator between name and address, or npos. The kinds are tried in a fixed
// order, so a comma wins even when a space comes earlier.
std::pair<size_t, size_t> FindSeparator(std::string_view line) {
    for (const std::string& separator : {std::string(","), Gbk("，"), std::string(" ")}) {
        const size_t at = FindText(line, separator);
        if (at != std::string_view::npos)
            return {at, separator.size()};
    }
    return {std::string_view::npos, 0};
}

}  // namespace

std::filesystem::path CustomListPath(const std::filesystem::path& runDirectory) {
    return runDirectory / "tv.txt";
}

std::string DefaultCustomList() {
    return Gbk("本地自定义") +
           "\r\nCCTV-1,tvbus://1GaN3uZNwwyfEmhwzoVLNcz4ocqk4Nx3ZMWd7QNvAWhNQxSMog"
           "\r\nCCTV-13,tvbus://1ZnDNxxEWoH8w6QXWxJpnKGHNLeBpRY3VPDxDbGmtjNfEH1Rh2";
}

std::string LoadCustomList(const std::filesystem::path& runDirectory, Dialogs& dialogs) {
    const std::filesystem::path file = CustomListPath(runDirectory);
    std::string bytes;
    if (FileExists(file)) {
        bytes = ReadAllBytes(file);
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
    if (IsUtf8Text(bytes))
        return Utf8ToLocal(bytes);
    return bytes;
}

std::vector<ChannelCategory> ParseCustomList(std::string_view text) {
    // Names and addresses end up inside quoted script arguments and attributes of the page.
    std::string clean = ReplaceAll(ReplaceAll(text, "'", ""), "\"", "");
    clean = ReplaceAll(clean, "\r", "");

    std::vector<ChannelCategory> categories;
    int32_t number = 0;
    for (const std::string& raw : SplitText(clean, "\n")) {
        ++number;
        const std::string line = Trim(raw);
        if (line.empty())
            continue;
        if (!ContainsText(line, "://")) {
            categories.push_back({line, number, {}});
            continue;
        }
        if (categories.empty())
            categories.push_back({Gbk("我的自定义频道"), number, {}});
        const auto [at, size] = FindSeparator(line);
        if (at == std::string_view::npos)
            continue;
        const std::string_view view(line);
        std::string name = Trim(view.substr(0, at));
        std::string address = Trim(view.substr(at + size));
        if (ContainsText(name, "://"))
            std::swap(name, address);
        categories.back().entries.push_back({0, std::move(name), std::move(address)});
    }
    return categories;
}

void EditCustomList(const std::filesystem::path& runDirectory, DesktopOpener& opener) {
    const std::filesystem::path file = CustomListPath(runDirectory);
    if (!FileExists(file))
        WriteAllBytes(file, DefaultCustomList());
    opener.OpenFile(file);
}

}  // namespace norla
