#pragma once
// Pieces of the channel browser that need their own Qt objects.
#include <QHash>
#include <QObject>
#include <QWebEnginePage>
#include <QWebEngineUrlSchemeHandler>
#include <functional>

namespace norla {

// Serves pages written into browsers from memory, keyed by their address without fragment.
class WrittenPages : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
  public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override;
    // A fresh address under `base` for a new page; the previous page under `oldKey` is dropped.
    QUrl Store(const QUrl& base, const QByteArray& html, const QString& oldKey);
    void Drop(const QString& key) { pages_.remove(key); }

  private:
    QHash<QString, QByteArray> pages_;
    quint64 serial_ = 0;
};

// The page script's end of the web channel: the address, the address of the document it came
// from, and whether a user's own click made it.
class LinkReporter : public QObject {
    Q_OBJECT
  public:
    using Deliver = std::function<void(const QString&, const QUrl&, bool)>;
    explicit LinkReporter(Deliver deliver, QObject* parent)
        : QObject(parent), deliver_(std::move(deliver)) {}
  public slots:
    void activate(const QString& address, const QString& document, bool byUser) {
        deliver_(address, QUrl(document), byUser);
    }

  private:
    Deliver deliver_;
};

// Hands on the main frame's new navigations other than link clicks (those come from the page
// script), our own loads, reloads and steps through the history: what a page's script starts.
class ReportingPage : public QWebEnginePage {
    Q_OBJECT
  public:
    ReportingPage(QWebEngineProfile* profile, std::function<void(const QUrl&)> scriptNavigation,
                  QObject* parent)
        : QWebEnginePage(profile, parent), scriptNavigation_(std::move(scriptNavigation)) {}

  protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

  private:
    std::function<void(const QUrl&)> scriptNavigation_;
};

// True when both addresses have the same scheme, host and port.
bool SameOrigin(const QUrl& a, const QUrl& b);

}  // namespace norla
