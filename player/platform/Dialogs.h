#pragma once
// Message boxes, asked through an interface so the logic is tested without a window. Texts are
// in code page 936.
#include <string>
#include <string_view>

namespace norla {

enum class MessageIcon { None, Information, Warning, Error, Question };
enum class MessageButtons { Ok, YesNo };
enum class MessageAnswer { Ok, Yes, No };

class Dialogs {
  public:
    virtual ~Dialogs() = default;
    // A modal box: returns the user's answer.
    virtual MessageAnswer ShowMessage(std::string_view text, std::string_view caption,
                                      MessageIcon icon, MessageButtons buttons) = 0;
    // A box without an icon and with only OK that holds nothing: it returns at once, and the
    // window behind it goes on playing and taking clicks while it shows. Without a window
    // there is nothing to hold, and the modal box answers at once as well.
    virtual void ShowNotice(std::string_view text, std::string_view caption) {
        ShowMessage(text, caption, MessageIcon::None, MessageButtons::Ok);
    }
};

}  // namespace norla
