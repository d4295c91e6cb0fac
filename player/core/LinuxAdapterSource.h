#pragma once
// The machine's network adapters as the kernel lists them under /sys/class/net. Loopback is left
// out; adapters backed by a device come first, then those with a non-zero address, then by name,
// so the same machine picks the same adapter on every run.
#include <filesystem>

#include "player/core/DeviceIdentity.h"

namespace norla {

class LinuxAdapterSource : public AdapterSource {
  public:
    explicit LinuxAdapterSource(std::filesystem::path netFolder = "/sys/class/net")
        : netFolder_(std::move(netFolder)) {}

    std::optional<std::vector<NetworkAdapter>> ListAdapters() const override;

  private:
    std::filesystem::path netFolder_;
};

}  // namespace norla
