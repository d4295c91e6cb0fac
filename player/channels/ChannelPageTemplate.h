/*
 * The whole local page is kept as one constant whose script drives it in the browser. A click on a
 * category head runs setmenu, which flips the head between boxtop and boxtopj and shows or hides
 * its list. clickplay colours the playing link and keeps its number in clickNum, which playError
 * later recolours. The search cache built once by channelRows lives in search; folding keeps each
 * category's head class and list display from before a query, so that clearing the query brings
 * them back. A star click saves the open lists, scroll place and query in window.name, and
 * restoreView reads them back after the rebuild.
 */
#pragma once
// The fixed text of the local channel page (UTF-8 source, "\n" line ends; the builder turns it
// into GBK with CR LF). Placeholders: {#myinfo_link} and {#tvlist}. The search field's id
// "search" and its "data-first" attribute (the link Enter plays) are read by the player's link
// bridge too. The list stays hidden until the closing script: the player's scheme hands the body
// over in small pieces, and every frame drawn between two of them would lay out and paint the
// growing list again.
#include <string_view>

namespace norla {

// Search matches are positions in one text. names starts with a newline, and each row is its name,
// a star and a newline. starts[row] is just after the newline and ends[row] is the star's
// position; starts[rows] lies past the text so that the row walk stops. In "\nabc★\n", starts[0]
// is 1 and ends[0] is 4: "bc" found at 2 ends at 4, which is a hit, while "c★" ends at 5 and is
// not. rowLines reads a category's text at once only when its star-ended lines match its link
// count. Enter plays data-first's number, found after the eight letters of "channel_".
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
#tvlist.finding A.miss, #tvlist.finding A.miss + A.s { display: none; }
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
// match open. The names are gathered once (when the field gets the focus) into one folded text,
// so a key is one scan of that text. Only the open categories' rows are marked, and only those
// whose mark changes; a stylesheet rule hides the marked. So a list of hundreds of thousands of
// channels filters as each key is typed.
var search = null, folding = null;
function fold(text) { return text.normalize("NFKC").toLowerCase(); }
// A category's rows as one folded text, a line of a name and its star for each. Reading the
// category's text at once spares a script object for every row, which at hundreds of thousands
// of rows costs seconds of collecting. Lines that do not add up are read row by row.
function rowLines(list, links) {
  var text = fold(list.textContent), lines = 0, end = -1;
  for (var at = text.indexOf("\n"); at >= 0 && lines >= 0; end = at, at = text.indexOf("\n", at + 1)) {
    var star = text.charCodeAt(at - 1);
    if (at > end + 1) lines = star == 0x2605 || star == 0x2606 ? lines + 1 : -1;
  }
  if (lines == links.length && end == text.length - 1) return text;
  text = "";
  for (var i = 0; i < links.length; i++)
    text += fold(links[i].textContent).replace(/\n/g, " ") + "\u2606\n";
  return text;
}
function channelRows() {
  if (search) return search;
  var boxes = document.querySelectorAll("#tvlist > div.box"), links = [], first = [0], text = [];
  for (var b = 0; b < boxes.length; b++) {
    links.push(boxes[b].lastElementChild.querySelectorAll("a[onclick]"));
    first.push(first[b] + links[b].length);
    if (links[b].length) text.push(rowLines(boxes[b].lastElementChild, links[b]));
  }
  // Each row's name runs from its line's start to the star before the line's end.
  var names = "\n" + text.join(""), rows = first[boxes.length];
  var starts = new Int32Array(rows + 1), ends = new Int32Array(rows);
  for (var row = 0, at = 0, next; row < rows && (next = names.indexOf("\n", at + 1)) > 0; at = next) {
    if (next > at + 1) {
      starts[row] = at + 1;
      ends[row++] = next - 1;
    }
  }
  starts[rows] = names.length + 1;
  search = { boxes: boxes, links: links, first: first, names: names, starts: starts, ends: ends,
             hidden: new Uint8Array(rows) };
  return search;
}
function findChannels(text) {
  var query = fold(text.trim()), s = channelRows(), hit = new Uint8Array(s.hidden.length);
  for (var at = query ? s.names.indexOf(query) : -1, row = 0; at >= 0;) {
    while (s.starts[row + 1] <= at) row++;
    if (at + query.length <= s.ends[row]) {  // within the name, not its star
      hit[row] = 1;
      at = s.names.indexOf(query, s.starts[row + 1]);
    } else {
      at = s.names.indexOf(query, at + 1);
    }
  }
  $("tvlist").classList.toggle("finding", !!query);
  var boxes = s.boxes, firstHit = null;
  if (query && !folding) {
    folding = [];
    for (var i = 0; i < boxes.length; i++)
      folding.push([boxes[i].firstElementChild.className, boxes[i].lastElementChild.style.display]);
  }
  for (var i = 0; i < boxes.length; i++) {
    var head = boxes[i].firstElementChild, list = boxes[i].lastElementChild;
    var from = s.first[i], to = s.first[i + 1], open = false;
    for (var row = from; query && row < to && !open; row++) open = hit[row] == 1;
    if (query) {
      boxes[i].style.display = open ? "" : "none";
      if (open) { head.className = "boxtopj"; list.style.display = "block"; }
    } else if (folding) {
      boxes[i].style.display = "";
      head.className = folding[i][0];
      list.style.display = folding[i][1];
    }
    if (!open) continue;  // a closed category's marks wait until it opens
    for (var row = from; row < to; row++) {
      if (hit[row] && !firstHit) firstHit = s.links[i][row - from];
      if (s.hidden[row] == hit[row]) {
        s.hidden[row] = 1 - hit[row];
        s.links[i][row - from].classList.toggle("miss", !hit[row]);  // its star hides with it
      }
    }
  }
  if (!query) folding = null;
  // The player's link bridge plays this one on Enter, as a click on it would.
  $("search").setAttribute("data-first", firstHit ? firstHit.id : "");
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
<div class="clist" id="tvlist" style="display:none">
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
<script type="text/javascript">$("tvlist").style.display = ""; restoreView();</script>
</body>
</html>
)PAGE";

}  // namespace norla
