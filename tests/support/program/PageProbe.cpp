/*
 * Drives a page of the player's embedded browser from outside through the DevTools protocol that
 * QtWebEngine serves on its remote debugging port. The constructor picks the port and puts it in
 * the player's environment, so it must run before PlayerProgram::Start. Targets lists the
 * browser's targets over HTTP, and Attach polls that list until a matching page appears, then
 * opens a WebSocket to it. Call sends numbered requests on that socket, and a handler collects the
 * replies into replies_ by their id. Evaluate, WaitFor, Click, ClickChannelLink and Type all go
 * through Call, so each needs a successful Attach first.
 */
#include "tests/support/program/PageProbe.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTest>

#include <httplib.h>

#include "tests/support/program/PlayerProgram.h"

using namespace Qt::StringLiterals;

namespace norla::test {
namespace {

// Returns an empty array while the browser is not listening yet, when the request fails or when
// the status is not 200, so callers can simply poll it; each connection attempt gives up after 2
// seconds.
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
    // Serialising a one-element JSON array gives text like ["a\"b"]; mid(1).chopped(1) strips the
    // brackets, which leaves a quoted and escaped string that a script can read as a literal.
    return QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact))
        .mid(1)
        .chopped(1);
}

}  // namespace

PageProbe::PageProbe(PlayerProgram& player) {
    // Listening on port 0 lets the system choose a free loopback port; the socket is closed again
    // so the browser can bind that port itself.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    port_ = probe.serverPort();
    probe.close();
    // Only takes effect for a Start that follows, because StartEnvironment copies environment_
    // when it runs.
    player.SetEnvironment(u"QTWEBENGINE_REMOTE_DEBUGGING"_s,
                          u"127.0.0.1:"_s + QString::number(port_));
}

PageProbe::~PageProbe() {
    if (socket_)
        socket_->abort();
}

QStringList PageProbe::PageUrls() const {
    QStringList urls;
    for (const QJsonValue& target : Targets(port_))
        if (target[u"type"_s].toString() == u"page"_s)
            urls << target[u"url"_s].toString();
    return urls;
}

bool PageProbe::Attach(const QString& urlPart, int timeoutMs) {
    QString address;
    // qWaitFor keeps processing events and re-runs the lambda until it returns true or timeoutMs
    // passes.
    const bool found = QTest::qWaitFor(
        [&] {
            for (const QJsonValue& target : Targets(port_)) {
                if (target[u"type"_s].toString() == u"page"_s &&
                    target[u"url"_s].toString().contains(urlPart)) {
                    address = target[u"webSocketDebuggerUrl"_s].toString();
                    // The first page whose url matches ends this pass; if it has no debugger
                    // address yet, the pass counts as a miss and the list is fetched again.
                    return !address.isEmpty();
                }
            }
            return false;
        },
        timeoutMs);
    if (!found)
        return false;
    // Drops any earlier connection together with its unanswered replies; nextId_ keeps counting,
    // so ids are not reused.
    if (socket_)
        socket_->abort();
    replies_.clear();
    socket_ = std::make_unique<QWebSocket>();
    // Only messages with an id are replies to Call, and they are stored under that id; messages
    // without an id are dropped.
    QObject::connect(socket_.get(), &QWebSocket::textMessageReceived, [this](const QString& text) {
        const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
        if (message.contains(u"id"_s))
            replies_[message[u"id"_s].toInt()] = message;
    });
    socket_->open(QUrl(address));
    // The connection wait is fixed at 10 seconds, whatever timeoutMs was.
    return QTest::qWaitFor([&] { return socket_->state() == QAbstractSocket::ConnectedState; },
                           10000);
}

QJsonObject PageProbe::Call(const QString& method, const QJsonObject& params, int timeoutMs) {
    // When nothing is attached, the caller gets the same empty object as on a timeout.
    if (!socket_ || socket_->state() != QAbstractSocket::ConnectedState)
        return {};
    // Ids increase by one per call: the first call after construction sends 1, the next sends 2.
    const int id = nextId_++;
    socket_->sendTextMessage(QString::fromUtf8(
        QJsonDocument(QJsonObject{{u"id"_s, id}, {u"method"_s, method}, {u"params"_s, params}})
            .toJson(QJsonDocument::Compact)));
    // Waiting processes events, so the textMessageReceived handler can store the reply meanwhile.
    if (!QTest::qWaitFor([&] { return replies_.count(id) != 0; }, timeoutMs))
        return {};
    const QJsonObject reply = replies_[id];
    // Erasing the reply keeps the map from growing. A reply without "result", such as an error,
    // yields an empty object.
    replies_.erase(id);
    return reply[u"result"_s].toObject();
}

