#pragma once
// The two texts that identify this machine to the service, and the MD5 digest helper.
#include <cstdint>
#include <optional>
#include <span>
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
    std::string name;       // interface name, e.g. "eth0"
    bool physical = false;  // backed by a device
    bool loopback = false;
    std::vector<uint8_t> address;   // hardware address bytes (at most 8 are used)
    bool usb = false;               // on a USB bus: a dock or a stick that comes and goes
    bool permanentAddress = false;  // `address` is the factory one, not randomised or set
};

// The order in which adapters are preferred for the identity: backed by a device, built in rather
// than on USB, with the factory address, with a non-zero address (an all-zero one is shared by
// many machines). True when `a` comes before `b`; equal ones keep their order.
bool AdapterPreferred(const NetworkAdapter& a, const NetworkAdapter& b);

// Where the adapter list comes from; tests give fixed lists.
class AdapterSource {
  public:
    virtual ~AdapterSource() = default;
    // nullopt when the list cannot be read.
    virtual std::optional<std::vector<NetworkAdapter>> ListAdapters() const = 0;
};

// MD5 of the bytes as 32 lower-case hexadecimal digits.
std::string DigestHex(std::string_view bytes);

// The program's own form of a hardware address: at most 8 bytes, each in upper-case hex without
// leading zeros except that a zero byte is "00", joined by ":" (00 1C 42 0A 05 BB gives
// 00:1C:42:A:5:BB). The service counts devices by this exact text.
std::string FormatAdapterText(std::span<const uint8_t> address);

// Upper-case DigestHex of the adapter text.
std::string GetDeviceId(std::string_view adapterText);

// Builds the adapter text from the most preferred adapter of the source (the first of equals),
// once per run: the text is kept after the first call that gives a non-empty one. `source` must
// outlive the builder.
class DeviceIdentityBuilder {
  public:
    explicit DeviceIdentityBuilder(const AdapterSource& source) : source_(source) {}

    // "0" when the list cannot be read or holds no adapter.
    std::string GetAdapterText();
    std::string GetDeviceId() { return norla::GetDeviceId(GetAdapterText()); }

  private:
    const AdapterSource& source_;
    std::string adapterText_;
};

}  // namespace norla
