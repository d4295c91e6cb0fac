/*
 * Stores a name and value pair as a cookie for a site in the default web profile's cookie store.
 */
#include "player/ui/QtCookieJar.h"

#include <QNetworkCookie>
#include <QUrl>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

#include "player/platform/qt/QtText.h"

namespace norla {

void QtCookieJar::SetCookie(std::string_view siteUrl, std::string_view name,
                            std::string_view data) {
    const QUrl site(FromLocal(siteUrl));
    QNetworkCookie cookie(FromLocal(name).toUtf8(), FromLocal(data).toUtf8());
    // The cookie covers the site's whole host: a site address with the path /a/b still gets the
    // path "/".
    cookie.setDomain(site.host());
    cookie.setPath(QStringLiteral("/"));
    QWebEngineProfile::defaultProfile()->cookieStore()->setCookie(cookie, site);
}

}  // namespace norla
