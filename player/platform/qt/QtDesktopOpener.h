#pragma once
// Opens files with the desktop's application for their type (xdg-open rules), without a shell.
#include "player/platform/DesktopOpener.h"

namespace norla {

class QtDesktopOpener : public DesktopOpener {
  public:
    bool OpenFile(const std::filesystem::path& file) override;
};

}  // namespace norla
