/*
 * Works out where the player keeps its files from a snapshot of the environment.
 * RunPathInputsFromEnvironment gathers NORLA_HOME, the executable's folder, the XDG variables and
 * the home folder. ComputeRunPaths then picks the run directory by a fixed order of preference and
 * derives the codecs, list and program paths from it. The settings folder is the one path not
 * derived from the run directory: it always comes from the XDG config home.
 */
#include "player/core/RunPaths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>
#include <vector>

namespace norla {
namespace {

// A variable that is unset and one set to the empty string both read as nullopt, so "VAR=" behaves
// as if VAR were unset.
std::optional<std::string> Environment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0')
        return std::nullopt;
    return std::string(value);
}

// XDG folders must be absolute; anything else is ignored.
std::filesystem::path XdgFolder(const std::optional<std::string>& value,
                                const std::filesystem::path& fallback) {
    if (value && !value->empty() && (*value)[0] == '/')
        return *value;
    return fallback;
}

// An empty path, as left when the executable's link cannot be read, never counts as writable.
// Search permission is checked as well, since without it nothing inside the folder can be reached.
bool IsWritableFolder(const std::filesystem::path& folder) {
    return !folder.empty() && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

// An installed program (<prefix>/bin beside <prefix>/share/applications/norla.desktop) never
// keeps its files in its own folder, even when that folder is writable, as it is for root.
bool IsInstalledProgramFolder(const std::filesystem::path& folder) {
    std::error_code error;
    return folder.filename() == "bin" &&
           std::filesystem::is_regular_file(
               folder.parent_path() / "share" / "applications" / "norla.desktop", error);
}

}  // namespace

std::filesystem::path UserHomeFolder() {
    if (std::optional<std::string> home = Environment("HOME"))
        return *home;
    // The 16384-byte buffer holds the strings of the account record; any failure of the lookup, or
    // an account without a home, falls through to "/".
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr) {
        return found->pw_dir;
    }
    return "/";
}

RunPathInputs RunPathInputsFromEnvironment() {
    RunPathInputs inputs;
    inputs.norlaHome = Environment("NORLA_HOME");
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error)
        inputs.programFolder = program.parent_path();
    inputs.xdgDataHome = Environment("XDG_DATA_HOME");
    inputs.xdgConfigHome = Environment("XDG_CONFIG_HOME");
    inputs.homeFolder = UserHomeFolder();
    return inputs;
}

RunPaths ComputeRunPaths(const RunPathInputs& inputs) {
    RunPaths paths;
    // NORLA_HOME is taken as given, without the absolute-path check that XDG values get. For
    // example, a program in /usr/bin beside /usr/share/applications/norla.desktop, with
    // XDG_DATA_HOME unset and HOME=/home/a, gets /home/a/.local/share/norla.
    if (inputs.norlaHome) {
        paths.runDirectory = *inputs.norlaHome;
    } else if (IsWritableFolder(inputs.programFolder) &&
               !IsInstalledProgramFolder(inputs.programFolder)) {
        paths.runDirectory = inputs.programFolder;
    } else {
        paths.runDirectory =
            XdgFolder(inputs.xdgDataHome, inputs.homeFolder / ".local" / "share") / "norla";
    }
    paths.codecsFolder = paths.runDirectory / "codecs";
    paths.channelListFile = paths.runDirectory / "tv.txt";
    paths.addressListFile = paths.runDirectory / "urllist.ini";
    paths.tvbusProgram = paths.codecsFolder / "tvbus";
    paths.forceTvProgram = paths.codecsFolder / "forceshell";
    paths.parseModuleFile = paths.codecsFolder / "mediaplayer.ax";
    paths.settingsFolder = XdgFolder(inputs.xdgConfigHome, inputs.homeFolder / ".config") / "Norla";
    paths.settingsFile = paths.settingsFolder / "settings.reg";
    paths.keyFile = paths.settingsFolder / "key";
    return paths;
}

}  // namespace norla
