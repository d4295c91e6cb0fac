#pragma once
// The user-center window: one fixed-size window whose embedded browser shows the page built from
// the session when the window opened, with a sign-out link.
#include <QWidget>

#include <functional>
#include <string_view>

#include "player/platform/ChannelBrowser.h"
#include "player/platform/qt/QtChannelBrowser.h"

namespace norla {

class UserCenterWindow : public QWidget, public NavigationObserver {
    Q_OBJECT
  public:
    static constexpr int kWidth = 580;
    static constexpr int kHeight = 320;

    // A top-level window owned by `owner`, deleted when closed. `onNavigate` sees every address.
    UserCenterWindow(QWidget* owner, std::function<void(std::string_view)> onNavigate);
    ~UserCenterWindow() override;

    // FillUserCenter: writes the page (GBK) with `baseUrl` as its address, so that the service's
    // style sheets load from their own host.
    void FillUserCenter(std::string_view html, std::string_view baseUrl);
    QtChannelBrowser* Browser() const { return browser_; }

    // OnUserCenterBeforeNavigate; never cancels.
    void OnBrowserBeforeNavigate(std::string_view address, AddressOrigin page) override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    QtChannelBrowser* browser_;
    std::function<void(std::string_view)> onNavigate_;
};

}  // namespace norla
