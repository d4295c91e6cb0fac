#pragma once
// Where the player keeps its files: the run directory (the program's own folder, or NORLA_HOME,
// or a per-user data folder when the program's folder is read-only or an installed bin/) with
// the files beside the program, and the per-user settings folder.
#include <filesystem>
#include <optional>
#include <string>

namespace norla {

struct RunPaths {
    std::filesystem::path runDirectory;
    std::filesystem::path codecsFolder;     // codecs
    std::filesystem::path channelListFile;  // tv.txt
    std::filesystem::path addressListFile;  // urllist.ini
    std::filesystem::path tvbusProgram;     // codecs/tvbus
    std::filesystem::path forceTvProgram;   // codecs/forceshell
    std::filesystem::path parseModuleFile;  // codecs/mediaplayer.ax
    std::filesystem::path settingsFolder;   // $XDG_CONFIG_HOME/Norla
    std::filesystem::path settingsFile;     // settings.reg
    std::filesystem::path keyFile;          // key
};

// What the paths are computed from, so that tests need not change the process environment.
struct RunPathInputs {
    std::optional<std::string> norlaHome;      // NORLA_HOME
    std::filesystem::path programFolder;       // folder of /proc/self/exe
    std::optional<std::string> xdgDataHome;    // XDG_DATA_HOME
    std::optional<std::string> xdgConfigHome;  // XDG_CONFIG_HOME
    std::filesystem::path homeFolder;          // HOME, or the account's home
};

RunPathInputs RunPathInputsFromEnvironment();
RunPaths ComputeRunPaths(const RunPathInputs& inputs);
inline RunPaths ComputeRunPaths() {
    return ComputeRunPaths(RunPathInputsFromEnvironment());
}

// HOME, or the home folder of the account when HOME is unset.
std::filesystem::path UserHomeFolder();

}  // namespace norla
