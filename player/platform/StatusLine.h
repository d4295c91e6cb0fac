#pragma once
// The one status line of the main window (ShowStatus). Texts are in code page 936.
#include <string_view>

namespace norla {

class StatusLine {
  public:
    virtual ~StatusLine() = default;
    virtual void ShowStatus(std::string_view text) = 0;
};

}  // namespace norla
