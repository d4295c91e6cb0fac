#pragma once
// Opens a file in the desktop's application for its type (the text editor for a text file).
// Nothing of the path is passed through a shell.
#include <filesystem>

namespace norla {

class DesktopOpener {
  public:
    virtual ~DesktopOpener() = default;
    // False when no application could be started; the caller decides whether to tell anyone.
    virtual bool OpenFile(const std::filesystem::path& file) = 0;
};

}  // namespace norla
