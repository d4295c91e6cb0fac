/*
 * Builds the XMLTV guide as one string. It starts with a channel element for each of the five
 * fixed channels, then, for each channel, lists half-hour programmes from three days before the
 * current half hour to a day after now. Titles cycle by the slot's absolute index, so a given half
 * hour carries the same title on every request.
 */
#include "tools/demo-service/Guide.h"

#include <array>
#include <cstdio>
#include <ctime>

namespace norla::demo {
namespace {

constexpr int64_t kSlot = 30 * 60;
constexpr int64_t kOffset = 8 * 3600;  // the times are written in UTC+8
constexpr int64_t kPastDays = 3;       // as deep as the playlist's archive

std::string GuideTime(int64_t at) {
    // The shift is added before gmtime_r, so the digits show UTC+8 wall time whatever the host's
    // time zone. For example, at = 0 gives 19700101080000 +0800.
    const auto shifted = static_cast<std::time_t>(at + kOffset);
    std::tm t{};
    gmtime_r(&shifted, &t);
    char text[96];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d +0800", t.tm_year + 1900,
                  t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

struct DemoChannel {
    const char* id;
    const char* name;
    std::array<const char*, 4> titles;
};

constexpr DemoChannel kChannels[] = {
    {"public", "公共直播", {"早间新闻", "城市漫步", "午间剧场", "纪录片：山川"}},
    {"backup", "失效后换源", {"体育快讯", "足球之夜", "赛事重播", "健身时间"}},
    {"agent", "需要请求头", {"电影天地", "少儿动画", "音乐现场", "晚间访谈"}},
    {"flussonic", "体育回看", {"篮球集锦", "网球公开赛", "赛车周刊", "围棋讲堂"}},
    {"xc", "新闻回看", {"整点新闻", "天气预报", "国际观察", "财经夜话"}},
};

}  // namespace

std::string DemoGuide(int64_t now) {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv generator-info-name=\"norla-demo\">\n";
    for (const DemoChannel& channel : kChannels) {
        out += std::string("  <channel id=\"") + channel.id + "\"><display-name lang=\"zh\">" +
               channel.name + "</display-name></channel>\n";
    }
    // The value is rounded down to a slot boundary. For example, now = 10000 becomes 9000 before
    // the three days are subtracted.
    const int64_t first = now / kSlot * kSlot - kPastDays * 24 * 3600;
    for (const DemoChannel& channel : kChannels) {
        // A half hour keeps its title from one request to the next: the archive plays it.
        for (int64_t start = first; start < now + 24 * 3600; start += kSlot) {
            out += "  <programme start=\"" + GuideTime(start) + "\" stop=\"" +
                   GuideTime(start + kSlot) + "\" channel=\"" + channel.id +
                   "\"><title lang=\"zh\">" +
                   channel.titles[static_cast<size_t>(start / kSlot) % channel.titles.size()] +
                   "</title></programme>\n";
        }
    }
    return out + "</tv>\n";
}

}  // namespace norla::demo
