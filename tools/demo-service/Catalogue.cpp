/*
 * Holds the demo service's fixed data in function-local statics, built on first call and returned
 * by const reference, so pointers into them, such as FindLiveChannel's result or the account Login
 * picks, stay valid for the rest of the program.
 */
#include "tools/demo-service/Catalogue.h"

namespace norla::demo {

const std::vector<Account>& Accounts() {
    // All three accounts share one password; the last one is at its device limit, so Login refuses
    // it with code 105 after its password matches.
    static const std::vector<Account> accounts = {
        {"13800000000", "demo123", 3, false},
        {"13700000000", "demo123", 1, false},
        {"13900000000", "demo123", 3, true},
    };
    return accounts;
}

const std::vector<Clip>& Clips() {
    static const std::vector<Clip> clips = {
        {"news", "Norla News", "testsrc2", 440},
        {"sports", "Norla Sports", "smptebars", 550},
        {"public", "Norla Public", "testsrc", 660},
    };
    return clips;
}

const std::vector<LiveChannel>& LiveChannels() {
    // backup reuses the sports clip set; only news and sports need a session, and only agent needs
    // the playlist's headers.
    static const std::vector<LiveChannel> channels = {
        // clang-format off
        {"news", "news", true},
        {"sports", "sports", true},
        {"public", "public", false},
        {"backup", "sports", false},
        {"agent", "public", false, true},
        // clang-format on
    };
    return channels;
}

// Linear search returning the first exact name match, or nullptr.
const LiveChannel* FindLiveChannel(std::string_view name) {
    for (const LiveChannel& channel : LiveChannels()) {
        if (channel.name == name)
            return &channel;
    }
    return nullptr;
}

const std::vector<Song>& Songs() {
    // The second and third songs have an empty mvHash, so they have no music video; each lyric is
    // LRC text whose time tags all fall within the song's 30 seconds.
    static const std::vector<Song> songs = {
        {"Norla Band", "Sunrise", "5d41402abc4b2a76b9719d911017c592",
         "7d793037a0760186574b0282f2f435e7", 523, 30,
         "[ti:Sunrise]\n[ar:Norla Band]\n[00:00.50]Sunrise, a demo song\n"
         "[00:05.00]The tone is C above middle C\n[00:10.00]Lyrics come from the music service\n"
         "[00:15.00]or from a file beside the song\n[00:20.00]La la la\n[00:25.00]The end\n"},
        {"Norla Band", "Moonlight", "6f1ed002ab5595859014ebf0951522d9", "", 392, 30,
         "[ti:Moonlight]\n[ar:Norla Band]\n[00:00.50]Moonlight, a quiet demo song\n"
         "[00:08.00]A G note, nothing more\n[00:16.00]No music video for this one\n"
         "[00:24.00]Good night\n"},
        {"诺拉乐队", "晨光", "9e107d9d372bb6826bd81d3542a419d6", "", 330, 30,
         "[ti:晨光]\n[ar:诺拉乐队]\n[00:00.50]晨光（演示歌曲）\n[00:10.00]歌词来自音乐服务\n"
         "[00:20.00]谢谢收听\n"},
    };
    return songs;
}

const std::vector<std::string>& Films() {
    // A single film, named "film".
    static const std::vector<std::string> films = {"film"};
    return films;
}

}  // namespace norla::demo
