#pragma once
// The fixed text of the local channel page (UTF-8 source, "\n" line ends; the builder turns it
// into GBK with CR LF). Placeholders: {#myinfo_link} and {#tvlist}. The search field's id
// "search" and its "data-first" attribute (the link Enter plays) are read by the player's link
// bridge too.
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
.clist DIV.box { content-visibility: auto; contain-intrinsic-size: auto 1px auto 26px; }
.clist DIV.box DIV.boxmain A { content-visibility: auto; }
.clist DIV.box DIV.boxmain A[hidden], .clist DIV.box DIV.boxmain A[hidden] + A.s { display: none; }
.clist DIV.box DIV.boxmain A.s, .clist DIV.box DIV.boxmain A.s:hover { position: relative; width: 28px; margin: -26px 0 1px auto; border: 0; background: none; text-indent: 0; text-align: center; color: #c8a040; text-decoration: none; }
DIV.find { position: sticky; top: 0; z-index: 1; background: #282827; padding: 4px 6px; }
DIV.find INPUT { width: 100%; box-sizing: border-box; font-size: 14px; padding: 3px 6px; background: #1e1e1d; color: #d3d8c9; border: 1px solid #555555; }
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
// Search: every channel whose name holds the typed text stays, the rest hide; categories with a
// match open. The channel rows are gathered once (when the field gets the focus) and only rows
// that change are touched; rows and categories off the screen are not laid out. So a list of
// tens of thousands of channels filters as each key is typed.
var rows = null, folding = null;
function fold(text) { return text.normalize("NFKC").toLowerCase(); }
function channelRows() {
  if (rows) return rows;
  rows = [];
  var links = document.querySelectorAll("#tvlist a[onclick]");
  for (var i = 0; i < links.length; i++)
    rows.push({ name: fold(links[i].textContent), link: links[i] });
  return rows;
}
function findChannels(text) {
  var query = fold(text.trim()), all = channelRows(), first = null, hit = new Set();
  for (var i = 0; i < all.length; i++) {
    var row = all[i], show = !query || row.name.indexOf(query) >= 0;
    if (show == row.link.hidden) row.link.hidden = !show;  // its star hides with it
    if (show && query) {
      hit.add(row.link.parentNode);
      if (!first) first = row.link;
    }
  }
  var boxes = document.querySelectorAll("#tvlist > div.box");
  if (query && !folding) {
    folding = [];
    for (var i = 0; i < boxes.length; i++)
      folding.push([boxes[i].firstElementChild.className, boxes[i].lastElementChild.style.display]);
  }
  for (var i = 0; i < boxes.length; i++) {
    var head = boxes[i].firstElementChild, list = boxes[i].lastElementChild;
    if (query) {
      boxes[i].style.display = hit.has(list) ? "" : "none";
      if (hit.has(list)) { head.className = "boxtopj"; list.style.display = "block"; }
    } else if (folding) {
      boxes[i].style.display = "";
      head.className = folding[i][0];
      list.style.display = folding[i][1];
    }
  }
  if (!query) folding = null;
  // The player's link bridge plays this one on Enter, as a click on it would.
  $("search").setAttribute("data-first", first ? first.id : "");
}
function searchKey(event) {
  if (event.isComposing || event.ctrlKey || event.altKey || event.metaKey) return;
  var field = $("search");
  if (event.key == "Enter" && field.getAttribute("data-first"))
    clickplay(Number(field.getAttribute("data-first").substring(8)));
  else if (event.key == "Escape" && field.value) {
    field.value = "";
    findChannels("");
  }
}
// A star rebuilds the page: what was open, the search and the scroll place come back.
document.addEventListener("click", function (event) {
  var star = event.target.closest ? event.target.closest("a.s") : null;
  if (!star) return;
  var open = [];
  document.querySelectorAll("#tvlist div.boxmain").forEach(function (list) {
    if (list.style.display != "none") open.push(list.id);
  });
  window.name = JSON.stringify({ norlaPage: 1, open: open, y: window.scrollY, find: $("search").value });
}, true);
function restoreView() {
  var kept = null;
  try { kept = JSON.parse(window.name); } catch (e) {}
  window.name = "";
  if (!kept || !kept.norlaPage) return;
  kept.open.forEach(function (id) {
    var list = $(id);
    if (list && list.style.display == "none") setmenu(id.substring(1));
  });
  if (kept.find) {
    $("search").value = kept.find;
    findChannels(kept.find);
  }
  window.scrollTo(0, kept.y);
}
</script>
<div class="find"><input id="search" type="search" placeholder="搜索频道" autocomplete="off" spellcheck="false" onselectstart="event.stopPropagation()" onfocus="channelRows()" oninput="findChannels(this.value)" onkeydown="searchKey(event)"></div>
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
<script type="text/javascript">restoreView();</script>
</body>
</html>
)PAGE";

}  // namespace norla
