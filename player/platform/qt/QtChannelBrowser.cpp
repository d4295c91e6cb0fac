#include "player/platform/qt/QtChannelBrowser.h"

#include <QBuffer>
#include <QFile>
#include <QWebChannel>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include "player/core/Text.h"
#include "player/platform/qt/QtChannelBrowserParts.h"
#include "player/platform/qt/QtText.h"
#include "player/platform/qt/WideEscapes.h"

namespace norla {
namespace {

constexpr char kScheme[] = "norla";
constexpr char kReporterName[] = "norlaLinks";
// The network error of a load that a newer navigation cut short.
constexpr int kAbortedError = -3;
constexpr size_t kConvertPiece = 64 * 1024;

// Runs in the main frame's own world at document creation, before the page's scripts: a
// capture-phase click listener sees each activation before the default action. The address is
// the href as written, resolved against the document; only spaces are encoded. Fragment changes
// made by the page's own script arrive through hashchange. Each report names the document it
// came from and whether the user's own click made it, which the page's scripts cannot fake
// from their world. A trusted Enter in the written page's search field counts as a click on the
// link the field names.
constexpr char kLinkScript[] = R"JS(
(function () {
  if (window.__norlaLinks || typeof qt === 'undefined' || !qt.webChannelTransport) return;
  window.__norlaLinks = true;
  var reporter = null, waiting = [], clickedUrl = null;
  function report(item) { reporter.activate(item[0], item[1], item[2]); }
  function send(address, byUser) {
    var item = [address, location.href, byUser];
    if (reporter) report(item); else waiting.push(item);
  }
  new QWebChannel(qt.webChannelTransport, function (channel) {
    reporter = channel.objects.norlaLinks;
    waiting.forEach(report);
    waiting = [];
  });
  function asWritten(anchor) {
    var raw = anchor.getAttribute('href');
    var hash = raw.indexOf('#');
    var path = hash < 0 ? raw : raw.substring(0, hash);
    var resolved = path;
    try { resolved = new URL(path, document.baseURI).href.split('#')[0]; } catch (e) {}
    return (resolved + (hash < 0 ? '' : raw.substring(hash))).replace(/ /g, '%20');
  }
  function wide(address) {
    return address.replace(/(?:%[89a-fA-F][0-9a-fA-F])+/g, function (run) {
      try { return decodeURIComponent(run); } catch (e) { return run; }
    });
  }
  window.addEventListener('click', function (event) {
    var node = event.target;
    while (node && !(node.nodeType === 1 && node.localName === 'a' && node.hasAttribute('href')))
      node = node.parentNode;
    if (!node) return;
    clickedUrl = node.href;
    send(asWritten(node), event.isTrusted);
  }, true);
  // Enter in the written page's search field plays the first match, as a click on it would: the
  // field names that link in its "data-first" attribute.
  window.addEventListener('keydown', function (event) {
    var field = event.target;
    if (event.key !== 'Enter' || event.isComposing || event.ctrlKey || event.altKey ||
        event.metaKey || location.protocol !== 'norla:' || !field || field.id !== 'search' ||
        field.localName !== 'input')
      return;
    var link = document.getElementById(field.getAttribute('data-first') || '');
    if (link && link.localName === 'a' && link.hasAttribute('href'))
      send(asWritten(link), event.isTrusted);
  }, true);
  window.addEventListener('hashchange', function (event) {
    var fromClick = event.newURL === clickedUrl;
    clickedUrl = null;
    if (!fromClick) send(wide(event.newURL), false);
  });
})();
)JS";

int DefaultPort(const QUrl& url) {
    if (url.scheme() == QLatin1String("http"))
        return 80;
    if (url.scheme() == QLatin1String("https"))
        return 443;
    return -1;
}

QString FromGbk(std::string_view text) {
    return QString::fromStdString(ToUtf8(text));
}

WrittenPages* PagesOf(QWebEngineProfile* profile) {
    const QWebEngineUrlSchemeHandler* installed = profile->urlSchemeHandler(kScheme);
    if (installed != nullptr)
        return qobject_cast<WrittenPages*>(const_cast<QWebEngineUrlSchemeHandler*>(installed));
    auto* pages = new WrittenPages(profile);
    profile->installUrlSchemeHandler(kScheme, pages);
    return pages;
}

QWebEngineScript LinkScript() {
    QFile channelJs(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    QByteArray source;
    if (channelJs.open(QIODevice::ReadOnly))
        source = channelJs.readAll();
    source += kLinkScript;
    QWebEngineScript script;
    script.setName(QStringLiteral("norla-links"));
    script.setSourceCode(QString::fromUtf8(source));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setRunsOnSubFrames(false);
    return script;
}

}  // namespace

bool SameOrigin(const QUrl& a, const QUrl& b) {
    return a.isValid() && b.isValid() && !a.scheme().isEmpty() && a.scheme() == b.scheme() &&
           a.host() == b.host() && a.port(DefaultPort(a)) == b.port(DefaultPort(b));
}

void WrittenPages::requestStarted(QWebEngineUrlRequestJob* job) {
    const QString key = job->requestUrl().adjusted(QUrl::RemoveFragment).toString();
    const auto found = pages_.constFind(key);
    if (found == pages_.constEnd()) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    auto* body = new QBuffer(job);  // lives as long as the job
    body->setData(*found);
    body->open(QIODevice::ReadOnly);
    job->reply(QByteArrayLiteral("text/html;charset=UTF-8"), body);
}

QUrl WrittenPages::Store(const QUrl& base, const QByteArray& html, const QString& oldKey) {
    if (!oldKey.isEmpty())
        pages_.remove(oldKey);
    QUrl url = base.adjusted(QUrl::RemoveFragment);
    url.setQuery(QStringLiteral("page=%1").arg(++serial_));
    pages_.insert(url.toString(), html);
    return url;
}

bool ReportingPage::acceptNavigationRequest(const QUrl& url, NavigationType type,
                                            bool isMainFrame) {
    // Link clicks come from the page script. A reload or a step through the history is no new
    // request: reporting it would play the last clicked channel again.
    if (isMainFrame && type != NavigationTypeLinkClicked && type != NavigationTypeReload &&
        type != NavigationTypeBackForward && type != NavigationTypeTyped)
        scriptNavigation_(url);
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

void QtChannelBrowser::RegisterScheme() {
    if (!QWebEngineUrlScheme::schemeByName(kScheme).name().isEmpty())
        return;
    QWebEngineUrlScheme scheme(kScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    QWebEngineUrlScheme::registerScheme(scheme);
}

QtChannelBrowser::QtChannelBrowser(QWidget* parent, QWebEngineProfile* profile)
    : QWebEngineView(parent) {
    if (profile == nullptr)
        profile = QWebEngineProfile::defaultProfile();
    auto* page = new ReportingPage(
        profile, [this](const QUrl& target) { OnScriptNavigation(target); }, this);
    auto* channel = new QWebChannel(page);
    const auto deliver = [this](const QString& address, const QUrl& document, bool byUser) {
        Deliver(address, document, byUser);
    };
    channel->registerObject(QLatin1String(kReporterName), new LinkReporter(deliver, channel));
    page->setWebChannel(channel, QWebEngineScript::ApplicationWorld);
    page->scripts().insert(LinkScript());
    setPage(page);
    connect(page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
        if (info.status() != QWebEngineLoadingInfo::LoadFailedStatus || !loadFailed_ ||
            info.errorCode() == kAbortedError)
            return;
        loadFailed_(Gbk(info.url().toString().toStdString()));
    });
    if (!QWebEngineUrlScheme::schemeByName(kScheme).name().isEmpty())
        pages_ = PagesOf(profile);
}

QtChannelBrowser::~QtChannelBrowser() {
    if (pages_ && !writtenKey_.isEmpty())
        pages_->Drop(writtenKey_);
}

void QtChannelBrowser::WritePage(std::string_view html, std::string_view baseUrl) {
    const QUrl base(FromGbk(baseUrl));
    if (pages_ && base.scheme() == QLatin1String(kScheme)) {
        // The body of the last write is reused: a large page is written again on every show,
        // and a fresh multi-megabyte buffer costs a page fault per 4 KB. The store lets go of
        // the old page first, so that the body is shared with nothing and is written in place;
        // a load still reading the old page keeps its own copy. The page is converted in pieces
        // through a small buffer, so no second whole copy of it stays in memory.
        if (!writtenKey_.isEmpty())
            pages_->Drop(writtenKey_);
        body_.resize(0);
        body_.reserve(static_cast<qsizetype>(html.size() + html.size() / 2));
        for (size_t pos = 0; pos < html.size();) {
            // A line end is never part of a two-byte character: pieces end after one.
            size_t end = pos + kConvertPiece < html.size() ? html.find('\n', pos + kConvertPiece)
                                                           : std::string_view::npos;
            end = end == std::string_view::npos ? html.size() : end + 1;
            piece_.clear();
            AppendUtf8(html.substr(pos, end - pos), piece_);
            body_.append(piece_.data(), static_cast<qsizetype>(piece_.size()));
            pos = end;
        }
        const QUrl url = pages_->Store(base, body_, {});
        writtenKey_ = url.toString();
        load(url);
        return;
    }
    setHtml(QString::fromStdString(ToUtf8(html)), base);
}

void QtChannelBrowser::Navigate(std::string_view address) {
    constexpr std::string_view kJavascript = "javascript:";
    if (StartsWith(address, kJavascript)) {
        RunScript(address.substr(kJavascript.size()));
        return;
    }
    load(QUrl(FromGbk(address)));
}

void QtChannelBrowser::Refresh() {
    reload();
}

void QtChannelBrowser::RunScript(std::string_view script) {
    page()->runJavaScript(FromGbk(script));
}

void QtChannelBrowser::ReadScript(std::string_view script, std::function<void(std::string)> done) {
    page()->runJavaScript(FromGbk(script), 0, [done = std::move(done)](const QVariant& value) {
        done(value.typeId() == QMetaType::QString ? ToLocal(value.toString()) : std::string());
    });
}

void QtChannelBrowser::SetPageTrust(const PageTrust& trust) {
    serviceOrigins_.clear();
    for (const std::string& address : trust.serviceUrls) {
        const QUrl url(FromGbk(address));
        if (url.isValid() && !url.host().isEmpty())
            serviceOrigins_.append(url);
    }
    scriptNavigations_ = trust.scriptNavigations;
}

std::optional<AddressOrigin> QtChannelBrowser::TrustOf(const QUrl& page) const {
    if (page.scheme() == QLatin1String(kScheme))
        return AddressOrigin::User;
    for (const QUrl& origin : serviceOrigins_) {
        if (SameOrigin(page, origin))
            return AddressOrigin::Service;
    }
    return std::nullopt;
}

void QtChannelBrowser::Deliver(const QString& address, const QUrl& document, bool byUser) {
    // The document must be the one the main frame shows: a report still in flight from a page
    // that was left counts for nothing.
    const QUrl shown = url();
    const std::optional<AddressOrigin> origin = TrustOf(shown);
    if (observer_ == nullptr || !origin || !SameOrigin(shown, document))
        return;
    if (!byUser && !ScriptsCount(*origin))
        return;
    observer_->OnBrowserBeforeNavigate(Gbk(address.toStdString()), *origin);
}

bool QtChannelBrowser::ScriptsCount(AddressOrigin page) const {
    return scriptNavigations_ && page == AddressOrigin::Service;
}

void QtChannelBrowser::OnScriptNavigation(const QUrl& target) {
    // A trusted page may lead its script only within its own origin.
    const QUrl shown = url();
    const std::optional<AddressOrigin> origin = TrustOf(shown);
    if (origin && ScriptsCount(*origin) && SameOrigin(shown, target))
        Deliver(DecodeWideEscapes(target.toString(QUrl::FullyEncoded)), target, false);
}

}  // namespace norla
