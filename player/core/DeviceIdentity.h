#pragma once
// The two texts that identify this machine to the service, and the MD5 digest helper.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace norla {

struct DeviceIdentity {
    std::string phone;
    std::string password;
    std::string deviceId;     // 32 upper-case hex digits
    std::string adapterText;  // e.g. 00:1C:42:A:5:BB, "0" when no adapter can be read
};

struct NetworkAdapter {
    std::string name;              // interface name, e.g. "eth0"
    bool physical = false;         // backed by a device
    bool loopback = false;
    std::vector<uint8_t> address;  // hardware address bytes (at most 8 are used)
};

// Where the adapter list comes from; tests give fixed lists.
class AdapterSource {
public:
    virtual ~AdapterSource() = default;
    // nullopt when the list cannot be read.
    virtual std::optional<std::vector<NetworkAdapter>> ListAdapters() const = 0;
};

// MD5 of the bytes as 32 lower-case hexadecimal digits.
std::string DigestHex(std::string_view bytes);

}  // namespace norla
