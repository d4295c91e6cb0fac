/*
 * Puts the Dialogs interface on QMessageBox: a modal box that reports the button pressed, and a
 * modeless notice that frees itself when closed. Texts arrive in the local code page.
 */
#include "player/ui/dialogs/QtDialogs.h"

#include <QMessageBox>

#include "player/platform/qt/QtText.h"

namespace norla {
namespace {

// MessageIcon::None falls through to a box with no icon.
QMessageBox::Icon BoxIcon(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Information:
            return QMessageBox::Information;
        case MessageIcon::Warning:
            return QMessageBox::Warning;
        case MessageIcon::Error:
            return QMessageBox::Critical;
        case MessageIcon::Question:
            return QMessageBox::Question;
        case MessageIcon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

MessageAnswer QtDialogs::ShowMessage(std::string_view text, std::string_view caption,
                                     MessageIcon icon, MessageButtons buttons) {
    const bool yesNo = buttons == MessageButtons::YesNo;
    // owner_ is a QPointer, so a destroyed owner gives null, and the box is then parentless rather
    // than dangling.
    QMessageBox box(BoxIcon(icon), FromLocal(caption), FromLocal(text),
                    yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, owner_.data());
    box.setTextFormat(Qt::PlainText);  // messages quote channel and service texts
    const int answer = box.exec();
    // An Ok-only box reports Ok however it was closed, and a Yes/No box closed any way but Yes
    // counts as No.
    if (!yesNo)
        return MessageAnswer::Ok;
    return answer == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
}

void QtDialogs::ShowNotice(std::string_view text, std::string_view caption) {
    // The box is made on the heap because show() returns at once, and WA_DeleteOnClose frees it
    // when the user closes it.
    auto* box = new QMessageBox(QMessageBox::NoIcon, FromLocal(caption), FromLocal(text),
                                QMessageBox::Ok, owner_.data());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

}  // namespace norla
