#include "player/ui/account/SignInWindow.h"

#include <QPalette>

#include "player/account/SignIn.h"
#include "player/core/DiagnosticsLog.h"
#include "player/platform/qt/QtText.h"

namespace norla {

SignInWindow::SignInWindow(QWidget* owner, std::string_view pageUrl,
                           std::function<void(std::string_view)> onSubmit)
    : QWidget(owner, Qt::Window),
      browser_(new QtChannelBrowser(this)),
      status_(new QLabel(this)),
      onSubmit_(std::move(onSubmit)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(FromLocal(Gbk("登录")));
    QPalette look = palette();
    look.setColor(QPalette::Window, Qt::white);
    setPalette(look);
    setAutoFillBackground(true);

    status_->setTextFormat(Qt::PlainText);  // the service's answers are text, never markup
    QPalette red = status_->palette();
    red.setColor(QPalette::WindowText, QColor(255, 0, 0));
    status_->setPalette(red);

    resize(kWidth, kHeight);
    browser_->SetObserver(this);
    browser_->Navigate(pageUrl);
}

SignInWindow::~SignInWindow() {
    browser_->SetObserver(nullptr);
}

void SignInWindow::SetStatus(std::string_view text) {
    if (!text.empty())
        LogEvent("signin", text);
    status_->setText(FromLocal(text));
}

void SignInWindow::OnBrowserBeforeNavigate(std::string_view address, AddressOrigin) {
    if (!IsSignInSubmission(address))
        return;
    // The page cannot submit the same texts twice while its address still ends in them: a
    // fragment that does not change is no navigation. Drop the fragment so the next one is.
    browser_->RunScript("history.replaceState(null, '', location.href.split('#')[0]);");
    if (onSubmit_)
        onSubmit_(address);
}

void SignInWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int w = width();
    const int h = height();
    browser_->setGeometry(0, 0, w, h - 30);
    status_->setGeometry(0, h - 26, w, 24);
}

}  // namespace norla
