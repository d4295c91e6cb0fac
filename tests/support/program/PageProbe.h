// Reaches into the player's web pages from outside through the browser's remote debugging
// port: finds elements, clicks them with real mouse events and types into focused inputs, the
// way a user's hand would, so the page's own scripts and the player's link bridge all run.
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QWebSocket>

#include <map>
#include <memory>

namespace norla::test {

class PlayerProgram;

class PageProbe {
  public:
    // Picks a free loopback port and has the player's browser listen there on its next Start.
    explicit PageProbe(PlayerProgram& player);
    ~PageProbe();
    PageProbe(const PageProbe&) = delete;
    PageProbe& operator=(const PageProbe&) = delete;

    // Attaches to the first page whose address contains urlPart once one exists; false when none
    // shows within the time. Attaching again leaves the page attached before (the player's other
    // windows are pages of the same browser).
    bool Attach(const QString& urlPart, int timeoutMs = 30000);
    // The address of every page the browser shows now.
    QStringList PageUrls() const;

    // Evaluates a script expression in the attached page; its value (undefined on failure).
    QJsonValue Evaluate(const QString& expression, int timeoutMs = 10000);
    // Waits until the expression is true in the attached page.
    bool WaitFor(const QString& expression, int timeoutMs);
    // Scrolls the first element matching the selector into view and clicks its middle with the
    // left button; false when there is no such element.
    bool Click(const QString& selector);
    // Clicks the first channel link whose address contains hrefPart, opening its folded
    // category first, as a user does.
    bool ClickChannelLink(const QString& hrefPart);
    // Inserts text at the focused element, as typing does.
    bool Type(const QString& text);

  private:
    QJsonObject Call(const QString& method, const QJsonObject& params, int timeoutMs = 10000);

    int port_ = 0;
    std::unique_ptr<QWebSocket> socket_;
    int nextId_ = 1;
    std::map<int, QJsonObject> replies_;
};

}  // namespace norla::test
