#pragma once
// The player's own command line: `norla [OPTION]… [ADDRESS|FILE|PLAYLIST]…`. Read before the
// toolkit starts, so that --help and --version need no display and the toolkit never sees these
// words.
#include <string>
#include <vector>

namespace norla {

struct CommandLine {
    bool help = false;
    bool version = false;
    bool verbose = false;
    // Addresses as given and files as absolute file:// addresses, in order; none holds a
    // control character.
    std::vector<std::string> items;
    // What was wrong with the words (an unknown option, a refused item); empty when nothing.
    std::vector<std::string> errors;
};

CommandLine ParseCommandLine(int argc, const char* const* argv);
std::string UsageText();
std::string VersionText();

}  // namespace norla
