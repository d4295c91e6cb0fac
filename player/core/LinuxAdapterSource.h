#pragma once
// The machine's network adapters as the kernel lists them under /sys/class/net. Loopback is left
// out; the list is in the order of AdapterPreferred, then by name, so the same machine picks the
// same adapter on every run, docked or not, whatever address the adapter wears at the moment.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "player/core/DeviceIdentity.h"

namespace norla {

// The factory address of an interface; empty when the driver does not know it.
using PermanentAddressReader = std::function<std::vector<uint8_t>(const std::string& name)>;

// Asks the driver (the ethtool permanent-address request, allowed to every user).
std::vector<uint8_t> ReadPermanentAddress(const std::string& name);

class LinuxAdapterSource : public AdapterSource {
  public:
    explicit LinuxAdapterSource(std::filesystem::path netFolder = "/sys/class/net",
                                PermanentAddressReader permanent = ReadPermanentAddress)
        : netFolder_(std::move(netFolder)), permanent_(std::move(permanent)) {}

    std::optional<std::vector<NetworkAdapter>> ListAdapters() const override;

  private:
    std::filesystem::path netFolder_;
    PermanentAddressReader permanent_;
};

}  // namespace norla
