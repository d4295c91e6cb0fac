// What the playlist manager shows beside each source: channels of its copy or file, and when the
// copy was fetched.
#include "player/xtream/SourceState.h"

#include <gtest/gtest.h>

#include "player/channels/PlaylistLines.h"
#include "player/xtream/XtreamLines.h"
#include "player/xtream/XtreamLive.h"
#include "tests/support/TempDir.h"

namespace norla {
namespace {

TEST(SourceStateTest, ChannelsOfTheKeptCopyOrTheFileAndWhenFetched) {
    test::TempDir run;
    test::WriteFile(run / "own.m3u",
                    "#EXTM3U\n#EXTINF:-1,A\nhttp://h/a\n#EXTINF:-1,B\nhttp://h/b\n");
    test::WriteFile(run / "stream.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:2\nseg.ts\n");
    const std::string remote = "http://h/list.m3u";
    const std::filesystem::path copy = PlaylistCopyPath(run.Path(), remote);
    std::filesystem::create_directories(copy.parent_path());
    test::WriteFile(copy, "#EXTM3U\n#EXTINF:-1,C\nhttp://h/c\n");
    const XtreamAccount account{"http://h:8080", "ann", {}};
    std::filesystem::create_directories(XtreamFolder(run.Path(), account));
    test::WriteFile(
        XtreamListCopy(run.Path(), account, "get_live_streams"),
        R"([{"stream_id":1,"name":"a"},{"stream_id":"2","name":"b"},{"name":"no id"}])");
    XtreamKept kept;
    kept.refreshed = 1700000000;
    ASSERT_TRUE(WriteXtreamKept(XtreamFolder(run.Path(), account), kept));

    struct Case {
        SourceLine source;
        std::optional<size_t> channels;
        bool refreshed;
    };
    const Case cases[] = {
        {{"own", SourceKind::Playlist, (run / "own.m3u").string()}, 2, false},
        {{"stream", SourceKind::Playlist, (run / "stream.m3u8").string()}, std::nullopt, false},
        {{"missing", SourceKind::Playlist, (run / "none.m3u").string()}, std::nullopt, false},
        {{"remote", SourceKind::Playlist, remote}, 1, true},
        {{"not fetched", SourceKind::Playlist, "http://h/other.m3u"}, std::nullopt, false},
        {{"account", SourceKind::Xtream, "http://ann@h:8080"}, 2, true},
        {{"new account", SourceKind::Xtream, "http://bob@h:8080"}, std::nullopt, false},
        {{"guide", SourceKind::Guide, "http://h/guide.xml"}, std::nullopt, false},
    };
    for (const Case& c : cases) {
        const SourceState state = ReadSourceState(run.Path(), c.source);
        EXPECT_EQ(state.channels, c.channels) << c.source.name;
        EXPECT_EQ(state.refreshed > 0, c.refreshed) << c.source.name;
    }
    EXPECT_EQ(ReadSourceState(run.Path(), cases[5].source).refreshed, 1700000000);
}

}  // namespace
}  // namespace norla
