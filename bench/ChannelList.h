#pragma once
// A large custom channel list for the page benchmarks: `categories` categories of `perCategory`
// channels each, in UTF-8 as users write the file, with Chinese names and two-source addresses.
#include <string>

namespace bench {

inline std::string ChannelListText(int categories, int perCategory) {
    std::string list;
    for (int category = 0; category < categories; ++category) {
        list += "分类" + std::to_string(category) + "\n";
        for (int channel = 0; channel < perCategory; ++channel) {
            const std::string id = std::to_string(category * perCategory + channel);
            list += "频道" + id + " 高清,http://127.0.0.1:9/live/" + id +
                    ".m3u8$主线#http://127.0.0.1:9/backup/" + id + ".m3u8$备用\n";
        }
    }
    return list;
}

}  // namespace bench
