/*
 * Answers the music player's search, audio, video and lyrics requests from the demo catalogue's
 * songs. SearchReply and LyricsReply go through FindSong, which compares keyword and song names
 * only after Folded has normalised both sides. AudioReply and VideoReply instead match a hash
 * exactly, check the caller's key against an MD5 of that hash plus the matching salt from
 * MusicKeys, and build their JSON by hand. Nothing is kept between calls: every reply is built
 * fresh from Songs().
 */
#include "tools/demo-service/Music.h"

#include <nlohmann/json.hpp>

#include "tools/demo-service/Accounts.h"
#include "tools/demo-service/Catalogue.h"

namespace norla::demo {
namespace {

// Lower-case ASCII without spaces, hyphens and underscores, so "Norla Band-Sunrise" and
// "norla band - sunrise" compare equal. A space may arrive still encoded ("%20": a channel page
// link hands its address over as the browser wrote it).
std::string Folded(std::string_view text) {
    std::string folded;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Tested before the space rule: skipping two here plus the loop's ++i drops all three
        // characters, so "a%20b" folds to "ab".
        if (text.substr(i, 3) == "%20") {
            i += 2;
            continue;
        }
        if (c == ' ' || c == '-' || c == '_')
            continue;
        // Only A to Z are lowered; every other byte, including UTF-8 Chinese text, passes
        // unchanged and compares byte for byte.
        folded += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return folded;
}

// The first pass over every song wins over the title-only pass, so a song matched by file name or
// singer plus title is preferred to an earlier song that only shares a title; within a pass,
// catalogue order decides.
const Song* FindSong(std::string_view keyword) {
    const std::string wanted = Folded(keyword);
    // A keyword that folds to nothing (for example " - ") must not reach the loops, since find("")
    // matches at position 0 and would return the first song.
    if (wanted.empty())
        return nullptr;
    for (const Song& song : Songs()) {
        if (Folded(song.FileName()).find(wanted) != std::string::npos ||
            wanted.find(Folded(song.singer + song.title)) != std::string::npos)
            return &song;
    }
    for (const Song& song : Songs()) {
        if (wanted.find(Folded(song.title)) != std::string::npos)
            return &song;
    }
    return nullptr;
}

std::string Escaped(std::string_view address) {
    std::string text;
    for (char c : address) {
        if (c == '/')
            text += '\\';
        text += c;
    }
    return text;
}

}  // namespace

std::string SearchReply(std::string_view keyword) {
    nlohmann::json info = nlohmann::json::array();
    // At most one entry, so total is 0 or 1; with no match the reply still has status 1 with an
    // empty info array.
    if (const Song* song = FindSong(keyword)) {
        info.push_back({{"hash", song->hash},
                        {"filename", song->FileName()},
                        {"singername", song->singer},
                        {"songname", song->title},
                        {"duration", song->seconds},
                        {"mvhash", song->mvHash}});
    }
    nlohmann::json reply = {{"status", 1}, {"errcode", 0}};
    reply["data"] = {{"total", info.size()}, {"info", info}};
    return reply.dump();
}

std::string AudioReply(std::string_view hash, std::string_view key, const MusicKeys& keys,
                       std::string_view base) {
    for (const Song& song : Songs()) {
        if (song.hash != hash)
            continue;
        // The key must equal the lowercase-hex MD5 of the song's hash followed by audioSalt; a
        // known hash with a wrong key gets "key error" rather than "no such song".
        if (key != Md5Hex(song.hash + keys.audioSalt))
            return R"({"status":0,"error":"key error"})";
        return R"({"status":1,"fileName":")" + song.FileName() + R"(","url":")" +
               Escaped(std::string(base) + "/music/" + song.hash + ".mp3") + R"(","timeLength":)" +
               std::to_string(song.seconds) + "}";
    }
    return R"({"status":0,"error":"no such song"})";
}

std::string VideoReply(std::string_view mvHash, std::string_view key, const MusicKeys& keys,
                       std::string_view base) {
    for (const Song& song : Songs()) {
        // Songs without a video are skipped first, so a request with an empty mvHash can never
        // match one of them.
        if (song.mvHash.empty() || song.mvHash != mvHash)
            continue;
        if (key != Md5Hex(song.mvHash + keys.videoSalt))
            return R"({"status":0,"error":"key error"})";
        return R"({"status":1,"downurl":")" +
               Escaped(std::string(base) + "/music/" + song.mvHash + ".mp4") + R"("})";
    }
    return R"({"status":0,"error":"no such video"})";
}

std::string LyricsReply(std::string_view keyword) {
    const Song* song = FindSong(keyword);
    return song == nullptr ? std::string() : song->lyrics;
}

}  // namespace norla::demo
