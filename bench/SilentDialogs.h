#pragma once
// Message boxes that answer at once, for benchmarks that build the local page without a window.
#include "player/platform/Dialogs.h"

namespace bench {

class SilentDialogs : public norla::Dialogs {
  public:
    norla::MessageAnswer ShowMessage(std::string_view, std::string_view, norla::MessageIcon,
                                     norla::MessageButtons) override {
        return norla::MessageAnswer::Ok;
    }
};

}  // namespace bench
