#pragma once
// The guide's part of the local channel page: a smaller grey line under each channel with what
// is on now and when it ends. The page gets each channel's next programmes as data, and its own
// script moves a line on when a programme ends, so the page is not built again for that. The
// player sends fresh data (guideShow) when a guide was read and before the data runs out.
#include <string_view>

namespace norla {

// UTF-8 source; the page is GBK. guideShow(text, base) takes a channel's link number, then
// start, stop and title of each programme (seconds after `base`, itself seconds since the
// epoch), fields split by \x1f and channels by \x1e; it shows the lines and returns the
// milliseconds until it looks again (-1: nothing left to show); guide.clock gives the page's time
// in seconds.
inline constexpr std::string_view kGuidePageScript = R"PAGE(<style type="text/css">
.clist DIV.box DIV.boxmain A[data-g] { height: auto; }
.clist DIV.box DIV.boxmain A[data-g]::after { content: attr(data-g); display: block; font-size: 12px; color: #8a8a86; line-height: 14px; padding-bottom: 3px; text-indent: 0; margin-left: 32px; white-space: nowrap; overflow: hidden; text-overflow: ellipsis; }
.clist DIV.box DIV.boxmain A[data-g] + A.s { margin: -43px 0 18px auto; }
</style>
<script type="text/javascript">
var guide = { lists: {}, base: 0, timer: 0, clock: function () { return Date.now() / 1000; } };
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
  var now = guide.clock() - guide.base, next = Infinity, ends = {};
  for (var id in guide.lists) {
    var list = guide.lists[id], over = 0;
    while (over < list.length && list[over + 1] <= now) over += 3;
    if (over) list.splice(0, over);
    var on = list.length > 0 && list[0] <= now;
    // Most programmes end on the same few minutes: each end is written once.
    if (on && !(list[1] in ends)) ends[list[1]] = guideTime(guide.base + list[1]);
    guideLine(id, on ? list[2] + "  至 " + ends[list[1]] : "");
    if (list.length) next = Math.min(next, on ? list[1] : list[0]);
    else delete guide.lists[id];
  }
  clearTimeout(guide.timer);
  if (next == Infinity) return -1;
  // Timers drift while the machine sleeps: no single wait is longer than an hour.
  var wait = Math.min(Math.max(0, Math.ceil((next - now) * 1000)), 3600000);
  guide.timer = setTimeout(guideTick, wait);
  return wait;
}
function guideShow(text, base) {
  var lists = {};
  text.split("\x1e").forEach(function (channel) {
    var list = channel.split("\x1f"), id = list.shift();
    if (!id) return;
    for (var i = 0; i + 1 < list.length; i += 3) {
      list[i] = +list[i];
      list[i + 1] = +list[i + 1];
    }
    lists[id] = list;
  });
  for (var id in guide.lists)
    if (!(id in lists)) guideLine(id, "");
  guide.lists = lists;
  guide.base = base || 0;
  return guideTick();
}
</script>
)PAGE";

}  // namespace norla
