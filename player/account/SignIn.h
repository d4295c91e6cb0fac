#pragma once
// Signing in: the page hands the typed phone number and password over by navigating to
// "#user://send('<phone>','<password>')"; the player checks both, posts the login request to the
// service's user host on a worker and stores what the service answers. The password is only ever
// sent as its digest and never logged.
#include <chrono>
#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>

#include "player/account/AccountSession.h"
#include "player/core/DeviceIdentity.h"

namespace norla {

struct SignInInput {
    std::string phone;
    std::string password;
};

// True for the page's submission address.
bool IsSignInSubmission(std::string_view address);
// Both texts by the text-between rule, without percent-decoding; a "'" in the password cuts it.
SignInInput ReadSignInInput(std::string_view address);
// The status text of the first check that refuses the input, or "" when all pass. Lengths count
// bytes of the GBK text.
std::string CheckSignIn(std::string_view adapterText, const SignInInput& input);

// The parse module's getSign; an empty function signs with "0".
using SignFunction = std::function<std::string(const std::string&)>;

// Everything one login request needs, as copies: an abandoned worker keeps using them after its
// caller has gone on.
struct LoginRequest {
    std::string loginUrl;  // "userurl" + "/api/v2/login"
    std::string adapterText;
    std::string deviceId;
    SignInInput input;
    SignFunction sign;
};

std::string LoginUrl(std::string_view userUrl);
// The form body, exactly in the service's order, with "&sign=" and the sign at the end.
std::string BuildLoginBody(const LoginRequest& request);

struct LoginOutcome {
    std::string status;     // for the status label
    bool accepted = false;  // code 200: store the session below
    std::string phone;
    std::string sign;
    int32_t level = 0;
    int64_t tsTime = 0;
    int64_t vipTime = 0;
};

LoginOutcome ReadLoginReply(std::string_view reply);
// Builds the body, posts it and reads the reply. Blocking; touches no shared state.
LoginOutcome SendLogin(const LoginRequest& request);

// Runs blocking work while the caller's events keep flowing; false when the work was abandoned.
using WorkerRunner =
    std::function<bool(std::function<void(std::stop_token)>, std::chrono::milliseconds)>;

inline constexpr std::chrono::milliseconds kSignInWait{10000};

class SignIn {
  public:
    // `userUrl` is the "userurl" setting. `session` and `identity` outlive the object.
    SignIn(AccountSession& session, const DeviceIdentity& identity, std::string userUrl,
           SignFunction sign, WorkerRunner runner);

    // Reads, checks and sends one submission; `showStatus` sets the status label. Returns true
    // when a session is held after the wait (the window then closes itself).
    bool SubmitSignIn(std::string_view address,
                      const std::function<void(std::string_view)>& showStatus);

  private:
    AccountSession& session_;
    const DeviceIdentity& identity_;
    std::string userUrl_;
    SignFunction sign_;
    WorkerRunner runner_;
};

}  // namespace norla
