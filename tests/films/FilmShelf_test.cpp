// The films and series view's model against the demo's Xtream panel: lists and details kept and
// read back with the server gone, series in play order, and the next episode.
#include <gtest/gtest.h>

#include <ctime>
#include <memory>

#include "player/core/Text.h"
#include "player/films/FilmShelf.h"
#include "player/xtream/XtreamLive.h"
#include "tests/support/PanelServer.h"
#include "tests/support/TempDir.h"

namespace norla {
namespace {

using Panel = test::PanelServer;

std::vector<std::string> Names(const auto& items) {
    std::vector<std::string> names;
    for (const auto* item : items)
        names.push_back(ToUtf8(item->name));
    return names;
}

TEST(FilmShelfTest, KeptListsAndDetailsServeWithTheServerDown) {
    test::TempDir run;
    auto panel = std::make_unique<Panel>();
    const XtreamAccount account{panel->Base(), "demo", "demo123"};
    EXPECT_FALSE(ReadFilmShelf(run.Path(), account).kept);
    ASSERT_TRUE(RefreshXtreamAccount(run.Path(), account, std::time(nullptr)).login.ok);
    ASSERT_TRUE(FetchFilmInfo(run.Path(), account, "1001"));
    ASSERT_TRUE(FetchSeriesInfo(run.Path(), account, "3001"));
    EXPECT_FALSE(FetchSeriesInfo(run.Path(), account, "9999"));  // no such series: nothing kept
    EXPECT_FALSE(FetchFilmInfo(run.Path(), account, "../1001"));
    panel.reset();

    // A failed fetch leaves what was kept.
    EXPECT_FALSE(FetchFilmInfo(run.Path(), account, "1001"));
    const FilmShelf shelf = ReadFilmShelf(run.Path(), account);
    EXPECT_TRUE(shelf.kept);
    ASSERT_EQ(shelf.filmCategories.size(), 1u);
    EXPECT_EQ(ToUtf8(shelf.filmCategories[0].name), "演示电影");
    const auto films = FilmsIn(shelf, shelf.filmCategories[0].id);
    EXPECT_EQ(Names(films), (std::vector<std::string>{"演示影片一", "演示影片二"}));
    EXPECT_EQ(films[0]->year, "2024");
    EXPECT_EQ(films[1]->rating, "8.1");
    EXPECT_EQ(FilmItemAddress(Gbk("演示"), *films[1]), Gbk("xtream:演示/movie/1002.mp4"));
    EXPECT_EQ(Names(SeriesIn(shelf, shelf.seriesCategories[0].id)),
              std::vector<std::string>{"演示剧集"});

    const XtreamFilmInfo film = ReadKeptFilmInfo(run.Path(), account, "1001");
    EXPECT_TRUE(film.valid);
    EXPECT_EQ(film.durationSeconds, 30);
    const XtreamSeriesInfo series = ReadKeptSeriesInfo(run.Path(), account, "3001");
    ASSERT_EQ(series.seasons.size(), 2u);
    EXPECT_EQ(series.seasons[0].episodes.size(), 2u);
    // An episode played from elsewhere finds its series among the kept details.
    const auto found = FindKeptSeriesOf(run.Path(), account, "4003");
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(ToUtf8(found->name), "演示剧集");
    EXPECT_FALSE(FindKeptSeriesOf(run.Path(), account, "1001").has_value());
}

TEST(FilmShelfTest, ItemsOfCategoriesTheServerDoesNotNameGoUnderOthers) {
    test::TempDir run;
    const XtreamAccount account{"http://127.0.0.1:9", "u", "p"};
    const auto write = [&](std::string_view action, const std::string& body) {
        test::WriteFile(XtreamListCopy(run.Path(), account, action), body);
    };
    std::filesystem::create_directories(XtreamListCopy(run.Path(), account, "x").parent_path());
    write("get_vod_categories",
          R"([{"category_id":"2","category_name":"B"},{"category_id":"1","category_name":"A"},)"
          R"({"category_id":"3","category_name":"Empty"}])");
    write("get_vod_streams", R"([{"stream_id":1,"name":"one","category_id":"1"},)"
                             R"({"stream_id":2,"name":"two","category_id":"2"},)"
                             R"({"stream_id":3,"name":"lost","category_id":"9"},)"
                             R"({"stream_id":4,"name":"none"}])");
    const FilmShelf shelf = ReadFilmShelf(run.Path(), account);
    std::vector<std::string> categories;
    for (const XtreamCategory& category : shelf.filmCategories)
        categories.push_back(ToUtf8(category.name));
    EXPECT_EQ(categories, (std::vector<std::string>{"B", "A", "其他"}));
    EXPECT_EQ(Names(FilmsIn(shelf, "1")), std::vector<std::string>{"one"});
    EXPECT_EQ(Names(FilmsIn(shelf, "")), (std::vector<std::string>{"lost", "none"}));
    EXPECT_TRUE(shelf.seriesCategories.empty());
}

struct NextCase {
    const char* episode;
    const char* next;  // nullptr: none offered
    const char* title;
};

class NextEpisodeTest : public testing::TestWithParam<NextCase> {};

TEST_P(NextEpisodeTest, FollowsThePlayOrderAcrossSeasons) {
    // Seasons and episodes out of order, numbers as strings, and an episode no address can name.
    const XtreamSeriesInfo series = ReadSeriesInfo(R"({"info":{"name":"S"},"episodes":{
        "2":[{"id":"21","episode_num":"1","title":"Fresh","container_extension":"mkv"}],
        "1":[{"id":"13","episode_num":3,"title":"c/d"},{"id":"bad id","episode_num":2},
             {"id":"11","episode_num":"1","title":"a"}]}})");
    const NextCase& c = GetParam();
    const auto next = NextEpisodeOf("L", series, c.episode);
    if (c.next == nullptr) {
        EXPECT_FALSE(next.has_value());
        return;
    }
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(next->address, c.next);
    EXPECT_EQ(ToUtf8(next->title), c.title);
}

INSTANTIATE_TEST_SUITE_P(
    Episodes, NextEpisodeTest,
    testing::Values(NextCase{"11", "xtream:L/series/13.mp4", "S 第1季 第3集 c/d"},
                    NextCase{"13", "xtream:L/series/21.mkv", "S 第2季 第1集 Fresh"},
                    NextCase{"21", nullptr, nullptr}, NextCase{"99", nullptr, nullptr}));

TEST(FilmShelfTest, CoversComeOnlyOverHttp) {
    const XtreamAccount account{"http://panel.test:8080", "u", "p"};
    const std::pair<const char*, const char*> cases[] = {
        {"http://img.test/a.jpg", "http://img.test/a.jpg"},
        {" HTTPS://img.test/a.jpg ", "HTTPS://img.test/a.jpg"},
        {"/images/a.jpg", "http://panel.test:8080/images/a.jpg"},
        {"//evil.test/a.jpg", ""},
        {"file:///etc/passwd", ""},
        {"ftp://img.test/a.jpg", ""},
        {"http://img.test/a b.jpg", ""},
        {"http://img.test/a\nb.jpg", ""},
        {"a.jpg", ""},
        {"", ""},
    };
    for (const auto& [cover, address] : cases)
        EXPECT_EQ(CoverAddress(account, cover), address) << cover;
    EXPECT_EQ(CoverAddress(account, "http://img.test/" + std::string(kLargestCoverAddress, 'a')),
              "");
}

}  // namespace
}  // namespace norla
