#pragma once
// The parse module seen as the play-address service of protocol dispatch.
#include <string>
#include <string_view>

#include "player/sources/ParseModule.h"
#include "player/sources/ResolveAddress.h"

namespace norla {

class ParseModuleService : public PlayAddressService {
  public:
    explicit ParseModuleService(const ParseModule& module) : module_(module) {}
    bool IsInitialised() override { return module_.InitResult() != -1; }
    std::string NewParseUrl(std::string_view address, std::string_view sessionId) override {
        return module_.newparse_url(std::string(address), std::string(sessionId));
    }

  private:
    const ParseModule& module_;
};

}  // namespace norla
