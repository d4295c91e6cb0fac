#pragma once
// Modal message boxes, asked through an interface so the logic is tested without a window.
// Texts are in code page 936.
#include <string>
#include <string_view>

namespace norla {

enum class MessageIcon { None, Information, Warning, Error, Question };
enum class MessageButtons { Ok, YesNo };
enum class MessageAnswer { Ok, Yes, No };

class Dialogs {
  public:
    virtual ~Dialogs() = default;
    virtual MessageAnswer ShowMessage(std::string_view text, std::string_view caption,
                                      MessageIcon icon, MessageButtons buttons) = 0;
};

}  // namespace norla
