/*
 * Signs in from the page's submission address. ReadSignInInput pulls phone and password out of it,
 * CheckSignIn refuses bad input locally, BuildLoginBody and SendLogin post the form, and
 * ReadLoginReply turns the JSON answer into a LoginOutcome. SubmitSignIn runs the post on the
 * runner within kSignInWait and stores an accepted session through AccountSession.
 */
#include "player/account/SignIn.h"

#include <cmath>
#include <limits>
#include <memory>
#include <utility>

#include "player/core/Text.h"
#include "player/net/HttpClient.h"
#include "player/net/Json.h"

namespace norla {
namespace {

// A JSON number as a whole number: truncated, and kept in range instead of overflowing.
int64_t WholeNumber(double value) {
    // Converting NaN or an out-of-range double to an integer is undefined. So NaN becomes 0, and
    // 9.2e18, just below the int64 limit, bounds both ends: 1e19 gives the maximum.
    if (std::isnan(value))
        return 0;
    constexpr double kLimit = 9.2e18;
    if (value >= kLimit)
        return std::numeric_limits<int64_t>::max();
    if (value <= -kLimit)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

}  // namespace

bool IsSignInSubmission(std::string_view address) {
    return ContainsText(address, "#user://send");
}

SignInInput ReadSignInInput(std::string_view address) {
    SignInInput input;
    // For an address ending in send('12345678901','pass1'), the phone is the text after send(' up
    // to the next quote. The password is the text after the phone and ',' up to the next quote.
    input.phone = TextBetween(address, "send('", "'");
    input.password = TextBetween(address, input.phone + "','", "'");
    return input;
}

// Checks run in order and return the first failure's text. An empty text means the input may be
// sent. The password must be 5 to 12 bytes.
std::string CheckSignIn(std::string_view adapterText, const SignInInput& input) {
    if (adapterText == "0")
        return Gbk("设备ID注册失败");
    if (input.phone.empty())
        return Gbk("手机号不能为空");
    if (input.phone.size() != 11)
        return Gbk("手机号只能是11位数");
    if (input.password.empty())
        return Gbk("登录密码不能为空");
    if (input.password.size() < 5 || input.password.size() > 12)
        return Gbk("登录密码长度不能小于5或大于12位数");
    return {};
}

std::string LoginUrl(std::string_view userUrl) {
    return std::string(userUrl) + "/api/v2/login";
}

std::string BuildLoginBody(const LoginRequest& request) {
    std::string body = "channel=norlapc&mac=" + request.adapterText;
    body += "&passwd=" + DigestHex(request.input.password);
    // The page's text is checked for its length only: encoded, it cannot add a field.
    body += "&phone=" + EncodeUriComponent(request.input.phone);
    body += "&phone_code=86&uuid=" + request.deviceId;
    // The sign function is given the body before the sign field is added. With no sign function
    // the field is "0".
    const std::string sign = request.sign ? request.sign(body) : std::string("0");
    return body + "&sign=" + sign;
}

LoginOutcome ReadLoginReply(std::string_view reply) {
    LoginOutcome outcome;
    // A reply without the text "code": (an empty reply included) is reported as a failed
    // connection.
    if (!ContainsText(reply, "\"code\":")) {
        outcome.status = Gbk("连接服务器失败");
        return outcome;
    }
    const JsonValue root = JsonReader::Parse(reply);
    // A reply that only looks like an answer (a cut or garbled one) would leave the label empty.
    if (root.IsEmpty()) {
        outcome.status = Gbk("连接服务器失败");
        return outcome;
    }
    outcome.status = root.Text("msg");
    // Any code other than 200 leaves accepted false and shows only the server's message.
    if (std::fabs(root.Number("code") - 200) > 0.0000001)
        return outcome;
    const JsonValue data = root.Object("data");
    outcome.accepted = true;
    outcome.phone = data.Text("phone_num");
    outcome.sign = data.Text("loginSign");
    outcome.level = static_cast<int32_t>(WholeNumber(data.Number("vip_level")));
    outcome.tsTime = WholeNumber(data.Number("tstime"));
    outcome.vipTime = WholeNumber(data.Number("vip_expire_time"));
    return outcome;
}

LoginOutcome SendLogin(const LoginRequest& request) {
    HttpRequest http;
    http.url = request.loginUrl;
    http.method = "POST";
    http.body = BuildLoginBody(request);
    return ReadLoginReply(FetchText(http));
}

SignIn::SignIn(AccountSession& session, const DeviceIdentity& identity, std::string userUrl,
               SignFunction sign, WorkerRunner runner)
    : session_(session),
      identity_(identity),
      userUrl_(std::move(userUrl)),
      sign_(std::move(sign)),
      runner_(std::move(runner)) {}

bool SignIn::SubmitSignIn(std::string_view address,
                          const std::function<void(std::string_view)>& showStatus) {
    // Clears the previous status before the new attempt's checks.
    showStatus("");
    LoginRequest request;
    request.input = ReadSignInInput(address);
    const std::string refusal = CheckSignIn(identity_.adapterText, request.input);
    if (!refusal.empty()) {
        showStatus(refusal);
        return false;
    }
    request.loginUrl = LoginUrl(userUrl_);
    request.adapterText = identity_.adapterText;
    request.deviceId = identity_.deviceId;
    request.sign = sign_;

    // The worker owns its request and its outcome; a late outcome of an abandoned worker lands
    // in a record nobody reads.
    auto outcome = std::make_shared<LoginOutcome>();
    const bool finished = runner_(
        [request = std::move(request), outcome](std::stop_token) { *outcome = SendLogin(request); },
        kSignInWait);
    // On a timeout nothing is shown and the session is left as it was.
    if (finished) {
        showStatus(outcome->status);
        if (outcome->accepted)
            session_.StoreSession(outcome->phone, outcome->sign, outcome->level, outcome->tsTime,
                                  outcome->vipTime);
    }
    // Returns the session state, not the outcome of this attempt. So a rejected or timed-out
    // attempt still returns true while an earlier session is held.
    return session_.SignedIn();
}

}  // namespace norla