QJsonValue PageProbe::Evaluate(const QString& expression, int timeoutMs) {
    const QJsonObject result =
        Call(u"Runtime.evaluate"_s, {{u"expression"_s, expression}, {u"returnByValue"_s, true}},
             timeoutMs);
    // The protocol nests the value: the reply's result holds a result object, and that object
    // carries the value.
    return result[u"result"_s].toObject()[u"value"_s];
}

bool PageProbe::WaitFor(const QString& expression, int timeoutMs) {
    // The !!( ) wrapper makes any truthy value count. Each evaluation may take up to 5 seconds,
    // and a failed evaluation counts as false, so polling continues.
    return QTest::qWaitFor([&] { return Evaluate(u"!!("_s + expression + u")"_s, 5000).toBool(); },
                           timeoutMs);
}

bool PageProbe::Click(const QString& selector) {
    const QString quoted =
        QString::fromUtf8(QJsonDocument(QJsonArray{selector}).toJson(QJsonDocument::Compact))
            .mid(1)
            .chopped(1);
    // The script scrolls the element to the middle of the view and then returns its centre in
    // viewport coordinates, or null when nothing matches the selector.
    const QJsonValue box =
        Evaluate(u"(() => { const e = document.querySelector("_s + quoted +
                 u"); if (!e) return null; e.scrollIntoView({block: 'center'});"_s
                 u" const r = e.getBoundingClientRect(); return [r.left + "_s
                 u"r.width / 2, r.top + r.height / 2]; })()"_s);
    if (!box.isArray())
        return false;
    const double x = box[0].toDouble();
    const double y = box[1].toDouble();
    // Sends move, press and release in that order, as a real pointer does, so hover handlers and
    // click handlers all run; buttons is 1 while held and 0 after release.
    const QJsonObject move{{u"type"_s, u"mouseMoved"_s}, {u"x"_s, x}, {u"y"_s, y}};
    const QJsonObject press{
        {u"type"_s, u"mousePressed"_s}, {u"x"_s, x},          {u"y"_s, y},
        {u"button"_s, u"left"_s},       {u"clickCount"_s, 1}, {u"buttons"_s, 1}};
    const QJsonObject release{
        {u"type"_s, u"mouseReleased"_s}, {u"x"_s, x},          {u"y"_s, y},
        {u"button"_s, u"left"_s},        {u"clickCount"_s, 1}, {u"buttons"_s, 0}};
    // The replies are not checked, so true means only that the element was found.
    for (const QJsonObject& event : {move, press, release})
        Call(u"Input.dispatchMouseEvent"_s, event);
    return true;
}

bool PageProbe::ClickChannelLink(const QString& hrefPart) {
    // Builds an attribute selector, a[href*="…"], that matches any link whose href contains
    // hrefPart.
    const QString selector = u"a[href*="_s + Quoted(hrefPart) + u"]"_s;
    // When the link sits in a .boxmain list hidden with display none, its header id is 'mt' plus
    // the list id minus its first character. For example, a list with id "b3" gives the header
    // "mt3"; otherwise the result is empty.
    const QString header =
        Evaluate(
            u"(() => { const a = document.querySelector("_s + Quoted(selector) +
            u"); const list = a && a.closest('.boxmain');"_s
            u" return list && list.style.display == 'none' ? 'mt' + list.id.substring(1) : '';"_s
            u" })()"_s)
            .toString();
    if (!header.isEmpty()) {
        if (!Click(u"#"_s + header))
            return false;
        // Clicking the header starts unfolding the list; the link is clicked only once it has a
        // height, that is, once it is laid out.
        if (!WaitFor(u"document.querySelector("_s + Quoted(selector) + u").offsetHeight > 0"_s,
                     5000))
            return false;
    }
    return Click(selector);
}

bool PageProbe::Type(const QString& text) {
    // The reply is ignored, so this always reports true.
    Call(u"Input.insertText"_s, {{u"text"_s, text}});
    return true;
}

}  // namespace norla::test
