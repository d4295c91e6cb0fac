/*
 * Builds the user-center HTML page from a fixed template. The template is converted to GBK, then
 * each brace placeholder is replaced in turn: the host of the user address, the escaped phone
 * number, the two formatted end times and the membership label. FormatServiceTime renders service
 * times and reads only the low 32 bits of a count of seconds since 1970. IsSignOutLink recognises
 * the template's sign-out anchor when the browser follows it.
 */
#include "player/channels/UserCenterPage.h"

#include <chrono>

#include "player/channels/ChannelPage.h"
#include "player/core/PlayerSettings.h"
#include "player/core/Text.h"

namespace norla {
namespace {

constexpr std::string_view kUserCenterTemplate =
    R"PAGE(<html class="pixel-ratio-2 retina ios ios-9 ios-9-1 ios-gt-8 ios-gt-7 ios-gt-6">
<head>
<meta charset="utf-8">
<meta name="viewport" content="user-scalable=no, initial-scale=1.0, maximum-scale=1.0, width=device-width">
<meta name="apple-mobile-web-app-capable" content="yes">
<meta name="apple-mobile-web-app-status-bar-style" content="black">
<meta name="format-detection" content="telephone=no">
<meta name="format-detection" content="telephone=no">
<meta http-equiv="X-UA-Compatible" content="IE=edge,chrome=1">
<title>用户中心</title>
<link rel="stylesheet" href="{#host}/user/css/weui.css">
<link rel="stylesheet" href="{#host}/user/css/public.css">
</head>
<body oncontextmenu="return false" onselectstart="return false" ondragstart="return false" onbeforecopy="return false" oncopy="document.selection.empty()" onselect="document.selection.empty()" topmargin="0" leftmargin="0" rightmargin="0" bottommargin="0" style="overflow-y: hidden;overflow-x: hidden; border: 0px none #CCCCCC;">
<div class="mine_headerD"><img src="{#host}/user/css/avatar_big.jpg"><span id="phone">{#phone}</span></div>
<div class="mine_desD"><span>{#usertype}有效时间<br>{#viptime}</span><span>私人影院有效时间<br>{#tstime}</span></div>
<br><br>
<div class="weui_panel"><div class="weui_panel_bd"><div class="weui_media_box weui_media_small_appmsg"><div class="weui_cells weui_cells_access">
<a class="weui_cell" href="#user://logout"><div class="weui_cell_bd weui_cell_primary"><p class="center cRed">退出登录</p></div></a>
</div></div></div></div>
</body>
</html>
)PAGE";

// Scheme, host and port of an address: "https://u.example/api" gives "https://u.example".
std::string Origin(std::string_view url) {
    // An address without "://" is returned whole; otherwise everything from the first slash after
    // the scheme is dropped.
    const size_t scheme = FindText(url, "://");
    if (scheme == std::string_view::npos)
        return std::string(url);
    const size_t path = FindText(url, "/", scheme + 3);
    return std::string(url.substr(0, path));
}

std::string UserTypeName(int32_t userType) {
    // Types 1 to 3 each get their own membership label; zero, negative and any other value fall
    // back to the guest label.
    switch (userType) {
        case 1:
            return Gbk("月会员");
        case 2:
            return Gbk("季会员");
        case 3:
            return Gbk("年会员");
        default:
            return Gbk("游客");
    }
}

std::string TimeOrNone(int64_t seconds) {
    // Zero or a negative time counts as never granted and shows the fixed label instead of a date.
    return seconds > 0 ? FormatServiceTime(seconds) : Gbk("未开通");
}

}  // namespace

std::string FormatServiceTime(int64_t seconds) {
    using namespace std::chrono;
    // The low 32 bits are read as a signed value, so 0x100000E10 gives 3600, and a value with bit
    // 31 set lands before 1970.
    const auto low = static_cast<int32_t>(static_cast<uint32_t>(seconds & 0xFFFFFFFF));
    const sys_seconds moment{std::chrono::seconds(low)};
    // floor, unlike a truncating cast, keeps the time of day between 0 and 24 hours for moments
    // before 1970.
    const sys_days day = floor<days>(moment);
    const year_month_day date(day);
    const hh_mm_ss time(moment - day);
    const long h = time.hours().count();
    const long m = time.minutes().count();
    const long s = time.seconds().count();
    std::string out = std::to_string(static_cast<int>(date.year())) + Gbk("年") +
                      std::to_string(static_cast<unsigned>(date.month())) + Gbk("月") +
                      std::to_string(static_cast<unsigned>(date.day())) + Gbk("日");
    // The time is shown up to its last non-zero field: 3600 gives the date and "1时", while 61
    // gives the date and "0时1分1秒".
    if (s != 0)
        return out + std::to_string(h) + Gbk("时") + std::to_string(m) + Gbk("分") +
               std::to_string(s) + Gbk("秒");
    if (m != 0)
        return out + std::to_string(h) + Gbk("时") + std::to_string(m) + Gbk("分");
    if (h != 0)
        return out + std::to_string(h) + Gbk("时");
    return out;
}

std::string BuildUserCenterPage(const PlayerSettings& session, std::string_view userUrl) {
    std::string page = ReplaceAll(Gbk(kUserCenterTemplate), "{#host}", Origin(userUrl));
    page = ReplaceAll(page, "{#phone}",
                      session.phone.empty() ? Gbk("您还未登录") : EscapeHtml(session.phone));
    page = ReplaceAll(page, "{#viptime}", TimeOrNone(session.vipTime));
    page = ReplaceAll(page, "{#tstime}", TimeOrNone(session.tsTime));
    page = ReplaceAll(page, "{#usertype}", UserTypeName(session.userType));
    // Line ends become CRLF last, after every substitution, so a newline carried by a value is
    // converted too.
    return ReplaceAll(page, "\n", "\r\n");
}

bool IsSignOutLink(std::string_view address) {
    return ContainsText(address, "user://logout");
}

}  // namespace norla
