#pragma once
// The guide's part of the local channel page: a smaller grey line under each channel with what
// is on now and when it ends. The page gets each channel's next programmes as data, and its own
// script moves a line on when a programme ends, so the page is not built again for that. The
// player sends fresh data (guideShow) when a guide was read and before the data runs out.
#include <string_view>

namespace norla {

// UTF-8 source; the page is GBK. guideShow(lists) takes {"<link number>": [[start, stop,
// "title"], ...]} (seconds since the epoch), shows the lines and returns the milliseconds until
// it looks again (-1: nothing left to show); guide.clock gives the page's time in seconds.
inline constexpr std::string_view kGuidePageScript = R"PAGE(<style type="text/css">
.clist DIV.box DIV.boxmain A[data-g] { height: auto; }
.clist DIV.box DIV.boxmain A[data-g]::after { content: attr(data-g); display: block; font-size: 12px; color: #8a8a86; line-height: 14px; padding-bottom: 3px; text-indent: 0; margin-left: 32px; white-space: nowrap; overflow: hidden; text-overflow: ellipsis; }
.clist DIV.box DIV.boxmain A[data-g] + A.s { margin: -43px 0 18px auto; }
</style>
<script type="text/javascript">
var guide = { lists: {}, timer: 0, clock: function () { return Date.now() / 1000; } };
function guideTime(t) {
  var d = new Date(t * 1000);
  return ("0" + d.getHours()).slice(-2) + ":" + ("0" + d.getMinutes()).slice(-2);
}
// The line is the link's own attribute, drawn below its name: no element is added, so a page
// of ten thousand lines is styled once, and the search hides the line with its link.
function guideLine(id, text) {
  var link = document.getElementById("channel_" + id);
  if (!link) return;
  if (!text) link.removeAttribute("data-g");
  else if (link.getAttribute("data-g") != text) link.setAttribute("data-g", text);
}
function guideTick() {
  var now = guide.clock(), next = Infinity;
  for (var id in guide.lists) {
    var list = guide.lists[id];
    while (list.length && list[0][1] <= now) list.shift();
    var on = list.length > 0 && list[0][0] <= now;
    guideLine(id, on ? list[0][2] + "  至 " + guideTime(list[0][1]) : "");
    if (list.length) next = Math.min(next, on ? list[0][1] : list[0][0]);
    else delete guide.lists[id];
  }
  clearTimeout(guide.timer);
  if (next == Infinity) return -1;
  // Timers drift while the machine sleeps: no single wait is longer than an hour.
  var wait = Math.min(Math.max(0, Math.ceil((next - now) * 1000)), 3600000);
  guide.timer = setTimeout(guideTick, wait);
  return wait;
}
function guideShow(lists) {
  for (var id in guide.lists)
    if (!(id in lists)) guideLine(id, "");
  guide.lists = lists;
  return guideTick();
}
</script>
)PAGE";

}  // namespace norla
