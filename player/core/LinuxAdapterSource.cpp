#include "player/core/LinuxAdapterSource.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <string>
#include <system_error>

#include "player/core/Hex.h"
#include "player/core/Text.h"

namespace norla {
namespace {

constexpr long kLoopbackType = 772;  // ARPHRD_LOOPBACK
constexpr long kLoopbackFlag = 0x8;  // IFF_LOOPBACK

std::string FirstLine(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return Trim(line);
}

long ReadNumber(const std::filesystem::path& file) {
    std::string text = FirstLine(file);
    int base = 10;
    if (StartsWith(text, "0x")) {
        text.erase(0, 2);
        base = 16;
    }
    long value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value, base);
    return value;
}

// "aa:bb:cc:dd:ee:ff"; anything unreadable gives no address.
std::vector<uint8_t> ReadAddress(const std::filesystem::path& file) {
    std::vector<uint8_t> address;
    const std::string text = FirstLine(file);
    if (text.empty())
        return address;
    for (const std::string& piece : SplitText(text, ":")) {
        const std::optional<std::string> byte = ParseHex(piece);
        if (!byte || byte->size() != 1)
            return {};
        address.push_back(static_cast<uint8_t>((*byte)[0]));
    }
    return address;
}

bool HasNonZeroByte(const std::vector<uint8_t>& address) {
    return std::any_of(address.begin(), address.end(), [](uint8_t b) { return b != 0; });
}

}  // namespace

std::optional<std::vector<NetworkAdapter>> LinuxAdapterSource::ListAdapters() const {
    std::error_code error;
    std::filesystem::directory_iterator it(netFolder_, error);
    if (error)
        return std::nullopt;
    std::vector<NetworkAdapter> adapters;
    for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
        if (error)
            return std::nullopt;
        const std::filesystem::path folder = it->path();
        NetworkAdapter adapter;
        adapter.name = folder.filename().string();
        adapter.loopback = ReadNumber(folder / "type") == kLoopbackType ||
                           (ReadNumber(folder / "flags") & kLoopbackFlag) != 0;
        if (adapter.loopback)
            continue;
        std::error_code ignored;
        adapter.physical = std::filesystem::exists(folder / "device", ignored);
        adapter.address = ReadAddress(folder / "address");
        adapters.push_back(std::move(adapter));
    }
    std::sort(adapters.begin(), adapters.end(),
              [](const NetworkAdapter& a, const NetworkAdapter& b) {
                  const bool aAddress = HasNonZeroByte(a.address);
                  const bool bAddress = HasNonZeroByte(b.address);
                  if (a.physical != b.physical)
                      return a.physical;
                  if (aAddress != bAddress)
                      return aAddress;
                  return a.name < b.name;
              });
    return adapters;
}

}  // namespace norla
