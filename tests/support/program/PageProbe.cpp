#include "tests/support/program/PageProbe.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTest>

#include <httplib.h>

#include "tests/support/program/PlayerProgram.h"

namespace norla::test {
namespace {

QJsonArray Targets(int port) {
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(2);
    const httplib::Result result = client.Get("/json/list");
    if (!result || result->status != 200)
        return {};
    return QJsonDocument::fromJson(QByteArray::fromStdString(result->body)).array();
}

// A text as a script string literal.
QString Quoted(const QString& text) {
    return QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact))
        .mid(1)
        .chopped(1);
}

}  // namespace

PageProbe::PageProbe(PlayerProgram& player) {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    port_ = probe.serverPort();
    probe.close();
    player.SetEnvironment("QTWEBENGINE_REMOTE_DEBUGGING", "127.0.0.1:" + QString::number(port_));
}

PageProbe::~PageProbe() {
    if (socket_)
        socket_->abort();
}

QStringList PageProbe::PageUrls() const {
    QStringList urls;
    for (const QJsonValue& target : Targets(port_))
        if (target["type"].toString() == "page")
            urls << target["url"].toString();
    return urls;
}

bool PageProbe::Attach(const QString& urlPart, int timeoutMs) {
    QString address;
    const bool found = QTest::qWaitFor(
        [&] {
            for (const QJsonValue& target : Targets(port_)) {
                if (target["type"].toString() == "page" &&
                    target["url"].toString().contains(urlPart)) {
                    address = target["webSocketDebuggerUrl"].toString();
                    return !address.isEmpty();
                }
            }
            return false;
        },
        timeoutMs);
    if (!found)
        return false;
    if (socket_)
        socket_->abort();
    replies_.clear();
    socket_ = std::make_unique<QWebSocket>();
    QObject::connect(socket_.get(), &QWebSocket::textMessageReceived, [this](const QString& text) {
        const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
        if (message.contains("id"))
            replies_[message["id"].toInt()] = message;
    });
    socket_->open(QUrl(address));
    return QTest::qWaitFor([&] { return socket_->state() == QAbstractSocket::ConnectedState; },
                           10000);
}

QJsonObject PageProbe::Call(const QString& method, const QJsonObject& params, int timeoutMs) {
    if (!socket_ || socket_->state() != QAbstractSocket::ConnectedState)
        return {};
    const int id = nextId_++;
    socket_->sendTextMessage(QString::fromUtf8(
        QJsonDocument(QJsonObject{{"id", id}, {"method", method}, {"params", params}})
            .toJson(QJsonDocument::Compact)));
    if (!QTest::qWaitFor([&] { return replies_.count(id) != 0; }, timeoutMs))
        return {};
    const QJsonObject reply = replies_[id];
    replies_.erase(id);
    return reply["result"].toObject();
}

QJsonValue PageProbe::Evaluate(const QString& expression, int timeoutMs) {
    const QJsonObject result =
        Call("Runtime.evaluate", {{"expression", expression}, {"returnByValue", true}}, timeoutMs);
    return result["result"].toObject()["value"];
}

bool PageProbe::WaitFor(const QString& expression, int timeoutMs) {
    return QTest::qWaitFor([&] { return Evaluate("!!(" + expression + ")", 5000).toBool(); },
                           timeoutMs);
}

bool PageProbe::Click(const QString& selector) {
    const QString quoted =
        QString::fromUtf8(QJsonDocument(QJsonArray{selector}).toJson(QJsonDocument::Compact))
            .mid(1)
            .chopped(1);
    const QJsonValue box = Evaluate("(() => { const e = document.querySelector(" + quoted +
                                    "); if (!e) return null; e.scrollIntoView({block: 'center'});"
                                    " const r = e.getBoundingClientRect(); return [r.left + "
                                    "r.width / 2, r.top + r.height / 2]; })()");
    if (!box.isArray())
        return false;
    const double x = box[0].toDouble();
    const double y = box[1].toDouble();
    const QJsonObject move{{"type", "mouseMoved"}, {"x", x}, {"y", y}};
    const QJsonObject press{{"type", "mousePressed"}, {"x", x},          {"y", y},
                            {"button", "left"},       {"clickCount", 1}, {"buttons", 1}};
    const QJsonObject release{{"type", "mouseReleased"}, {"x", x},          {"y", y},
                              {"button", "left"},        {"clickCount", 1}, {"buttons", 0}};
    for (const QJsonObject& event : {move, press, release})
        Call("Input.dispatchMouseEvent", event);
    return true;
}

bool PageProbe::ClickChannelLink(const QString& hrefPart) {
    const QString selector = "a[href*=" + Quoted(hrefPart) + "]";
    const QString header =
        Evaluate("(() => { const a = document.querySelector(" + Quoted(selector) +
                 "); const list = a && a.closest('.boxmain');"
                 " return list && list.style.display == 'none' ? 'mt' + list.id.substring(1) : '';"
                 " })()")
            .toString();
    if (!header.isEmpty()) {
        if (!Click("#" + header))
            return false;
        if (!WaitFor("document.querySelector(" + Quoted(selector) + ").offsetHeight > 0", 5000))
            return false;
    }
    return Click(selector);
}

bool PageProbe::Type(const QString& text) {
    Call("Input.insertText", {{"text", text}});
    return true;
}

}  // namespace norla::test
