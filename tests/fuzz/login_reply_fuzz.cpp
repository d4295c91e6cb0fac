// The service's login reply: only a reply with code 200 is accepted, and what it stores reads
// as GBK text and whole numbers.
#include <string>

#include "player/account/SignIn.h"
#include "player/core/Text.h"
#include "tests/fuzz/FuzzSupport.h"

using norla::fuzz::Check;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    norla::fuzz::DefaultMaxLen(argc, argv, 1024);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string reply(reinterpret_cast<const char*>(data), size);
    const norla::LoginOutcome outcome = norla::ReadLoginReply(reply);
    Check(!outcome.accepted || norla::ContainsText(reply, "200"), "only code 200 is accepted");
    Check(outcome.accepted || (outcome.phone.empty() && outcome.sign.empty() &&
                               outcome.level == 0 && outcome.tsTime == 0 && outcome.vipTime == 0),
          "a refused reply stores nothing");
    for (const std::string* text : {&outcome.status, &outcome.phone, &outcome.sign})
        Check(norla::fuzz::IsStrictUtf8(norla::ToUtf8(*text)), "reply texts read back");
    return 0;
}
