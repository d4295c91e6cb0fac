#pragma once
// What the engine opens next. Texts are in code page 936.
#include <string>

namespace norla {

struct PlayRecord {
    std::string address;  // the address to open, or after resolution a short result code
    std::string host;
    std::string uagent;
    std::string referer;
    std::string cookie;
    std::string title;
};

}  // namespace norla
