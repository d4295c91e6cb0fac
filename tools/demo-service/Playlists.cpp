#include "tools/demo-service/Playlists.h"

#include "tools/demo-service/Guide.h"

namespace norla::demo {

std::string PlaylistReferer(std::string_view base) {
    return std::string(base) + "/lists/";
}

std::string ChannelPlaylist(std::string_view base) {
    const std::string b(base);
    // Catch-up: the archive's days as the header's default; the public channel names its
    // archive address, the backup channel the shift form, the guarded one the append form, and
    // two channels of their own the flussonic and xc forms.
    return "#EXTM3U url-tvg=\"" + b + std::string(kGuidePath) +
           "\" catchup-days=\"3\"\n"
           "#EXTINF:-1 tvg-id=\"public\" tvg-name=\"Public\" group-title=\"演示直播\" "
           "catchup=\"default\" catchup-source=\"" +
           b + std::string(kArchivePath) +
           "public?start={utc}&duration={duration}\","
           "公共直播\n" +
           b + "/live/public.m3u8\n" +
           "#EXTINF:-1 tvg-id=\"backup\" group-title=\"演示直播\",失效后换源\n" + b +
           "/live/dead.m3u8\n" +
           "#EXTINF:-1 tvg-id=\"backup\" group-title=\"演示直播\" catchup=\"shift\",失效后换源\n" +
           b + "/live/backup.m3u8\n" +
           "#EXTINF:-1 tvg-id=\"flussonic\" group-title=\"演示直播\" "
           "catchup=\"flussonic\",体育回看\n" +
           b + std::string(kFlussonicPath) + "sports/index.m3u8\n" +
           "#EXTINF:-1 tvg-id=\"xc\" group-title=\"演示直播\" catchup=\"xc\",新闻回看\n" + b +
           std::string(kXcLivePath) + "news.m3u8\n" +
           "#EXTINF:-1 tvg-id=\"agent\" group-title=\"请求头频道\" catchup=\"append\" "
           "catchup-source=\"?utc={utc}&lutc={lutc}\",需要请求头\n" +
           "#EXTVLCOPT:http-user-agent=" + std::string(kPlaylistAgent) + "\n" +
           "#EXTVLCOPT:http-referrer=" + PlaylistReferer(base) + "\n" + b + "/live/agent.m3u8\n" +
           "#EXTINF:-1 group-title=\"请求头频道\",缺少请求头（拒绝）\n" + b + "/live/agent.m3u8\n" +
           "#EXTINF:-1,演示影片\n" + b + "/vod/film.mp4\n";
}

}  // namespace norla::demo
