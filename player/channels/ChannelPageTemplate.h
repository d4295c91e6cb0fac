#pragma once
// The fixed text of the local channel page (UTF-8 source, "\n" line ends; the builder turns it
// into GBK with CR LF). Placeholders: {#myinfo_link} and {#tvlist}.
#include <string_view>

namespace norla {

inline constexpr std::string_view kChannelPageTemplate = R"PAGE(<html>
<head>
<meta http-equiv="Content-Language" content="zh-cn">
<meta http-equiv="Content-Type" content="text/html; charset=UTF-8">
<title>播放列表</title>
</head>
<body oncontextmenu="return false" onselectstart="return false" ondragstart="return false" onbeforecopy="return false" oncopy="document.selection.empty()" onselect="document.selection.empty()" topmargin="0" leftmargin="0" rightmargin="0" bottommargin="0" style="overflow-x: hidden">
<style type="text/css">
BODY { font-size: 14px; font-family: "Microsoft YaHei", Arial, Helvetica, sans-serif, "宋体"; background: #282827 repeat-x; color: #d3d8c9; line-height: 120%; scrollbar-face-color: #999999; scrollbar-arrow-color: #666666; scrollbar-highlight-color: #282827; scrollbar-shadow-color: #282827; scrollbar-3dlight-color: #282827; scrollbar-darkshadow-color: #282827; scrollbar-track-color: #282827; }
.clist { text-align: left; }
.clist DIV.box { margin-bottom: 1px; width: 100%; }
.clist DIV.box DIV.boxtop { border-top: #282827 1px solid; border-bottom: #282827 1px solid; font-size: 14px; background: #282827 url(data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAwAAAAMCAYAAABWdVznAAAAeklEQVQoz6WPwQ1BARAFh7jQAE1wFh3QyIuEaiRkGqEDcaYJGnDlJBH5fla84+5Mdh/8E/WhjtuYbsPsrK7UTlUA2ABHdVgVAKbAVZ1XhVf26lbtVwWAJXD/RdgBA4BeAV4kOVQ6nIDRO9wmrIFZktvnoumlSZLLt7NPleghBzfnoRQAAAAASUVORK5CYII=) no-repeat 10px 50%; margin-bottom: 1px; cursor: default; color: #d3d8c9; text-indent: 26px; line-height: 25px; height: 25px; }
.clist DIV.box DIV.boxtopj { border-top: #282827 1px solid; border-bottom: #282827 1px solid; font-size: 14px; background: #333333 url(data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAwAAAAMCAYAAABWdVznAAAAc0lEQVQoz82Puw2AMAwFjywBUzAIi7wqFbMg5ElYgZ4lyBRQ4EiIj0BUvMayfSfZ8LsUAGa2vBWC1/olXwcASRMQH+AoaQq7QQeMN/Do++2HHDMrgflCqCSl/Q/4aQloDnCT4ZPg0gD03vbecyt42kP9nhU6ohqV3k0n7AAAAABJRU5ErkJggg==) no-repeat 10px 50%; margin-bottom: 1px; cursor: default; color: #d3d8c9; text-indent: 26px; line-height: 25px; height: 25px; }
.clist DIV.box DIV.boxmain { width: 100%; }
.clist DIV.box DIV.boxmain A { display: block; font-size: 14px; cursor: default; background: #282827 url(data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAwAAAAMCAYAAABWdVznAAAAaElEQVQoz6WRQQ6AIAwEB+I35HtcDQ/hzvfwI17ANLXYGDmxZSfdDfDxBClaaztQgJpzPi0gKl2AA+gDdoEq7iYU9GCYuhglGe8BeFC0gPGYVDeWgLHh7vavg2e2IpU3M8Cm9My6/OkL0OYr9G1GIEMAAAAASUVORK5CYII=) no-repeat 15px 7px; margin-bottom: 1px; width: 100%; color: #d3d8c9; text-indent: 32px; line-height: 25px; border-bottom: #282827 1px solid; height: 25px; text-decoration: none; }
.clist DIV.box DIV.boxmain A:hover { background: #333333 url(data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAwAAAAMCAYAAABWdVznAAAAaElEQVQoz6WRQQ6AIAwEB+I35HtcDQ/hzvfwI17ANLXYGDmxZSfdDfDxBClaaztQgJpzPi0gKl2AA+gDdoEq7iYU9GCYuhglGe8BeFC0gPGYVDeWgLHh7vavg2e2IpU3M8Cm9My6/OkL0OYr9G1GIEMAAAAASUVORK5CYII=) no-repeat 15px 7px; }
TD { font-size: 14px; color: #a9c8e4; line-height: 140%; }
A:link, A:visited, A:active { color: #a9c8e4; text-decoration: none; }
A:hover { color: #00FF00; text-decoration: underline; }
</style>
<script type="text/javascript">
var clickNum = -1;
function $(v) { return document.getElementById(v); }
function setmenu(id) {
  if ($("m" + id).style.display == "none") {
    $("m" + id).style.display = "block";
    $("mt" + id).className = "boxtopj";
  } else {
    $("m" + id).style.display = "none";
    $("mt" + id).className = "boxtop";
  }
}
function playError(code) {
  if (clickNum > -1) $("channel_" + clickNum).style.color = code;
}
function clickplay(playnum) {
  if (playnum > -1 && playnum != clickNum) {
    if (clickNum > -1) $("channel_" + clickNum).style.color = "#d3d8c9";
    clickNum = playnum;
    $("channel_" + playnum).style.color = "#00A600";
  }
}
</script>
<div class="clist" id="tvlist">
<div class="box">
<div class="boxtop" id="mt8050001" onclick="setmenu('8050001');" style="color:#00CACA">功能</div>
<div class="boxmain" id="m8050001">
<a id="channel_8050004" href="#user://chlist" style="color:#FF5809">切到内置列表</a>
{#myinfo_link}
</div></div>
{#tvlist}
</div>
</div>
</div>
</body>
</html>
)PAGE";

}  // namespace norla
