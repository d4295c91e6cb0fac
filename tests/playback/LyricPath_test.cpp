// Lyric and subtitle files sit beside the media file: only the name's extension changes, never a
// folder of the path (a dot in a folder name once made "/home/u/.lrc" of a song in ".local").
#include <gtest/gtest.h>

#include "player/playback/SubtitlesAndLyrics.h"

namespace norla {
namespace {

TEST(LyricPathTest, ReplacesOnlyTheExtensionOfTheFileName) {
    const struct {
        const char* media;
        const char* lyric;
    } cases[] = {
        {"/home/u/music/song.m4a", "/home/u/music/song.lrc"},
        {"/home/u/.local/x/song", "/home/u/.local/x/song.lrc"},
        {"/home/u/a.b/song", "/home/u/a.b/song.lrc"},
        {"/home/u/music/.hidden", "/home/u/music/.hidden.lrc"},
        {"/home/u/music/live.2024.mp3", "/home/u/music/live.2024.lrc"},
        {"/song.", "/song.lrc"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WithExtension(c.media, "lrc"), c.lyric) << c.media;
}

}  // namespace
}  // namespace norla
