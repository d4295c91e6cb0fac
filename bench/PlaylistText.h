#pragma once
// Generated M3U playlists for the page benchmarks, in UTF-8 as providers hand them out.
#include <string>

namespace bench {

// As IPTV providers hand them out: Chinese names, `groups` groups, logos, a user-agent option
// line on one entry in ten, one name in five listed twice (a second source of the one before).
inline std::string ProviderPlaylist(int entries, int groups) {
    std::string text = "#EXTM3U x-tvg-url=\"http://127.0.0.1:9/guide.xml.gz\"\n";
    for (int i = 0; i < entries; ++i) {
        const int number = i % 5 == 4 ? i - 1 : i;
        const std::string id = std::to_string(number);
        text += "#EXTINF:-1 tvg-id=\"ch" + id + ".cn\" tvg-name=\"频道" + id +
                "\" tvg-logo=\"http://127.0.0.1:9/logo/" + id + ".png\" group-title=\"分组" +
                std::to_string(number % groups) + "\",频道" + id + " 高清\n";
        if (i % 10 == 0)
            text += "#EXTVLCOPT:http-user-agent=Mozilla/5.0 (X11; Linux x86_64)\n";
        text += "http://127.0.0.1:9/live/" + std::to_string(i) + "/index.m3u8\n";
    }
    return text;
}

// A plain list for the scale runs: a name, a group of 1 000 channels and an address per entry,
// so that 200 000 entries stay under the player's playlist size cap.
inline std::string ScalePlaylist(int entries) {
    std::string text = "#EXTM3U\n";
    for (int i = 0; i < entries; ++i) {
        const std::string id = std::to_string(i);
        text += "#EXTINF:-1 group-title=\"分组" + std::to_string(i / 1000) + "\",频道" + id +
                "\nhttp://127.0.0.1:9/" + id + ".m3u8\n";
    }
    return text;
}

}  // namespace bench
