#pragma once
// The user-center page: the signed-in account's phone, membership and their end times, and a
// sign-out link. Built from the stored session and written into the window's own browser.
#include <cstdint>
#include <string>
#include <string_view>

namespace norla {

struct PlayerSettings;

// A service time (seconds since 1970-01-01 00:00:00, low 32 bits, no time-zone shift) as
// «2019年1月5日8时»: the time part stops at its last non-zero field; midnight gives the date alone.
std::string FormatServiceTime(int64_t seconds);

// `userUrl` is the "userurl" setting; style sheets and the picture come from its host.
std::string BuildUserCenterPage(const PlayerSettings& session, std::string_view userUrl);

// True for the page's sign-out link.
bool IsSignOutLink(std::string_view address);

}  // namespace norla
