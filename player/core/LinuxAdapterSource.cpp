/*
 * Builds the adapter list from each entry of the net folder: type and flags drop loopback, the
 * device link gives physical and USB, and the address comes with how it was assigned. The factory
 * address from the reader is taken over the sysfs one when it has any non-zero byte. A failure to
 * list the folder drops the whole list, while an unreadable file reads as empty and a number read
 * from it as zero.
 */
#include "player/core/LinuxAdapterSource.h"

#include <linux/ethtool.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>
#include <system_error>

#include "player/core/AtomicFile.h"
#include "player/core/Hex.h"
#include "player/core/Text.h"

namespace norla {
namespace {

constexpr long kLoopbackType = 772;     // ARPHRD_LOOPBACK
constexpr long kLoopbackFlag = 0x8;     // IFF_LOOPBACK
constexpr long kPermanentAssign = 0;    // addr_assign_type NET_ADDR_PERM
constexpr size_t kLongestAddress = 32;  // MAX_ADDR_LEN
constexpr int kDeviceDepth = 16;        // sysfs device trees are far shallower

std::string FirstLine(const std::filesystem::path& file) {
    const std::string text = ReadFileContent(file).bytes;
    return Trim(std::string_view(text).substr(0, text.find('\n')));
}

long ReadNumber(const std::filesystem::path& file) {
    std::string text = FirstLine(file);
    int base = 10;
    // flags is written like "0x1003" and type like "772"; text that does not parse leaves 0.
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
        // Each piece must be exactly two hex digits, so a piece like "a" or "0a0b" discards the
        // whole address.
        if (!byte || byte->size() != 1)
            return {};
        address.push_back(static_cast<uint8_t>((*byte)[0]));
    }
    return address;
}

bool HasNonZeroByte(const std::vector<uint8_t>& address) {
    return std::any_of(address.begin(), address.end(), [](uint8_t b) { return b != 0; });
}

// True when the adapter's device, or a device above it, belongs to the USB bus.
bool OnUsb(const std::filesystem::path& interfaceFolder) {
    std::error_code error;
    std::filesystem::path device = std::filesystem::canonical(interfaceFolder / "device", error);
    // canonical resolves the device link to the real device path; each step up checks that
    // device's subsystem link, stopping at the root, at the depth limit, or when resolving fails.
    for (int depth = 0; !error && depth < kDeviceDepth && device.has_relative_path(); ++depth) {
        const std::filesystem::path bus =
            std::filesystem::read_symlink(device / "subsystem", error);
        if (!error && bus.filename() == "usb")
            return true;
        error.clear();
        device = device.parent_path();
    }
    return false;
}

}  // namespace

std::vector<uint8_t> ReadPermanentAddress(const std::string& name) {
    // A name of IFNAMSIZ bytes or more would leave no terminator in ifr_name; for shorter names
    // the zeroed ifreq supplies it.
    if (name.empty() || name.size() >= IFNAMSIZ)
        return {};
    // The datagram socket serves only as the handle for the ioctl and is closed right after it.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return {};
    // The request's header is followed by room for the address.
    alignas(ethtool_perm_addr) uint8_t buffer[sizeof(ethtool_perm_addr) + kLongestAddress] = {};
    ethtool_perm_addr head{};
    head.cmd = ETHTOOL_GPERMADDR;
    // Going in, `size` is the room after the header; the driver writes back the address's actual
    // length, and a length above that room is refused.
    head.size = kLongestAddress;
    std::memcpy(buffer, &head, sizeof head);
    ifreq interface {};
    std::memcpy(interface.ifr_name, name.data(), name.size());
    interface.ifr_data = reinterpret_cast<char*>(buffer);
    const int rc = ::ioctl(fd, SIOCETHTOOL, &interface);
    ::close(fd);
    std::memcpy(&head, buffer, sizeof head);
    if (rc != 0 || head.size > kLongestAddress)
        return {};
    const uint8_t* address = buffer + sizeof(ethtool_perm_addr);
    return std::vector<uint8_t>(address, address + head.size);
}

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
        adapter.usb = adapter.physical && OnUsb(folder);
        // The factory address when the driver knows it: a randomised or cloned address changes.
        std::vector<uint8_t> permanent =
            permanent_ ? permanent_(adapter.name) : std::vector<uint8_t>();
        if (HasNonZeroByte(permanent)) {
            adapter.address = std::move(permanent);
            adapter.permanentAddress = true;
        } else {
            adapter.address = ReadAddress(folder / "address");
            adapter.permanentAddress =
                ReadNumber(folder / "addr_assign_type") == kPermanentAssign &&
                !FirstLine(folder / "addr_assign_type").empty();
        }
        adapters.push_back(std::move(adapter));
    }
    std::sort(adapters.begin(), adapters.end(),
              [](const NetworkAdapter& a, const NetworkAdapter& b) {
                  // Adapters that are equal under AdapterPreferred fall back to name order, since
                  // the folder's order is not fixed: equal "eth1" and "eth0" come out eth0 first.
                  if (AdapterPreferred(a, b) || AdapterPreferred(b, a))
                      return AdapterPreferred(a, b);
                  return a.name < b.name;
              });
    return adapters;
}

}  // namespace norla
