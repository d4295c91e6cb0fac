#pragma once
// The demo's programme guide (XMLTV), served at /lists/demo.xml and named by the playlist's
// header: half-hour programmes from three days before the moment it is asked for (the archive's
// depth) to a day after, so a demo run always shows what is on now and what can be played back.
#include <cstdint>
#include <string>
#include <string_view>

namespace norla::demo {

inline constexpr std::string_view kGuidePath = "/lists/demo.xml";

// The guide (UTF-8) at `now` (seconds since the epoch); its times carry a +0800 offset.
std::string DemoGuide(int64_t now);

}  // namespace norla::demo
