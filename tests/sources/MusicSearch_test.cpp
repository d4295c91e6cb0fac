#include "player/sources/MusicSearch.h"

#include <gtest/gtest.h>

#include <map>

#include "player/core/Text.h"
#include "player/sources/SourceList.h"

namespace norla {
namespace {

// Answers by URL prefix and remembers every request.
class FakeMusicService {
  public:
    // The returned lambda captures this, so the service must outlive every FindMusic call that
    // uses it. Replies may be changed between calls, as the tracker test does, and the log keeps
    // growing across them.
    FetchFn Fetch() {
        return [this](std::string_view url) {
            requests.emplace_back(url);
            // std::map visits keys in sorted order, so if two prefixes matched, the smallest would
            // win. The three prefixes used here have different hosts and never overlap.
            for (const auto& [prefix, reply] : replies) {
                if (StartsWith(url, prefix))
                    return reply;
            }
            // An empty reply stands for an unknown or failed fetch. When the search gets one,
            // FindMusic returns nothing.
            return std::string();
        };
    }
    std::map<std::string, std::string> replies;
    std::vector<std::string> requests;
};

// The search, audio and video hosts, then two salts. The audio key test hashes hash "a" followed
// by "bc". The video key hashes the video hash followed by the last string.
const MusicSettings kSettings{"http://search.test", "http://audio.test", "http://video.test", "bc",
                              "defghijklmno"};
// Each service URL is its host from kSettings plus a fixed path; the fake's reply keys use these
// same prefixes.
const std::string kSearch = "http://search.test/new/app/i/search.php?";
const std::string kAudio = "http://audio.test/i/?";
const std::string kVideo = "http://video.test/interface/index/?";

TEST(MusicSearchTest, KeywordJoinsSingerAndTitle) {
    // Both the $$ separator and a spaced dash become one bare dash between singer and title, kept
    // in GBK as the playlist holds it.
    EXPECT_EQ(MusicKeyword(Gbk("mp3://歌手$$歌名")), Gbk("歌手-歌名"));
    EXPECT_EQ(MusicKeyword(Gbk("mp3://歌手 - 歌名")), Gbk("歌手-歌名"));
    EXPECT_EQ(MusicKeyword("mp3://a mp3://b"), "a b");
}

TEST(MusicSearchTest, SearchSendsTheKeywordEncodedAsUtf8) {
    FakeMusicService service;
    // With no reply configured the search answers empty, so FindMusic gives nothing and no audio
    // or video request follows. The keyword goes out as percent-encoded UTF-8, not as the GBK
    // bytes it came in.
    EXPECT_FALSE(FindMusic(Gbk("mp3://歌手$$歌名"), kSettings, service.Fetch()));
    EXPECT_EQ(service.requests,
              std::vector<std::string>{kSearch + "cmd=300&pagesize=1&page=1&keyword="
                                                 "%E6%AD%8C%E6%89%8B-%E6%AD%8C%E5%90%8D"});
}

TEST(MusicSearchTest, AudioOnlyWhenTheVideoHashIsShort) {
    FakeMusicService service;
    // This mvhash has ten characters and counts as short, so no video request is made. The
    // eleven-character "abc12345678" in the next test does get one.
    service.replies[kSearch] =
        Gbk(R"({"data":{"info":[{"filename":" 歌手 - 歌名 ","hash":"a","mvhash":"0123456789"}]}})");
    // The escaped slashes of the JSON url come out unescaped in the source. status and bitRate do
    // not appear in the result.
    service.replies[kAudio] = R"({"status":1,"url":"http:\/\/cdn.test\/a.mp3","bitRate":128})";
    const std::optional<MusicFound> found = FindMusic("mp3://x", kSettings, service.Fetch());
    ASSERT_TRUE(found);
    // The filename's outer spaces are trimmed while the inner " - " stays in the title.
    EXPECT_EQ(found->title, Gbk("歌手 - 歌名"));
    // Each source is an address, a '$' and a label.
    EXPECT_EQ(found->sources, Gbk("http://cdn.test/a.mp3$MP3音频"));
    ASSERT_EQ(service.requests.size(), 2u);
    // The key is the MD5 of hash and salt: md5("abc").
    EXPECT_EQ(service.requests[1],
              kAudio + "cmd=4&pid=3&authType=1&hash=a&key=900150983cd24fb0d6963f7d28e17f72");
    // ParseSourceList reads the same string back and prefixes each label with the entry's number.
    const std::vector<SourceEntry> entries = ParseSourceList(found->sources);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].label, Gbk("源1-MP3音频"));
}

TEST(MusicSearchTest, AudioAndVideoGiveTwoSources) {
    FakeMusicService service;
    // A flat object is read just like the nested data.info array of the previous test.
    service.replies[kSearch] = R"({"filename":"Song","hash":"a","mvhash":"abc12345678"})";
    service.replies[kAudio] = R"({"url":"http:\/\/cdn.test\/a.mp3"})";
    service.replies[kVideo] = R"({"downurl":"http:\/\/mv.test\/v.mp4","x":1})";
    const std::optional<MusicFound> found = FindMusic("mp3://x", kSettings, service.Fetch());
    ASSERT_TRUE(found);
    // Audio comes first, then video, joined with '#'.
    EXPECT_EQ(found->sources, Gbk("http://cdn.test/a.mp3$MP3音频#http://mv.test/v.mp4$MV视频"));
    // The log holds search, audio, then video.
    ASSERT_EQ(service.requests.size(), 3u);
    // md5("abc12345678" + video salt)
    EXPECT_EQ(service.requests[2], kVideo +
                                       "cmd=100&hash=abc12345678&key="
                                       "1062e27a4bb51a510e3142a4cb26a20e&pid=1&ext=mp4");
}

TEST(MusicSearchTest, TrackersWithoutAddressLeaveTheirSourceOut) {
    FakeMusicService service;
    service.replies[kSearch] = R"({"filename":"Song","hash":"a","mvhash":"abc12345678"})";
    // An audio reply without an http address drops the audio source and leaves only the video one.
    service.replies[kAudio] = R"({"status":0,"error":"no"})";
    service.replies[kVideo] = R"({"downurl":"http:\/\/mv.test\/v.mp4"})";
    std::optional<MusicFound> found = FindMusic("mp3://x", kSettings, service.Fetch());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->sources, Gbk("http://mv.test/v.mp4$MV视频"));

    service.replies[kVideo] = R"({"status":0})";  // no "http:" at all
    // The same fake serves a second lookup, now with the changed video reply.
    found = FindMusic("mp3://x", kSettings, service.Fetch());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->title, "Song");
    // FindMusic still returns the title when no tracker yields an address; its sources string
    // parses to no entries.
    EXPECT_TRUE(ParseSourceList(found->sources).empty());
}

TEST(MusicSearchTest, HashesFromTheReplyCannotAddQueryKeys) {
    FakeMusicService service;
    // An empty mvhash means no video request, so only search and audio are asked.
    service.replies[kSearch] = R"({"filename":"Song","hash":"a&pid=9","mvhash":""})";
    FindMusic("mp3://x", kSettings, service.Fetch());
    ASSERT_EQ(service.requests.size(), 2u);
    // The '&' and '=' inside the hash are percent-encoded, so the hash stays one value and no
    // second pid key enters the audio query.
    EXPECT_TRUE(
        StartsWith(service.requests[1], kAudio + "cmd=4&pid=3&authType=1&hash=a%26pid%3D9&key="));
}

}  // namespace
}  // namespace norla
