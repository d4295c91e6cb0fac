#pragma once
// How the engine bridges ask for their program files: a callable that makes sure every file of
// a "|"-separated list exists in the codecs folder, downloading what is missing.
#include <functional>
#include <string_view>

namespace norla {

using EnsureCodecFiles = std::function<bool(std::string_view fileList)>;

}  // namespace norla
