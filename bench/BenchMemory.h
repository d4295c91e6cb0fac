#pragma once
// Memory and processor time of this process and every process it started (the web engine's),
// from /proc. Proportional set size (smaps_rollup) counts shared pages once across them all.
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace bench {

// The fields of /proc/<pid>/stat after the process's name (empty when it is gone): the name in
// parentheses may hold spaces, the fields after it are fixed.
inline std::istringstream StatFields(const std::string& pid) {
    std::ifstream stat("/proc/" + pid + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t close = line.rfind(')');
    return std::istringstream(close == std::string::npos ? std::string() : line.substr(close + 1));
}

inline long ParentOf(const std::string& pid) {
    std::istringstream fields = StatFields(pid);
    std::string state;
    long parent = -1;
    fields >> state >> parent;
    return parent;
}

inline double PssKb(long pid) {
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string key;
    while (rollup >> key) {
        if (key == "Pss:") {
            double kb = 0;
            rollup >> kb;
            return kb;
        }
        rollup.ignore(4096, '\n');
    }
    return 0;
}

// This process and every process below it (the web engine's).
inline std::vector<long> ProcessTree() {
    std::multimap<long, long> children;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        children.emplace(ParentOf(name), std::stol(name));
    }
    std::vector<long> tree;
    std::vector<long> open{static_cast<long>(getpid())};
    while (!open.empty()) {
        tree.push_back(open.back());
        open.pop_back();
        auto [first, last] = children.equal_range(tree.back());
        for (auto it = first; it != last; ++it)
            open.push_back(it->second);
    }
    return tree;
}

// Megabytes of PSS of this process tree.
inline double TreePssMb() {
    double kb = 0;
    for (const long pid : ProcessTree())
        kb += PssKb(pid);
    return kb / 1024;
}

// User and system processor time of a process so far, in ms; -1 when it is gone.
inline double ProcessorMs(long pid) {
    std::istringstream fields = StatFields(std::to_string(pid));
    // The state and ten more fields, then user and system time in ticks.
    std::string field;
    for (int skip = 0; skip < 11; ++skip)
        fields >> field;
    double user = 0;
    double system = 0;
    if (!(fields >> user >> system))
        return -1;
    return (user + system) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace bench
