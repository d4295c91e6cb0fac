#pragma once
// Proportional set size of this process and every process it started (the web engine's), from
// /proc/<pid>/smaps_rollup: shared pages count once across them all.
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace bench {

inline long ParentOf(const std::string& pid) {
    std::ifstream stat("/proc/" + pid + "/stat");
    std::string line;
    std::getline(stat, line);
    // The name in parentheses may hold spaces: the fields after it are fixed.
    const size_t close = line.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream rest(line.substr(close + 1));
    std::string state;
    long parent = -1;
    rest >> state >> parent;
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

// Megabytes of PSS of this process tree.
inline double TreePssMb() {
    std::multimap<long, long> children;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        children.emplace(ParentOf(name), std::stol(name));
    }
    double kb = 0;
    std::vector<long> open{static_cast<long>(getpid())};
    while (!open.empty()) {
        const long pid = open.back();
        open.pop_back();
        kb += PssKb(pid);
        auto [first, last] = children.equal_range(pid);
        for (auto it = first; it != last; ++it)
            open.push_back(it->second);
    }
    return kb / 1024;
}

}  // namespace bench
