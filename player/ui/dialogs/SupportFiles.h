#pragma once
// The engine's support files: carried inside the program and written to the run directory when
// missing, before anything else runs. Existing files are kept as the user left them.
#include <filesystem>
#include <functional>
#include <string>

namespace norla {

struct SupportFile {
    const char* resource;  // Qt resource path
    const char* name;      // file name in the run directory
};

// In the order they are written. The third is written only when the first two succeeded.
inline constexpr SupportFile kEngineConfigFile{":/engine/mpv.conf", "mpv.conf"};
inline constexpr SupportFile kLogoFile{":/logo.png", "logo.png"};
inline constexpr SupportFile kEngineInputFile{":/engine/input.conf", "input.conf"};

// The carried bytes of a resource; empty when missing.
using ResourceReader = std::function<std::string(const char* resource)>;
std::string ReadResource(const char* resource);

// Creates the run directory (mode 0700) when missing and the codecs folder (their results are
// not checked) and writes the missing support files.
// False when one could not be written: the program then ends without a window.
bool ExtractSupportFiles(const std::filesystem::path& runDirectory,
                         const ResourceReader& read = ReadResource);

// What the user is told when the support files cannot be written (GBK).
std::string SupportFilesFailureText(const std::filesystem::path& runDirectory);
// Tells it on standard error, and in a message box when there is a display to show one on.
void ReportSupportFilesFailure(const std::filesystem::path& runDirectory);

}  // namespace norla
