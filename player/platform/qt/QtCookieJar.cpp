/*
 * Writes one cookie for the origin of siteUrl into the default WebEngine profile's cookie store.
 * The name and value are converted to UTF-8 and parsed as one cookie line. If the cookie's own
 * expiry has already passed, it is deleted there instead.
 */
#include "player/platform/qt/QtCookieJar.h"

#include <QDateTime>
#include <QNetworkCookie>
#include <QUrl>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

#include "player/core/Text.h"

namespace norla {

void QtCookieJar::SetCookie(std::string_view siteUrl, std::string_view name,
                            std::string_view data) {
    const QUrl origin(QString::fromStdString(ToUtf8(siteUrl)));
    const QByteArray line = QByteArray::fromStdString(ToUtf8(name) + "=" + ToUtf8(data));
    const QList<QNetworkCookie> parsed = QNetworkCookie::parseCookies(line);
    // Nothing is written when the line parses to no cookie or the address is not a valid URL; only
    // the first parsed cookie is used.
    if (parsed.isEmpty() || !origin.isValid())
        return;
    QNetworkCookie cookie = parsed.first();
    // The pages' scripts never read it, and it never travels in the clear from an https site.
    cookie.setHttpOnly(true);
    if (origin.scheme() == QLatin1String("https"))
        cookie.setSecure(true);
    QWebEngineCookieStore* store = QWebEngineProfile::defaultProfile()->cookieStore();
    const QDateTime expires = cookie.expirationDate();
    if (expires.isValid() && expires <= QDateTime::currentDateTimeUtc()) {
        store->deleteCookie(QNetworkCookie(cookie.name()), origin);
        return;
    }
    store->setCookie(cookie, origin);
}

}  // namespace norla
