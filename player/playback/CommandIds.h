#pragma once
// The ids of the player's menu commands, and the menu items as the Qt-free features see them.
#include <cstdint>
#include <string_view>

#include "player/sources/SourceList.h"

namespace norla {

namespace command {
// The sources menu: one item per source, SourceMenuId(index).
inline constexpr int32_t kFirstSource = SourceMenuId(1);
inline constexpr int32_t kLastSource = SourceMenuId(999);
inline constexpr int32_t kOpenFile = 10001;
inline constexpr int32_t kOpenUrl = 10002;
inline constexpr int32_t kPlayPause = 10003;
inline constexpr int32_t kStop = 10004;
inline constexpr int32_t kAlwaysOnTop = 10005;
inline constexpr int32_t kQuality = 10006;
inline constexpr int32_t kFullscreen = 10007;
inline constexpr int32_t kProperties = 10010;
inline constexpr int32_t kStereo = 10011;
inline constexpr int32_t kLeftChannel = 10012;
inline constexpr int32_t kRightChannel = 10013;
inline constexpr int32_t kMixed = 10014;
inline constexpr int32_t kRatio4x3 = 10015;
inline constexpr int32_t kRatio16x9 = 10016;
inline constexpr int32_t kRatioAuto = 10017;
inline constexpr int32_t kHardOff = 10051;
inline constexpr int32_t kHardOn = 10052;
inline constexpr int32_t kPlayLast = 10060;
inline constexpr int32_t kRefreshPage = 20001;
inline constexpr int32_t kEditCustomList = 20002;
inline constexpr int32_t kSwitchList = 20003;
inline constexpr int32_t kPlaylistManager = 20004;
inline constexpr int32_t kProgrammeGuide = 20005;
inline constexpr int32_t kStartOver = 10070;
inline constexpr int32_t kSubtitleOff = 29999;
inline constexpr int32_t kSubtitleFile = 30000;
inline constexpr int32_t kFirstSubtitleTrack = 30001;
}  // namespace command

// Menu items by command id, as the options mark them. Unknown ids are ignored.
class MenuItems {
  public:
    virtual ~MenuItems() = default;
    virtual void SetChecked(int32_t id, bool checked) = 0;
    virtual bool IsChecked(int32_t id) const = 0;
    virtual void SetText(int32_t id, std::string_view gbk) = 0;
};

}  // namespace norla
