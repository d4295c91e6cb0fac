#pragma once
// The sign-in window: the service's sign-in page in an embedded browser and a red one-line
// status label under it. The page hands a submission over by navigating to
// "#user://send('<phone>','<password>')"; the window passes such addresses on.
#include <QLabel>
#include <QWidget>

#include <functional>
#include <string_view>

#include "player/platform/ChannelBrowser.h"
#include "player/platform/qt/QtChannelBrowser.h"

namespace norla {

class SignInWindow : public QWidget, public NavigationObserver {
    Q_OBJECT
  public:
    static constexpr int kWidth = 420;
    static constexpr int kHeight = 280;

    // A top-level window owned by `owner`, deleted when closed, showing `pageUrl` (GBK).
    // `onSubmit` receives every submission address.
    SignInWindow(QWidget* owner, std::string_view pageUrl,
                 std::function<void(std::string_view)> onSubmit);
    ~SignInWindow() override;

    void SetStatus(std::string_view text);
    QtChannelBrowser* Browser() const { return browser_; }
    QLabel* StatusLabel() const { return status_; }

    // OnSignInNavigate: sees every navigation and link activation of the page; never cancels.
    void OnBrowserBeforeNavigate(std::string_view address, AddressOrigin page) override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    QtChannelBrowser* browser_;
    QLabel* status_;
    std::function<void(std::string_view)> onSubmit_;
};

}  // namespace norla
