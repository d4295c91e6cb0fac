#include "player/xtream/SourceLines.h"

#include <gtest/gtest.h>

#include "player/core/Text.h"
#include "tests/support/TempDir.h"

namespace norla {
namespace {

class SourceLinesTest : public testing::Test {
  protected:
    std::filesystem::path File() const { return dir_ / "tv.txt"; }
    SourceListFile Load() {
        auto list = SourceListFile::Load(dir_.Path());
        EXPECT_TRUE(list);
        return list ? std::move(*list) : SourceListFile();
    }
    test::TempDir dir_;
};

TEST_F(SourceLinesTest, SourcesInFileOrderAndOnlyTheirLinesChange) {
    // Hand-typed lines of every kind among channels; a name with a comma in it.
    const std::string before =
        "\xEF\xBB\xBF"
        "直播\r\n"
        "新闻,http://h/a.m3u8\r\n"
        "列表一,m3u:http://h/one.m3u\r\n"
        "指南,epg:/srv/guide.xml\r\n"
        "账户,xtream:http://ann@h:8080\r\n"
        "频道,xtream:账户/live/1\r\n"
        "影视\r\n"
        "列表二,m3u:/srv/two.m3u\r\n";
    test::WriteFile(File(), before);
    SourceListFile list = Load();
    const std::vector<SourceLine> sources = list.Sources();
    ASSERT_EQ(sources.size(), 4u);
    EXPECT_EQ(ToUtf8(sources[0].name), "列表一");
    EXPECT_EQ(sources[0].kind, SourceKind::Playlist);
    EXPECT_EQ(sources[0].address, "http://h/one.m3u");
    EXPECT_EQ(sources[1].kind, SourceKind::Guide);
    EXPECT_EQ(sources[2].kind, SourceKind::Xtream);
    EXPECT_EQ(sources[2].address, "http://ann@h:8080");
    EXPECT_EQ(sources[3].address, "/srv/two.m3u");

    ASSERT_TRUE(list.Rename(0, Gbk("新，名,字")));
    ASSERT_TRUE(list.Move(3, true));
    ASSERT_TRUE(list.Remove(1));
    list.Add({Gbk("列表三"), SourceKind::Playlist, "http://h/three.m3u"});
    EXPECT_FALSE(list.Remove(9));
    EXPECT_FALSE(list.Move(0, true));
    ASSERT_TRUE(list.Save());
    EXPECT_EQ(test::ReadFile(File()),
              "\xEF\xBB\xBF"
              "直播\r\n"
              "新闻,http://h/a.m3u8\r\n"
              "新 名 字,m3u:http://h/one.m3u\r\n"
              "列表二,m3u:/srv/two.m3u\r\n"
              "频道,xtream:账户/live/1\r\n"
              "影视\r\n"
              "账户,xtream:http://ann@h:8080\r\n"
              "列表三,m3u:http://h/three.m3u\r\n");
}

TEST_F(SourceLinesTest, GbkFileStaysGbkAndAMissingFileStartsEmpty) {
    SourceListFile fresh = Load();
    EXPECT_TRUE(fresh.Sources().empty());
    fresh.Add({"P", SourceKind::Xtream, "http://u@h:1"});
    ASSERT_TRUE(fresh.Save());
    EXPECT_EQ(test::ReadFile(File()), "P,xtream:http://u@h:1\n");

    test::WriteFile(File(), Gbk("频道,http://h/a\n列表,m3u:/a.m3u"));
    SourceListFile gbk = Load();
    ASSERT_TRUE(gbk.SetAddress(0, " /b.m3u "));
    gbk.Add({Gbk("指南"), SourceKind::Guide, "http://h/g.xml"});
    ASSERT_TRUE(gbk.Save());
    EXPECT_EQ(test::ReadFile(File()),
              Gbk("频道,http://h/a\n列表,m3u:/b.m3u\n指南,epg:http://h/g.xml"));

    test::WriteFile(File(),
                    "\xFF\xFE"
                    "a\0"
                    "\n\0");
    EXPECT_FALSE(SourceListFile::Load(dir_.Path()));
}

}  // namespace
}  // namespace norla
