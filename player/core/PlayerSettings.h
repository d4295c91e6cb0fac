#pragma once
// The program-wide record of options and of the current source's fields.
#include <cstdint>
#include <string>

namespace norla {

struct PlayerSettings {
    std::string sourceAddress;
    std::string sourceHost;
    std::string sourceUserAgent;
    std::string sourceReferer;
    std::string sourceCookie;
    std::string resolvedAddress;
    std::string sessionId;  // stored as "sessionid" (protected)
    int32_t userType = 0;   // "usertype"
    int64_t vipTime = 0;    // "viptime", stored as its low 32 bits
    int64_t tsTime = 0;     // "tstime", stored as its low 32 bits
    std::string phone;      // "phone"
    int32_t quality = 0;    // "quality"
    int32_t sound = 0;      // "sound"
    int32_t ratio = 0;      // "ratio"
    int32_t mytv = 0;       // "ismytv"
    int32_t hard = 0;       // "hard"
    int32_t volume = 0;     // "volume"
};

}  // namespace norla
