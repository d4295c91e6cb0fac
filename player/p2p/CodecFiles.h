#pragma once
// How the engine bridges ask for their program files: a callable that makes sure every file of
// a "|"-separated list exists in the codecs folder, downloading what is missing.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace norla {

using EnsureCodecFiles = std::function<bool(std::string_view fileList)>;

// How the engine bridges get a program to run: its bytes from the codecs folder, checked
// against the publisher's signature at this moment, fetched again when missing or failing.
// Nothing when no verified copy could be had.
using LoadEngineProgram = std::function<std::optional<std::string>(std::string_view name)>;

// The file lists, names joined by "|". The engines of this platform are single programs, and the
// media engine needs nothing from the update host at start.
inline constexpr std::string_view kStartupCodecList = "";
inline constexpr std::string_view kTvBusCodecList = "tvbus";
inline constexpr std::string_view kForceTvCodecList = "forceshell";

}  // namespace norla
