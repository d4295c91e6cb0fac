/*
 * Checks ReadPlaylist and ReadPlaylistInto, which turn M3U bytes into a PlaylistRead. Its kind
 * tells channels apart from an HLS stream, a non-playlist and an oversized list. For channel lists
 * it holds entries with a group index, name, address, logo, guide ids and catch-up rules, plus the
 * header's guide addresses. A table of texts runs through one parameterized test. Other tests
 * cover guides, the byte and entry caps, lists read without a directory (treated as from the
 * network) and the SourceOptions round trip of the "|" suffix the reader appends.
 */
#include "player/channels/Playlist.h"

#include <gtest/gtest.h>

#include "player/core/Text.h"
#include "player/sources/SourceOptions.h"

namespace norla {
namespace {

// "group/name=address[logo;id]" per entry, joined by " | ", in UTF-8 for readable output; a
// refused text gives its kind.
std::string Describe(const PlaylistRead& read) {
    // Refused kinds print only their name, so a case can expect them as plain text.
    switch (read.kind) {
        case PlaylistKind::Stream:
            return "stream";
        case PlaylistKind::NotPlaylist:
            return "not a playlist";
        case PlaylistKind::TooLarge:
            return "too large";
        case PlaylistKind::Channels:
            break;
    }
    std::string out;
    for (const PlaylistEntry& entry : read.list.entries) {
        if (!out.empty())
            out += " | ";
        // An entry's group is an index into list.groups; the no-group case prints nothing before
        // '/'.
        out += ToUtf8(read.list.groups[entry.group]) + "/" + ToUtf8(entry.name) + "=" +
               ToUtf8(entry.address);
        // The bracket shows only when a logo or guide id exists, so plain cases stay short.
        if (!entry.logo.empty() || !entry.tvgId.empty())
            out += "[" + ToUtf8(entry.logo) + ";" + ToUtf8(entry.tvgId) + "]";
    }
    return out;
}

struct PlaylistCase {
    const char* label;
    // A std::string, so a case can hold bytes made by Gbk.
    std::string bytes;  // as stored
    const char* expected;
};

class ReadPlaylistTest : public testing::TestWithParam<PlaylistCase> {};

TEST_P(ReadPlaylistTest, Reads) {
    // Giving a directory marks the list as opened from disk. Relative entries then resolve against
    // it, and local addresses stay allowed.
    EXPECT_EQ(Describe(ReadPlaylist(GetParam().bytes, "/media/lists")), GetParam().expected);
}

// Highlights: an empty title falls back to tvg-name, else to the last path segment. group-title
// beats #EXTGRP, which covers only the next entry. #EXTVLCOPT agent and either referrer spelling
// become a percent-encoded "|" suffix for that entry only, and "|" options in the address win over
// them. An option holding control characters is dropped. '$' and '#' are percent-encoded. An
// address with a control character drops the entry. Quotes vanish from names. The label names each
// generated test.
INSTANTIATE_TEST_SUITE_P(
    Entries, ReadPlaylistTest,
    testing::Values(
        PlaylistCase{"AttributesInAnyOrderWithQuotedCommasAndSpaces",
                     "#EXTM3U x-tvg-url=\"http://g/e.xml\"\n"
                     "#EXTINF:-1 group-title=\"News, World\" tvg-logo=\"http://l/a b.png\" "
                     "tvg-id=\"a.id\" tvg-name=\"A, the first\",A One\n"
                     "http://h/a.m3u8\n"
                     "#EXTINF:-1 tvg-name=\"B\" tvg-id=b group-title='Sport',\n"
                     "http://h/b.m3u8\n",
                     "News, World/A One=http://h/a.m3u8[http://l/a b.png;a.id] | "
                     "Sport/B=http://h/b.m3u8[;b]"},
        PlaylistCase{"TitleIsAfterTheFirstCommaOutsideQuotes",
                     "#EXTM3U\n#EXTINF:-1 tvg-name=\"x,y\",Title, with comma\nhttp://h/t\n",
                     "/Title, with comma=http://h/t"},
        PlaylistCase{"MissingGroupsAndExtGrp",
                     "#EXTM3U\n#EXTINF:-1,No group\nhttp://h/1\n#EXTGRP:Films\n"
                     "#EXTINF:-1,From extgrp\nhttp://h/2\n#EXTINF:-1,Next has none\nhttp://h/3\n",
                     "/No group=http://h/1 | Films/From extgrp=http://h/2 | "
                     "/Next has none=http://h/3"},
        PlaylistCase{"GroupTitleWinsOverExtGrp",
                     "#EXTM3U\n#EXTINF:-1 group-title=\"A\",x\n#EXTGRP:B\nhttp://h/x\n",
                     "A/x=http://h/x"},
        PlaylistCase{
            "VlcOptionsBecomeTheSuffix",
            "#EXTM3U\n#EXTINF:-1,Opt\n#EXTVLCOPT:http-user-agent=Agent/1.0 (X11; Linux)\n"
            "#EXTVLCOPT:http-referrer=http://site/page?a=1&b=2\n#KODIPROP:ignored=1\n"
            "http://h/o.m3u8\n"
            "#EXTINF:-1,Referer spelt once\n#EXTVLCOPT:http-referer=http://r/\nhttp://h/r\n",
            "/Opt=http://h/o.m3u8|User-Agent=Agent/1.0%20(X11;%20Linux)"
            "&Referer=http://site/page%3Fa%3D1%26b%3D2 | "
            "/Referer spelt once=http://h/r|Referer=http://r/"},
        PlaylistCase{"PipeOptionsAreDecodedAndWinOverOptionLines",
                     "#EXTM3U\n#EXTINF:-1,P\n#EXTVLCOPT:http-user-agent=Lines\n"
                     "#EXTVLCOPT:http-referrer=http://kept/\n"
                     "http://h/p.m3u8|User-Agent=Pipe%20Agent&X-Other=1\n",
                     "/P=http://h/p.m3u8|User-Agent=Pipe%20Agent&Referer=http://kept/"},
        PlaylistCase{"OptionsLastForOneEntryOnly",
                     "#EXTM3U\n#EXTINF:-1,A\n#EXTVLCOPT:http-user-agent=UA\nhttp://h/a\n"
                     "#EXTINF:-1,B\nhttp://h/b\n",
                     "/A=http://h/a|User-Agent=UA | /B=http://h/b"},
        PlaylistCase{"ControlCharactersInOptionsAreDropped",
                     "#EXTM3U\n#EXTINF:-1,A\nhttp://h/a|User-Agent=x%0D%0AHost:%20evil\n",
                     "/A=http://h/a"},
        PlaylistCase{"HashAndDollarCannotSplitTheSource",
                     "#EXTM3U\n#EXTINF:-1,A\nhttp://h/a$b.m3u8#frag\n#EXTINF:-1,F\n/m/x #1.ts\n",
                     "/A=http://h/a%24b.m3u8 | /F=file:///m/x%20%231.ts"},
        PlaylistCase{"RelativeEntriesLieBesideTheList", "#EXTM3U\n#EXTINF:-1,Rel\nclips/one.mp4\n",
                     "/Rel=file:///media/lists/clips/one.mp4"},
        PlaylistCase{
            "EntriesWithoutInfoOrTitleAreNamedByAddress",
            "#EXTM3U\nhttp://h/live/cam.m3u8?k=1\n#EXTINF:-1 tvg-name=\"TN\",\nhttp://h/t\n"
            "#EXTINF:-1,\nhttp://h/path/\n",
            "/cam.m3u8=http://h/live/cam.m3u8?k=1 | /TN=http://h/t | /path=http://h/path/"},
        PlaylistCase{"ControlCharactersInNamesBecomeSpaces",
                     "#EXTM3U\n#EXTINF:-1 group-title=\"G\x01H\",One\rTwo\x7f\nhttp://h/a\n"
                     "#EXTINF:-1,Dropped\nhttp://h/\x02"
                     "b\n",
                     "G H/One Two=http://h/a"},
        PlaylistCase{"QuotesAndCarriageReturnsNeverReachTheEntry",
                     "#EXTM3U\r\n#EXTINF:-1 group-title=\"G\",It's \"on\"\r\nhttp://h/'q'\r\n",
                     "G/Its on=http://h/q"},
        PlaylistCase{
            "ByteOrderMarkAndUtf8",
            "\xEF\xBB\xBF#EXTM3U\n#EXTINF:-1 group-title=\"央视\",CCTV-1 综合\nhttp://h/1\n",
            "央视/CCTV-1 综合=http://h/1"},
        PlaylistCase{"GbkWhenNotUtf8",
                     Gbk("#EXTM3U\n#EXTINF:-1 group-title=\"卫视\",湖南卫视\nhttp://h/2\n"),
                     "卫视/湖南卫视=http://h/2"},
        PlaylistCase{"NotAPlaylist", "http://h/a.m3u8\nhttp://h/b.m3u8\n", "not a playlist"},
        PlaylistCase{"HeaderMustComeFirst", "#EXTINF:-1,A\nhttp://h/a\n#EXTM3U\n",
                     "not a playlist"},
        PlaylistCase{"EmptyFile", "", "not a playlist"},
        PlaylistCase{"HlsMediaPlaylistIsAStream",
                     "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n#EXTINF:2.0,\nseg0.ts\n",
                     "stream"},
        PlaylistCase{"HlsMasterPlaylistIsAStream",
                     "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=800000\nlow/index.m3u8\n", "stream"}),
    [](const testing::TestParamInfo<PlaylistCase>& info) { return std::string(info.param.label); });

TEST(ReadPlaylistTest, TheHeaderNamesTheGuidesAndEntriesKeepTheirGuideNames) {
    struct Case {
        const char* header;
        std::vector<std::string> guides;
    };
    // Guides are split on commas and trimmed of spaces. A trailing CR, a lower-case header and
    // unquoted values are accepted. An empty or missing url-tvg gives no guides.
    const Case cases[] = {
        {"#EXTM3U url-tvg=\"http://g/a.xml.gz, http://g/b.xml\"",
         {"http://g/a.xml.gz", "http://g/b.xml"}},
        {"#EXTM3U x-tvg-url=\"http://g/e.xml\"\r", {"http://g/e.xml"}},
        {"#extm3u tvg-shift=2 url-tvg=http://g/u.xml", {"http://g/u.xml"}},
        {"#EXTM3U url-tvg=\"\"", {}},
        {"#EXTM3U", {}},
    };
    for (const Case& c : cases) {
        const PlaylistRead read = ReadPlaylist(std::string(c.header) +
                                               "\n#EXTINF:-1 tvg-name=\"Ch 1\",One\nhttp://h/1\n");
        ASSERT_EQ(read.kind, PlaylistKind::Channels) << c.header;
        EXPECT_EQ(read.list.guides, c.guides) << c.header;
        EXPECT_EQ(read.list.entries.at(0).tvgName, "Ch 1");
    }
}

TEST(ReadPlaylistTest, ALargerFileIsRefusedUnread) {
    std::string bytes = "#EXTM3U\n";
    // One byte past kLargestPlaylist is enough for a refusal, whatever the content.
    bytes.resize(kLargestPlaylist + 1, '\n');
    EXPECT_EQ(ReadPlaylist(bytes).kind, PlaylistKind::TooLarge);
    // Each refusal kind has a message to show the user.
    EXPECT_FALSE(PlaylistRefusal(PlaylistKind::TooLarge).empty());
    EXPECT_FALSE(PlaylistRefusal(PlaylistKind::NotPlaylist).empty());
}

TEST(ReadPlaylistTest, RelativeEntriesOfARemoteListAreLeftOut) {
    // Without a directory, a relative entry like r.ts has nothing to resolve against and is left
    // out.
    EXPECT_EQ(Describe(ReadPlaylist("#EXTM3U\n#EXTINF:-1,R\nr.ts\n#EXTINF:-1,A\nhttp://h/a\n")),
              "/A=http://h/a");
}

// A list from the network names nothing of the user's: neither an entry nor a guide at a local
// path. The same text opened from disk keeps them.
TEST(ReadPlaylistTest, ARemoteListNamesNoLocalFileOrGuide) {
    const std::string bytes =
        "#EXTM3U url-tvg=\"/home/u/private.xml, FILE:///home/u/g.xml,http://g/e.xml\"\n"
        "#EXTINF:-1,Path\n/home/u/private.ts\n"
        "#EXTINF:-1,File\nfile:///home/u/a.ts\n"
        "#EXTINF:-1,Upper\nFile://localhost/etc/passwd\n"
        "#EXTINF:-1,Options\n file:///home/u/b.ts|User-Agent=x\n"
        "#EXTINF:-1,Net\nhttp://h/a\n";
    const PlaylistRead remote = ReadPlaylist(bytes);
    // Dropped: an absolute path, file URLs in any case with or without a host, and one after a
    // leading space before its options.
    EXPECT_EQ(Describe(remote), "/Net=http://h/a");
    EXPECT_EQ(remote.list.guides, std::vector<std::string>{"http://g/e.xml"});

    // Read with a directory, the same bytes keep all five entries and all three guides.
    const PlaylistRead own = ReadPlaylist(bytes, "/home/u");
    EXPECT_EQ(own.list.entries.size(), 5u);
    EXPECT_EQ(own.list.guides.size(), 3u);
}

TEST(ReadPlaylistTest, AListOfMoreEntriesThanAllowedIsRefusedWhole) {
    struct Case {
        size_t entries;
        size_t most;
        PlaylistKind kind;
    };
    // Exactly at the cap passes, one over is refused, and zero entries under a zero cap still
    // pass.
    for (const Case c : {Case{2, 2, PlaylistKind::Channels}, Case{3, 2, PlaylistKind::TooLarge},
                         Case{1, 0, PlaylistKind::TooLarge}, Case{0, 0, PlaylistKind::Channels}}) {
        std::string bytes = "#EXTM3U\n";
        for (size_t i = 0; i < c.entries; ++i)
            bytes += "#EXTINF:-1,C\nhttp://h/" + std::to_string(i) + "\n";
        Playlist list;
        EXPECT_EQ(ReadPlaylistInto(bytes, {}, list, c.most), c.kind) << c.entries << "/" << c.most;
        if (c.kind == PlaylistKind::TooLarge) {
            // A refused list is left empty, never half filled.
            EXPECT_TRUE(list.entries.empty());
        }
    }
}

// One-line entries up to the byte cap: millions of them. The reader stops at the cap and never
// holds room for more.
TEST(ReadPlaylistTest, AnEntryBombStopsAtTheCapInBoundedMemory) {
    std::string bytes = "#EXTM3U\n";
    const std::string entry = "http://h\n";
    bytes.reserve(kLargestPlaylist);
    // Each entry is 9 bytes, so this fills the byte cap with far more lines than the entry cap.
    while (bytes.size() + entry.size() <= kLargestPlaylist)
        bytes += entry;
    ASSERT_GT(bytes.size() / entry.size(), 10 * kMostChannels);
    Playlist list;
    EXPECT_EQ(ReadPlaylistInto(bytes, {}, list), PlaylistKind::TooLarge);
    // Capacity stays within one past the cap, so the reader stops at the first entry too many
    // instead of growing.
    EXPECT_LE(list.entries.capacity(), kMostChannels + 1);
    // No entry names a group, so at most one group slot is held.
    EXPECT_LE(list.groups.capacity(), 1u);
}

// The play request takes the suffix the reader writes back apart into what the engine is told.
TEST(SourceOptionsTest, SuffixWrittenByTheReaderComesBackWhole) {
    const SourceOptions options{"Mozilla/5.0 (X11; Linux) #1 $2 |3 &4 'q'", "http://r/?a=1&b=#"};
    std::string address = WithSourceOptions("http://h/a.m3u8", options);
    // None of '#', '$', '\'' or space may remain, since the reader's own cases show '#' and '$'
    // splitting a source.
    EXPECT_EQ(address.find_first_of("#$' "), std::string::npos) << address;
    const SourceOptions back = TakeSourceOptions(address);
    // TakeSourceOptions strips the suffix from the address and gives back the decoded values.
    EXPECT_EQ(address, "http://h/a.m3u8");
    EXPECT_EQ(back.userAgent, options.userAgent);
    EXPECT_EQ(back.referer, options.referer);
}

TEST(SourceOptionsTest, AnAddressWithABarButNoOptionsStaysWhole) {
    // A bar with no known option key, or with nothing after it, is part of the address.
    for (const std::string kept :
         {"http://h/a|b", "http://h/a|", "http://h/a?x=1|=2", "http://h"}) {
        std::string address = kept;
        EXPECT_TRUE(TakeSourceOptions(address).Empty()) << kept;
        EXPECT_EQ(address, kept);
    }
    // Lower-case keys, the "referrer" spelling and percent-encoded values are all accepted.
    std::string address = "http://h/a|referrer=http%3A%2F%2Fr%2F&user-agent=ua";
    const SourceOptions options = TakeSourceOptions(address);
    EXPECT_EQ(address, "http://h/a");
    EXPECT_EQ(options.referer, "http://r/");
    EXPECT_EQ(options.userAgent, "ua");
}

}  // namespace
}  // namespace norla

