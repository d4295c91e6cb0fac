#include "player/sources/UrlHistory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <system_error>

#include "player/core/Text.h"

namespace norla {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

// Owns a descriptor until Close hands its result back.
class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0)
            close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return fd_; }
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return close(fd) == 0;
    }

  private:
    int fd_;
};

// Writes the whole file through a temporary file in the same folder and a rename, so a crash
// leaves either the old or the new history. An existing file that may not be written is kept.
bool WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes) {
    std::error_code error;
    if (std::filesystem::exists(file, error) && access(file.c_str(), W_OK) != 0)
        return false;
    std::string temp = file.string() + ".XXXXXX";
    Fd out(mkstemp(temp.data()));
    if (out.Get() < 0)
        return false;
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = write(out.Get(), bytes.data() + written, bytes.size() - written);
        if (n <= 0)
            break;
        written += static_cast<size_t>(n);
    }
    const bool ok =
        written == bytes.size() && fchmod(out.Get(), 0644) == 0 && fsync(out.Get()) == 0;
    const bool closed = out.Close();
    if (!ok || !closed || rename(temp.c_str(), file.c_str()) != 0) {
        unlink(temp.c_str());
        return false;
    }
    return true;
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// The whole file, or nullopt when it is missing or cannot be read (a folder, say).
std::optional<std::string> ReadHistoryFile(const std::filesystem::path& file) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error))
        return std::nullopt;
    std::unique_ptr<std::FILE, FileCloser> in(std::fopen(file.c_str(), "rb"));
    if (!in)
        return std::nullopt;
    std::string text;
    char buffer[8192];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, in.get())) > 0)
        text.append(buffer, n);
    if (std::ferror(in.get()))
        return std::nullopt;
    return text;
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
    const size_t examined = std::min(items_.size(), kUrlHistoryKept);
    for (size_t i = 0; i < examined; ++i) {
        const std::string& item = items_[i];
        if (item.empty() || item == fieldText || item == clearEntry)
            continue;
        text.append(kLineEnd);
        text.append(item);
    }
    return WriteFileAtomically(file_, text);
}

bool UrlHistory::Confirm(std::string_view fieldText, PlayRecord& record, std::string& lastAddress) {
    return ContainsText(fieldText, "://") && Save(fieldText, record, lastAddress);
}

UrlHistory::Selection UrlHistory::Select(size_t index) {
    if (items_.empty() || index >= items_.size())
        return Selection::None;
    if (index + 1 < items_.size())
        return Selection::Entry;
    std::error_code error;
    if (!std::filesystem::is_regular_file(file_, error) || !std::filesystem::remove(file_, error)) {
        return Selection::ClearFailed;
    }
    Load();
    return Selection::Cleared;
}

}  // namespace norla
