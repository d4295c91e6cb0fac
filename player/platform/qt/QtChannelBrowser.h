#pragma once
// The channel browser on Qt WebEngine. Written pages are served from memory under the "norla"
// scheme (no size limit, a real base URL so "#..." links stay in the page), and an injected
// document script reports every link activation through a web channel, so that a second click
// on the same link, which changes no URL, still reaches the observer.
#include <QPointer>
#include <QWebEngineView>
#include <string_view>

#include "player/platform/ChannelBrowser.h"

namespace norla {

class WrittenPages;

class QtChannelBrowser : public QWebEngineView, public ChannelBrowser {
    Q_OBJECT
  public:
    // Registers the "norla" scheme; call once before the QApplication is created. Without it,
    // pages are written with setHtml, which cannot show pages of 2 MB or more.
    static void RegisterScheme();

    explicit QtChannelBrowser(QWidget* parent = nullptr);
    ~QtChannelBrowser() override;

    // Receives every activation and navigation; nullptr to stop. Not owned.
    void SetObserver(NavigationObserver* observer) { observer_ = observer; }

    void WritePage(std::string_view html, std::string_view baseUrl) override;
    void Navigate(std::string_view address) override;
    void Refresh() override;
    void RunScript(std::string_view script) override;

    // Hands an address from the page (UTF-16) to the observer as GBK.
    void Deliver(const QString& address);

  private:
    NavigationObserver* observer_ = nullptr;
    QPointer<WrittenPages> pages_;
    QString writtenKey_;  // this browser's page in pages_
};

}  // namespace norla
