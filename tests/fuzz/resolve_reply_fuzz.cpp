// The service's resolve reply: whatever it answers, the record names no local file, and an
// answer that is no object changes nothing.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "player/platform/MediaAddress.h"
#include "player/sources/ResolveAddress.h"
#include "tests/fuzz/FuzzSupport.h"

using norla::fuzz::Check;

namespace {

class NoTvBus : public norla::TvBusPort {
  public:
    bool IsInited() override { return true; }
    void PrepareTvBus(std::stop_token) override {}
    std::string StartChannel(std::string_view address, std::stop_token) override {
        return std::string(address);
    }
    void StopChannel() override {}
};

class NoForceTv : public norla::ForceTvPort {
  public:
    std::string OpenForceTvChannel(std::string_view address, std::stop_token) override {
        return std::string(address);
    }
    bool IsRunning() override { return false; }
    void StopForceTvChannels() override {}
};

// Answers every NewParseUrl call with the fuzzed reply, whatever the address and arguments, so the
// service's answer is fully under the fuzzer's control.
class Service : public norla::PlayAddressService {
  public:
    explicit Service(std::string reply) : reply_(std::move(reply)) {}
    bool IsInitialised() override { return true; }
    std::string NewParseUrl(std::string_view, std::string_view) override { return reply_; }

  private:
    std::string reply_;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    norla::fuzz::DefaultMaxLen(argc, argv, 1024);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string address = input.ConsumeRandomLengthString(128);
    NoTvBus tvBus;
    NoForceTv forceTv;
    Service service(input.ConsumeRemainingBytesAsString());
    const norla::ResolvePorts ports{tvBus, forceTv, service, "http://live.invalid", "session", {}};
    norla::PlayRecord record;
    // A known address beforehand makes any change by ResolveAddress visible; when the record keeps
    // it, nothing about the reply is checked.
    record.address = "http://before.invalid/";
    norla::ResolveAddress(address, record, ports);
    if (record.address != "http://before.invalid/")
        Check(!norla::IsLocalMediaAddress(record.address) || address.starts_with("p2p://") ||
                  address.starts_with("tvbus://") || address.starts_with("sop://"),
              "the service names no local file");
    return 0;
}
