#pragma once
// What the films and series view shows of one Xtream Codes account. Lists and details are read
// from the copies kept in the account's folder of the run directory, so the view shows them at
// once and offline too; a worker fetches them anew (RefreshXtreamAccount for the lists,
// FetchFilmInfo and FetchSeriesInfo for one item's details) and the view reads the copies again.
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "player/xtream/XtreamAccount.h"
#include "player/xtream/XtreamReplies.h"

namespace norla {

struct FilmShelf {
    // Categories that hold items, in the server's order; items of a category the server does
    // not name come last, under "其他" (id "").
    std::vector<XtreamCategory> filmCategories;
    std::vector<XtreamCategory> seriesCategories;
    std::vector<XtreamFilm> films;
    std::vector<XtreamSeries> series;
    bool kept = false;  // a copy of the film or series list was there
};
FilmShelf ReadFilmShelf(const std::filesystem::path& runDirectory, const XtreamAccount& account);

std::vector<const XtreamFilm*> FilmsIn(const FilmShelf& shelf, std::string_view categoryId);
std::vector<const XtreamSeries*> SeriesIn(const FilmShelf& shelf, std::string_view categoryId);

// Details kept per item; empty paths for an id that is no token.
std::filesystem::path FilmInfoCopy(const std::filesystem::path& runDirectory,
                                   const XtreamAccount& account, std::string_view filmId);
std::filesystem::path SeriesInfoCopy(const std::filesystem::path& runDirectory,
                                     const XtreamAccount& account, std::string_view seriesId);
XtreamFilmInfo ReadKeptFilmInfo(const std::filesystem::path& runDirectory,
                                const XtreamAccount& account, std::string_view filmId);
XtreamSeriesInfo ReadKeptSeriesInfo(const std::filesystem::path& runDirectory,
                                    const XtreamAccount& account, std::string_view seriesId);

// Fetch an item's details and keep them when the answer is such details (a failed answer leaves
// the kept copy). Blocking: run them on a worker. True when the copy was written.
bool FetchFilmInfo(const std::filesystem::path& runDirectory, const XtreamAccount& account,
                   std::string_view filmId, std::stop_token stop = {});
bool FetchSeriesInfo(const std::filesystem::path& runDirectory, const XtreamAccount& account,
                     std::string_view seriesId, std::stop_token stop = {});

// "<line name>/movie/<id>.<ext>" item addresses (the extension "mp4" when the server names
// none); empty when the id or extension is no token.
std::string FilmItemAddress(std::string_view lineName, const XtreamFilm& film);
std::string EpisodeItemAddress(std::string_view lineName, const XtreamEpisode& episode);

// Covers come only over http(s): the address as the server gave it, or a path ("/img/1.jpg") on
// the account's own server. Empty for anything else (file:, other schemes, control characters).
inline constexpr size_t kLargestCoverAddress = 2048;
std::string CoverAddress(const XtreamAccount& account, std::string_view cover);

// "<series> 第1季 第2集 <title>" (GBK).
std::string EpisodeTitle(std::string_view seriesName, const XtreamEpisode& episode);

struct NextUp {
    std::string address;  // item address
    std::string title;    // as EpisodeTitle
};
// The episode after `episodeId` in play order (across a season's end); nullopt after the last.
std::optional<NextUp> NextEpisodeOf(std::string_view lineName, const XtreamSeriesInfo& series,
                                    std::string_view episodeId);

// The kept series details that hold an episode, for an episode played from elsewhere (the last
// channel, the command line).
std::optional<XtreamSeriesInfo> FindKeptSeriesOf(const std::filesystem::path& runDirectory,
                                                 const XtreamAccount& account,
                                                 std::string_view episodeId);

}  // namespace norla
