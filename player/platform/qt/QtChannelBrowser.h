#pragma once
// The channel browser on Qt WebEngine. Written pages are served from memory under the "norla"
// scheme (no size limit, a real base URL so "#..." links stay in the page), and an injected
// document script reports every link activation through a web channel, so that a second click
// on the same link, which changes no URL, still reaches the observer.
//
// Only the main frame speaks to the player, and only while it shows the written page or a page
// of a trusted service origin: frames of advertisers and sites a link leads to route nothing.
// What a page's script does on its own counts only on the service's pages, when trusted so.
#include <QList>
#include <QPointer>
#include <QUrl>
#include <QWebEngineView>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "player/platform/ChannelBrowser.h"

class QWebEngineProfile;

namespace norla {

class WrittenPages;

// The pages a browser listens to besides its written page.
struct PageTrust {
    std::vector<std::string> serviceUrls;  // addresses (GBK) whose origins are the service's
    // Also what a service page's script does on its own in the main frame (clicks it makes,
    // fragments it sets, navigations it starts within its origin); otherwise only the user's
    // own clicks count. Service list pages play through their scripts, and the sign-in page
    // submits through its script. The written page always counts only its user's clicks.
    bool scriptNavigations = false;
};

class QtChannelBrowser : public QWebEngineView, public ChannelBrowser {
    Q_OBJECT
  public:
    // Registers the "norla" scheme; call once before the QApplication is created. Without it,
    // pages are written with setHtml, which cannot show pages of 2 MB or more.
    static void RegisterScheme();

    // `profile` holds cookies and the page store; nullptr means the default profile, which the
    // rest of the player shares (the service's session cookie lives there).
    explicit QtChannelBrowser(QWidget* parent = nullptr, QWebEngineProfile* profile = nullptr);
    ~QtChannelBrowser() override;

    // Receives the activations of trusted pages; nullptr to stop. Not owned.
    void SetObserver(NavigationObserver* observer) { observer_ = observer; }
    void SetPageTrust(const PageTrust& trust);
    // Told of each load of the main frame that failed (not reached, an HTTP error), with its
    // address (GBK); a load that a newer one replaced does not count.
    void SetLoadFailedHandler(std::function<void(std::string_view address)> handler) {
        loadFailed_ = std::move(handler);
    }

    void WritePage(std::string_view html, std::string_view baseUrl) override;
    void Navigate(std::string_view address) override;
    void Refresh() override;
    void RunScript(std::string_view script) override;
    void ReadScript(std::string_view script, std::function<void(std::string)> done) override;

  private:
    // The origin a page counts as, or nothing when it is not trusted.
    std::optional<AddressOrigin> TrustOf(const QUrl& page) const;
    // Hands an address from the document at `document` (UTF-16) to the observer as GBK, when
    // that document is the main frame's and trusted.
    void Deliver(const QString& address, const QUrl& document, bool byUser);
    void OnScriptNavigation(const QUrl& target);
    // Whether what a page's script does on its own reaches the observer from a page of `page`.
    bool ScriptsCount(AddressOrigin page) const;

    NavigationObserver* observer_ = nullptr;
    std::function<void(std::string_view address)> loadFailed_;
    QList<QUrl> serviceOrigins_;
    bool scriptNavigations_ = false;
    QPointer<WrittenPages> pages_;
    QString writtenKey_;  // this browser's page in pages_
    QByteArray body_;     // the last page written, as served (UTF-8)
    std::string piece_;   // a piece of it on the way from GBK
};

}  // namespace norla
