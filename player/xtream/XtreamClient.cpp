#include "player/xtream/XtreamClient.h"

#include "player/core/DiagnosticsLog.h"
#include "player/net/HttpClient.h"

namespace norla {
namespace {

constexpr long kUnauthorized = 401;
constexpr long kForbidden = 403;
// A stream is endless: a probe reads its status and a little of it.
constexpr size_t kProbeBytes = 64 * 1024;
constexpr std::chrono::seconds kProbeDeadline{10};

}  // namespace

XtreamClient::XtreamClient(XtreamAccount account, bool browserAgent)
    : account_(std::move(account)), browserAgent_(browserAgent) {}

std::string XtreamClient::UserAgent() const {
    return browserAgent_ ? std::string(kBrowserAgent) : std::string();
}

XtreamLogin XtreamClient::Login(int64_t now, std::stop_token stop) {
    const XtreamAnswer answer = Request(ApiAddress(account_), Use::Api, stop);
    if (answer.status == kUnauthorized)
        return FailedLogin("用户名或密码错误");
    if (answer.status != 0 && !answer.ok)
        return FailedLogin("服务器回答 HTTP " + std::to_string(answer.status));
    return ReadLogin(answer.ok ? std::string_view(answer.body) : std::string_view(), now);
}

XtreamAnswer XtreamClient::Info(std::string_view action, std::string_view extra,
                                std::stop_token stop) {
    return Request(ApiAddress(account_, action, extra), Use::Api, stop);
}

XtreamAnswer XtreamClient::List(std::string_view action, std::stop_token stop) {
    return Request(ApiAddress(account_, action), Use::BigList, stop);
}

long XtreamClient::Probe(const std::string& address, std::stop_token stop) {
    return Request(address, Use::Probe, stop).status;
}

std::optional<TimeshiftForm> ProbeTimeshift(XtreamClient& client, std::string_view streamId,
                                            int64_t startUtc, int64_t serverOffset, int minutes,
                                            std::stop_token stop) {
    for (const TimeshiftForm form : {TimeshiftForm::Rest, TimeshiftForm::Php}) {
        const std::string address =
            TimeshiftAddress(client.Account(), streamId, startUtc, serverOffset, minutes, form);
        if (address.empty())
            return std::nullopt;
        const long status = client.Probe(address, stop);
        if (status >= 200 && status < 300)
            return form;
    }
    return std::nullopt;
}

XtreamAnswer XtreamClient::Request(const std::string& address, Use use, std::stop_token stop) {
    HttpRequest request;
    request.url = address;
    request.logAs = RedactAccount(address, account_);
    request.raw = 1;  // JSON in UTF-8; its texts are converted one by one
    request.use = use == Use::BigList ? HttpUse::kPage : HttpUse::kText;
    if (use == Use::BigList) {
        HttpLimits limits = LimitsFor(HttpUse::kPage);
        limits.deadline = kXtreamListDeadline;
        request.limits = limits;
    } else if (use == Use::Probe) {
        request.limits = HttpLimits{kProbeBytes, kProbeBytes, kProbeDeadline, 0, {}};
    }
    request.stop = stop;
    request.userAgent = UserAgent();
    HttpReply reply = Fetch(request);
    if (reply.status == kForbidden && !browserAgent_ && !stop.stop_requested()) {
        request.userAgent = std::string(kBrowserAgent);
        HttpReply retried = Fetch(request);
        if (retried.status != kForbidden && retried.status != 0) {
            browserAgent_ = true;
            LogEvent("http", "xtream: the server wants a browser's user agent");
        }
        reply = std::move(retried);
    }
    return {reply.Succeeded(), reply.status, std::move(reply.body)};
}

}  // namespace norla