namespace norla {
namespace {

// The header gives defaults: append mode, 3 days and a tvg-shift of 1 hour.
TEST(ReadPlaylistTest, EntriesKeepTheirCatchupWithTheHeadersDefaults) {
    const PlaylistRead read = ReadPlaylist(
        "#EXTM3U url-tvg=\"http://g/e.xml\" catchup=\"append\" catchup-days=\"3\" tvg-shift=\"1\"\n"
        "#EXTINF:-1 tvg-id=\"a\" catchup-source=\"?utc={utc}&lutc={lutc}\",A\nhttp://h/a\n"
        "#EXTINF:-1 catchup=\"default\" catchup-source=\"http://arc/{utc}\" catchup-days=7 "
        "catchup-correction=\"-0.5\",B\nhttp://h/b\n"
        "#EXTINF:-1,C\nhttp://h/c\n"
        "#EXTINF:-1,D\nhttp://h/d\n");
    ASSERT_EQ(read.kind, PlaylistKind::Channels);
    EXPECT_EQ(read.list.catchupDefaults.mode, "append");
    const auto& entries = read.list.entries;
    ASSERT_EQ(entries.size(), 4u);
    ASSERT_NE(entries[0].catchup, nullptr);
    // The last two numbers are seconds: no correction, and the header's 1-hour shift as 3600.
    EXPECT_EQ(*entries[0].catchup,
              (CatchupRule{CatchupMode::Append, "?utc={utc}&lutc={lutc}", 3, 0, 3600}));
    ASSERT_NE(entries[1].catchup, nullptr);
    // The entry's own days win (7). The correction of -0.5 hours becomes -1800 seconds.
    EXPECT_EQ(*entries[1].catchup,
              (CatchupRule{CatchupMode::Default, "http://arc/{utc}", 7, -1800, 3600}));
    // Entries without attributes of their own share the header's.
    ASSERT_NE(entries[2].catchup, nullptr);
    // Pointer equality: both entries hold the one rule built from the header.
    EXPECT_EQ(entries[2].catchup, entries[3].catchup);
    EXPECT_EQ(entries[2].catchup->mode, CatchupMode::Append);
    // Without any catch-up in the list, nothing is kept.
    EXPECT_EQ(ReadPlaylist("#EXTM3U\n#EXTINF:-1,A\nhttp://h/a\n").list.entries.at(0).catchup,
              nullptr);
}

}  // namespace
}  // namespace norla
