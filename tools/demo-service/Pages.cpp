#include "tools/demo-service/Pages.h"

namespace norla::demo {
namespace {

// Only an 11-byte number is masked: the first three and last four digits stay, so "13800000000"
// becomes "138****0000"; any other length is shown unchanged.
std::string Masked(std::string_view phone) {
    if (phone.size() != 11)
        return std::string(phone);
    return std::string(phone.substr(0, 3)) + "****" + std::string(phone.substr(7));
}

// Builds the fragment "#open('NAME').Play('ADDRESS').Num('ID')"; with id 3 the anchor gets id
// "channel_3" and onclick "clickplay(3)". The address may join several sources with "|$|", as
// channel 3 does.
std::string PlayLink(std::string_view name, std::string_view address, int id) {
    const std::string number = std::to_string(id);
    return "<a id=\"channel_" + number + "\" href=\"#open('" + std::string(name) + "').Play('" +
           std::string(address) + "').Num('" + number + "')\" onclick=\"clickplay(" + number +
           ")\">" + std::string(name) + "</a>\n";
}

// Same anchor shape as PlayLink, but the fragment is "#VideoName('NAME').VideoPlay('ADDRESS')" and
// carries no Num part.
std::string VideoLink(std::string_view name, std::string_view address, int id) {
    const std::string number = std::to_string(id);
    return "<a id=\"channel_" + number + "\" href=\"#VideoName('" + std::string(name) +
           "').VideoPlay('" + std::string(address) + "')\" onclick=\"clickplay(" + number + ")\">" +
           std::string(name) + "</a>\n";
}

// One titled box: the title in the header div and the given anchors, already newline-terminated,
// in the body div.
std::string Block(std::string_view title, const std::string& links) {
    return "<div class=\"box\"><div class=\"boxtop\">" + std::string(title) +
           "</div><div class=\"boxmain\">\n" + links + "</div></div>\n";
}

}  // namespace

// The form never submits: send() writes phone and password into the hidden anchor's fragment,
// clicks it for the player to read, and returns false to cancel the submit. The phone field starts
// with the demo account shown in the hint.
std::string LoginPage() {
    return R"html(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>登录</title>
<style>
body { font-family: "Noto Sans CJK SC", sans-serif; margin: 0; padding: 12px 24px; font-size: 14px; }
label { display: block; margin: 8px 0 2px; }
input { width: 100%; box-sizing: border-box; padding: 6px; font-size: 14px; }
button { margin-top: 12px; width: 100%; padding: 8px; background: #1aad19; color: #fff; border: 0; font-size: 15px; }
p.hint { color: #888; font-size: 12px; margin: 6px 0 0; }
</style></head>
<body>
<form id="login" onsubmit="return send();">
<label for="phone">手机号</label><input id="phone" maxlength="11" value="13800000000">
<label for="password">密码</label><input id="password" type="password" maxlength="12">
<button type="submit">登录</button>
<p class="hint">演示帐号：13800000000 / demo123</p>
</form>
<a id="send" href="#" style="display:none"></a>
<script>
// The page posts nothing itself: the player reads the fragment and signs in.
function send() {
    var link = document.getElementById('send');
    link.href = "#user://send('" + document.getElementById('phone').value + "','" +
        document.getElementById('password').value + "')";
    link.click();
    return false;
}
</script>
</body></html>
)html";
}

std::string ListPage(std::string_view phone, std::string_view base) {
    const std::string host(base);
    std::string account;
    // The account links use ids 8050005 and 8050006, far from the channel numbers 1 to 11, and
    // have no clickplay, so pressing them never marks a channel as playing.
    if (phone.empty()) {
        account =
            "<div class=\"state\">未登录</div><a id=\"channel_8050005\" "
            "href=\"#user://login\">我要登录</a>\n";
    } else {
        account = "<div class=\"state\">已登录：" + Masked(phone) +
                  "</div><a id=\"channel_8050006\" href=\"#user://userinfo\">个人中心</a>\n";
    }
    // clickNum holds the channel last marked by clickplay (-1 before any click); playError lets
    // the player repaint that same channel in a colour it passes in.
    std::string page = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>内置列表</title>
<style>
body { font-size: 14px; font-family: "Microsoft YaHei", "Noto Sans CJK SC", sans-serif; background: #282827; color: #d3d8c9; margin: 0; overflow-x: hidden; }
.boxtop { background: #333333; color: #00CACA; line-height: 25px; text-indent: 12px; }
.boxmain a, .clist > a { display: block; color: #d3d8c9; text-decoration: none; text-indent: 24px; line-height: 25px; }
.boxmain a:hover, .clist > a:hover { background: #333333; color: #00FF00; }
.state { text-indent: 24px; line-height: 25px; color: #a9c8e4; }
</style>
<script>
var clickNum = -1;
function $(v) { return document.getElementById(v); }
function playError(code) { if (clickNum > -1 && $('channel_' + clickNum)) $('channel_' + clickNum).style.color = code; }
function clickplay(playnum) {
    if (playnum > -1 && playnum != clickNum) {
        if (clickNum > -1 && $('channel_' + clickNum)) $('channel_' + clickNum).style.color = '#d3d8c9';
        clickNum = playnum;
        $('channel_' + playnum).style.color = '#00A600';
    }
}
</script></head>
<body oncontextmenu="return false" onselectstart="return false">
<div class="clist" id="tvlist">
)";
    // The function box holds the account line chosen above plus a fixed link to the custom list.
    page += Block("功能", account +
                              "<a id=\"channel_8050004\" href=\"#user://mytv\" "
                              "style=\"color:#FF5809\">切到自定义列表</a>\n");
    // Channel 2 uses the video form of link while channels 1 and 3 use the play form; channel 3
    // names two sources.
    page +=
        Block("直播（需要登录）",
              PlayLink("新闻频道", "norla://news", 1) + VideoLink("体育频道", "norla://sports", 2) +
                  PlayLink("体育频道（双源）", "norla://sports|$|norla://news", 3));
    // Channel 4 hands the player a "#vod:" web page under this service, served by VodPage, and
    // channel 5 the film file itself; both addresses are built from `base`.
    page += Block("点播", "<a id=\"channel_4\" href=\"#vod:" + host +
                              "/vod/film.html\" onclick=\"clickplay(4)\">演示影片（网页）</a>\n" +
                              VideoLink("演示影片（文件）", host + "/vod/film.mp4", 5));
    page += Block("服务答复演示", PlayLink("账号设备超限（400）", "norla://code/400", 6) +
                                      PlayLink("授权过期（402）", "norla://code/402", 7) +
                                      PlayLink("无权观看（403）", "norla://code/403", 8) +
                                      PlayLink("没有地址（404）", "norla://code/404", 9) +
                                      PlayLink("年会员专享（406）", "norla://code/406", 10) +
                                      PlayLink("特殊频道（999）", "norla://code/999", 11));
    // Closes the "tvlist" div opened in the page head, then the document.
    page += "</div>\n</body></html>\n";
    return page;
}

// The film name becomes both the title and a relative video source, so a page served at
// /vod/film.html plays /vod/film.mp4 from the same folder.
std::string VodPage(std::string_view film) {
    const std::string name(film);
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + name +
           "</title></head>\n<body style=\"background:#111;color:#eee\">\n<h1>Norla demo video "
           "site</h1>\n<video src=\"" +
           name + ".mp4\" controls width=\"640\"></video>\n</body></html>\n";
}

// Fixed style sheet text with no inputs.
std::string WeuiStyle() {
    return R"(body { margin: 0; font-family: "Noto Sans CJK SC", sans-serif; font-size: 14px; }
.weui_panel { background: #fff; margin-top: 10px; }
.weui_cells { background: #fff; border-top: 1px solid #e5e5e5; border-bottom: 1px solid #e5e5e5; }
.weui_cell { display: block; padding: 10px 15px; text-decoration: none; color: #000; }
.weui_cell_primary { text-align: center; }
)";
}

std::string PublicStyle() {
    return R"(.mine_headerD { background: #1aad19; color: #fff; padding: 12px 20px; height: 64px; }
.mine_headerD img { width: 64px; height: 64px; border-radius: 32px; float: left; margin-right: 16px; }
.mine_headerD span { font-size: 20px; line-height: 64px; }
.mine_desD { padding: 10px 20px; color: #333; }
.mine_desD span { display: inline-block; width: 45%; vertical-align: top; }
.center { text-align: center; margin: 0; }
.cRed { color: #e64340; }
)";
}

}  // namespace norla::demo
