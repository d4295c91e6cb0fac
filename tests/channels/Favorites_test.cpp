#include "player/channels/Favorites.h"

#include <gtest/gtest.h>

#include "player/core/Text.h"
#include "tests/support/TempDir.h"

namespace norla {
namespace {

ChannelEntry Channel(const char* name, const char* address) {
    return {7, Gbk(name), Gbk(address), {}};
}

TEST(FavoritesTest, StarringTwiceAddsThenRemovesAndKeepsEverySource) {
    std::vector<ChannelEntry> favorites;
    const ChannelEntry news = Channel("新闻", "http://a/1.m3u8$HD#tvbus://b#http://c/3.m3u8");
    EXPECT_TRUE(ToggleFavorite(favorites, news));
    EXPECT_TRUE(IsFavorite(favorites, news));
    ASSERT_EQ(favorites.size(), 1u);
    EXPECT_EQ(favorites[0].address, news.address);
    // Another channel of the same name but other sources is another favorite.
    EXPECT_FALSE(IsFavorite(favorites, Channel("新闻", "http://a/1.m3u8")));

    EXPECT_FALSE(ToggleFavorite(favorites, news));
    EXPECT_TRUE(favorites.empty());
}

// What is written reads back the same, also after the user edits the file by hand.
TEST(FavoritesTest, FileRoundTripAndHandEdits) {
    test::TempDir dir;
    EXPECT_TRUE(LoadFavorites(dir.Path()).empty());  // no file yet

    std::vector<ChannelEntry> favorites;
    ToggleFavorite(favorites, Channel("CCTV-1 综合", "tvbus://a#http://h/b.m3u8$备用"));
    ToggleFavorite(favorites, Channel("News, Sports", "http://h/x?a=1,2"));
    ASSERT_TRUE(SaveFavorites(dir.Path(), favorites));
    const std::string file = test::ReadFile(dir / "favorites.txt");
    EXPECT_EQ(file,
              "收藏\nCCTV-1 综合,tvbus://a#http://h/b.m3u8$备用\n"
              "News， Sports,http://h/x?a=1,2\n");

    const std::vector<ChannelEntry> read = LoadFavorites(dir.Path());
    ASSERT_EQ(read.size(), 2u);
    for (size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].name, favorites[i].name);
        EXPECT_EQ(read[i].address, favorites[i].address);
        EXPECT_TRUE(IsFavorite(read, favorites[i]));
    }
    // The comma of a name was kept as the wide one: the channel still counts as starred.
    EXPECT_TRUE(IsFavorite(read, Channel("News, Sports", "http://h/x?a=1,2")));

    // By hand, in GBK with CR LF, another category and a line of the other order.
    test::WriteFile(dir / "favorites.txt",
                    Gbk("收藏\r\nA,http://h/a\r\n\r\n体育\r\nhttp://h/b，五台\r\n"));
    const std::vector<ChannelEntry> edited = LoadFavorites(dir.Path());
    ASSERT_EQ(edited.size(), 2u);
    EXPECT_EQ(edited[0].name, "A");
    EXPECT_EQ(edited[1].name, Gbk("五台"));
    EXPECT_EQ(edited[1].address, "http://h/b");
}

TEST(FavoritesTest, AFailedSaveKeepsTheOldFile) {
    test::TempDir dir;
    std::vector<ChannelEntry> favorites{Channel("A", "http://h/a")};
    ASSERT_TRUE(SaveFavorites(dir.Path(), favorites));
    EXPECT_FALSE(SaveFavorites(dir / "missing-folder", favorites));
    EXPECT_EQ(LoadFavorites(dir.Path()).size(), 1u);
}

}  // namespace
}  // namespace norla
