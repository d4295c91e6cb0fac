/*
 * Shows the user-center page in a fixed-size top-level window. Its embedded browser reports every
 * navigation to the onNavigate callback. The window registers as the browser's observer in the
 * constructor and unregisters in the destructor, before the child browser is deleted.
 */
#include "player/ui/account/UserCenterWindow.h"

#include <QPalette>

#include "player/platform/qt/QtText.h"

namespace norla {

UserCenterWindow::UserCenterWindow(QWidget* owner, std::function<void(std::string_view)> onNavigate)
    : QWidget(owner, Qt::Window | Qt::WindowCloseButtonHint | Qt::WindowTitleHint |
                         Qt::CustomizeWindowHint),
      browser_(new QtChannelBrowser(this)),
      onNavigate_(std::move(onNavigate)) {
    // Closing deletes the window, so a holder must expect the pointer to vanish.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(FromLocal(Gbk("个人中心")));
    QPalette look = palette();
    look.setColor(QPalette::Window, Qt::white);
    setPalette(look);
    setAutoFillBackground(true);
    // Because the size is fixed, resizeEvent gives the browser the whole 580 by 320 client area.
    setFixedSize(kWidth, kHeight);
    browser_->SetObserver(this);
}

UserCenterWindow::~UserCenterWindow() {
    browser_->SetObserver(nullptr);
}

void UserCenterWindow::FillUserCenter(std::string_view html, std::string_view baseUrl) {
    // Chromium shows no script-error dialogs of its own; nothing to silence.
    browser_->WritePage(html, baseUrl);
}

// Passes every address on and never cancels. An empty callback simply ignores them.
void UserCenterWindow::OnBrowserBeforeNavigate(std::string_view address, AddressOrigin) {
    if (onNavigate_)
        onNavigate_(address);
}

void UserCenterWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    browser_->setGeometry(0, 0, width(), height());
}

}  // namespace norla
