// The sign-in page's submission: what passes the checks makes a login body of exactly the
// service's fields, so that nothing typed can add a field or a line.
#include <string>
#include <vector>

#include "player/account/SignIn.h"
#include "player/core/Text.h"
#include "tests/fuzz/FuzzSupport.h"

using norla::fuzz::Check;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    norla::fuzz::DefaultMaxLen(argc, argv, 512);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string address(reinterpret_cast<const char*>(data), size);
    // Addresses the page does not treat as a sign-in submission are not login attempts and end the
    // run here.
    if (!norla::IsSignInSubmission(address))
        return 0;
    norla::LoginRequest request;
    // The adapter text and device id are fixed, so the typed input is the only part of the body
    // the fuzzer controls.
    request.adapterText = "0A1B2C3D4E5F";
    request.deviceId = "device";
    request.input = norla::ReadSignInInput(address);
    // A non-empty message from CheckSignIn means the input was refused; only accepted input has to
    // yield a well-formed body.
    if (!norla::CheckSignIn(request.adapterText, request.input).empty())
        return 0;
    const std::string body = norla::BuildLoginBody(request);
    Check(!norla::fuzz::HasControl(body), "no control character in the login body");
    // Splitting at '&' must give exactly seven fields, and they must appear in the order listed
    // below, so a typed '&' cannot add a field.
    const std::vector<std::string> fields = norla::SplitText(body, "&");
    const std::vector<std::string_view> names = {"channel",    "mac",  "passwd", "phone",
                                                 "phone_code", "uuid", "sign"};
    Check(fields.size() == names.size(), "the login body has the service's fields only");
    for (size_t i = 0; i < names.size(); ++i) {
        // Each field's text before its first '=' must be the expected name, and no second '=' may
        // follow, so a value cannot hold another assignment.
        const size_t equals = fields[i].find('=');
        Check(fields[i].substr(0, equals) == names[i] &&
                  fields[i].find('=', equals + 1) == std::string::npos,
              "each field is one name and one value");
    }
    return 0;
}
