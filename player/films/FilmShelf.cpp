/*
 * Reads the kept copies of an Xtream account's film and series lists and their categories into a
 * shelf, and keeps one JSON info answer per film or series under the account's folder.
 * ReadFilmShelf parses the list copies and keeps only the categories that hold items. FilmsIn and
 * SeriesIn then pick items by category id, where an empty id stands for every item outside a named
 * category. FetchFilmInfo and FetchSeriesInfo write the info copies that ReadKeptFilmInfo,
 * ReadKeptSeriesInfo and FindKeptSeriesOf read back. Play addresses, cover addresses, episode
 * titles and the next episode are built from parsed items.
 */
#include "player/films/FilmShelf.h"

#include <algorithm>
#include <system_error>

#include "player/channels/CustomList.h"
#include "player/channels/Playlist.h"
#include "player/core/AtomicFile.h"
#include "player/core/Text.h"
#include "player/xtream/XtreamClient.h"
#include "player/xtream/XtreamLines.h"
#include "player/xtream/XtreamLive.h"

namespace norla {
namespace {

// Subfolders of the account's XtreamFolder that hold one info copy per film or series id.
constexpr std::string_view kFilmInfoFolder = "vod_info";
constexpr std::string_view kSeriesInfoFolder = "series_info";
constexpr std::string_view kDefaultExtension = "mp4";
// Action names passed to XtreamClient::Info.
constexpr std::string_view kFilmInfo = "get_vod_info";
constexpr std::string_view kSeriesInfo = "get_series_info";
// An info answer is an API answer; its copy is never larger.
constexpr size_t kLargestInfo = size_t{8} << 20;
// Series details looked through for an episode's series.
constexpr size_t kMostSeriesScanned = 500;

// An empty path yields an empty text, as does a missing copy. Reading is bounded by
// kLargestPlaylist.
std::string ReadCopy(const std::filesystem::path& file) {
    return file.empty() ? std::string() : ReadAllBytes(file, kLargestPlaylist);
}

// Categories in the server's order that hold one of `items`, then "其他" for the rest.
template <typename Item>
std::vector<XtreamCategory> UsedCategories(const std::vector<XtreamCategory>& named,
                                           const std::vector<Item>& items) {
    std::vector<XtreamCategory> used;
    const auto holds = [&](std::string_view id) {
        return std::any_of(items.begin(), items.end(),
                           [&](const Item& item) { return item.categoryId == id; });
    };
    // Keeps the server's order, keeps only the first category for a repeated id, and drops empty
    // ids and categories that hold no item. Example: named A, B, A, C with items in A and in an
    // unlisted X gives A, then 其他.
    for (const XtreamCategory& category : named) {
        const bool seen = std::any_of(used.begin(), used.end(), [&](const XtreamCategory& other) {
            return other.id == category.id;
        });
        if (!seen && !category.id.empty() && holds(category.id))
            used.push_back(category);
    }
    // An item is unnamed when its category id matches no kept category: it is empty, unlisted, or
    // listed only under an empty id.
    const bool unnamed = std::any_of(items.begin(), items.end(), [&](const Item& item) {
        return std::none_of(used.begin(), used.end(), [&](const XtreamCategory& category) {
            return category.id == item.categoryId;
        });
    });
    // The catch-all entry has an empty id, which ItemsIn reads as "every item outside a named
    // category".
    if (unnamed)
        used.push_back({std::string(), Gbk("其他")});
    return used;
}

// Returns pointers into `items`, so the vector, here the shelf's, must outlive the result.
template <typename Item>
std::vector<const Item*> ItemsIn(const std::vector<Item>& items,
                                 const std::vector<XtreamCategory>& categories,
                                 std::string_view categoryId) {
    // `categories` is the used list, so the empty-id catch-all never counts as named here.
    const auto named = [&](std::string_view id) {
        return !id.empty() &&
               std::any_of(categories.begin(), categories.end(),
                           [&](const XtreamCategory& category) { return category.id == id; });
    };
    std::vector<const Item*> in;
    for (const Item& item : items) {
        // An empty categoryId selects exactly the items that UsedCategories counted as unnamed;
        // any other id needs an exact match.
        const bool match =
            categoryId.empty() ? !named(item.categoryId) : item.categoryId == categoryId;
        if (match)
            in.push_back(&item);
    }
    return in;
}

// An id that is not an Xtream token gives an empty path. Every caller here treats that as "no
// copy": reads return an empty info and fetches return false.
std::filesystem::path InfoCopy(const std::filesystem::path& runDirectory,
                               const XtreamAccount& account, std::string_view folder,
                               std::string_view id) {
    if (!IsXtreamToken(id))
        return {};
    return XtreamFolder(runDirectory, account) / folder / (std::string(id) + ".json");
}

bool FetchInfo(const std::filesystem::path& copy, const XtreamAccount& account,
               const std::filesystem::path& runDirectory, std::string_view action,
               std::string_view parameter, std::string_view id, std::stop_token stop,
               bool (*isInfo)(std::string_view body)) {
    if (copy.empty())
        return false;
    // The client sends the browser agent kept for this account.
    XtreamClient client(account, ReadXtreamKept(XtreamFolder(runDirectory, account)).browserAgent);
    // The extra query is one parameter, for example "&vod_id=123" for a film.
    const XtreamAnswer answer =
        client.Info(action, "&" + std::string(parameter) + "=" + std::string(id), stop);
    // A failed answer, a stop request or a body the check rejects returns false and leaves the old
    // copy untouched.
    if (!answer.ok || stop.stop_requested() || !isInfo(answer.body))
        return false;
    // An unchanged answer is not rewritten but still counts as success.
    const FileContent old = ReadFileContent(copy);
    if (old.whole && old.bytes == answer.body)
        return true;
    // Creates the info folder as private if needed, then replaces the copy atomically with
    // owner-only mode 0600.
    return EnsurePrivateFolder(copy.parent_path()) && WriteFileAtomically(copy, answer.body, 0600);
}

std::string ExtensionOr(std::string_view extension) {
    return extension.empty() ? std::string(kDefaultExtension) : std::string(extension);
}

}  // namespace

FilmShelf ReadFilmShelf(const std::filesystem::path& runDirectory, const XtreamAccount& account) {
    FilmShelf shelf;
    const std::string films = ReadCopy(XtreamListCopy(runDirectory, account, kFilms));
    const std::string series = ReadCopy(XtreamListCopy(runDirectory, account, kSeries));
    // True when either list copy has bytes, even if they parse to no items.
    shelf.kept = !films.empty() || !series.empty();
    shelf.films = ReadFilms(films, kMostXtreamEntries).items;
    shelf.series = ReadSeriesList(series, kMostXtreamEntries).items;
    // Categories are built against the parsed items, so the shelf only offers categories that have
    // something to show.
    shelf.filmCategories = UsedCategories(
        ReadCategories(ReadCopy(XtreamListCopy(runDirectory, account, kFilmCategories)),
                       kMostXtreamEntries)
            .items,
        shelf.films);
    shelf.seriesCategories = UsedCategories(
        ReadCategories(ReadCopy(XtreamListCopy(runDirectory, account, kSeriesCategories)),
                       kMostXtreamEntries)
            .items,
        shelf.series);
    return shelf;
}

std::vector<const XtreamFilm*> FilmsIn(const FilmShelf& shelf, std::string_view categoryId) {
    return ItemsIn(shelf.films, shelf.filmCategories, categoryId);
}

std::vector<const XtreamSeries*> SeriesIn(const FilmShelf& shelf, std::string_view categoryId) {
    return ItemsIn(shelf.series, shelf.seriesCategories, categoryId);
}

std::filesystem::path FilmInfoCopy(const std::filesystem::path& runDirectory,
                                   const XtreamAccount& account, std::string_view filmId) {
    return InfoCopy(runDirectory, account, kFilmInfoFolder, filmId);
}

std::filesystem::path SeriesInfoCopy(const std::filesystem::path& runDirectory,
                                     const XtreamAccount& account, std::string_view seriesId) {
    return InfoCopy(runDirectory, account, kSeriesInfoFolder, seriesId);
}

XtreamFilmInfo ReadKeptFilmInfo(const std::filesystem::path& runDirectory,
                                const XtreamAccount& account, std::string_view filmId) {
    const std::filesystem::path copy = FilmInfoCopy(runDirectory, account, filmId);
    // Info copies are read up to kLargestInfo, the size bound for an API answer.
    return copy.empty() ? XtreamFilmInfo() : ReadFilmInfo(ReadAllBytes(copy, kLargestInfo));
}

XtreamSeriesInfo ReadKeptSeriesInfo(const std::filesystem::path& runDirectory,
                                    const XtreamAccount& account, std::string_view seriesId) {
    const std::filesystem::path copy = SeriesInfoCopy(runDirectory, account, seriesId);
    return copy.empty() ? XtreamSeriesInfo() : ReadSeriesInfo(ReadAllBytes(copy, kLargestInfo));
}

bool FetchFilmInfo(const std::filesystem::path& runDirectory, const XtreamAccount& account,
                   std::string_view filmId, std::stop_token stop) {
    return FetchInfo(FilmInfoCopy(runDirectory, account, filmId), account, runDirectory, kFilmInfo,
                     "vod_id", filmId, stop,
                     [](std::string_view body) { return ReadFilmInfo(body).valid; });
}

bool FetchSeriesInfo(const std::filesystem::path& runDirectory, const XtreamAccount& account,
                     std::string_view seriesId, std::stop_token stop) {
    return FetchInfo(SeriesInfoCopy(runDirectory, account, seriesId), account, runDirectory,
                     kSeriesInfo, "series_id", seriesId, stop,
                     [](std::string_view body) { return ReadSeriesInfo(body).valid; });
}

std::string FilmItemAddress(std::string_view lineName, const XtreamFilm& film) {
    const XtreamItem item{std::string(lineName), XtreamKind::Film, film.id,
                          ExtensionOr(film.extension)};
    // An empty extension becomes mp4 first. The id and the extension must both be tokens, or the
    // address is empty.
    if (!IsXtreamToken(item.id) || !IsXtreamToken(item.extension))
        return {};
    return XtreamItemAddress(item);
}

std::string EpisodeItemAddress(std::string_view lineName, const XtreamEpisode& episode) {
    const XtreamItem item{std::string(lineName), XtreamKind::Episode, episode.id,
                          ExtensionOr(episode.extension)};
    if (!IsXtreamToken(item.id) || !IsXtreamToken(item.extension))
        return {};
    return XtreamItemAddress(item);
}

// Only http(s) addresses and server-relative paths pass. Anything else, including any cover that
// holds a space or control byte after trimming, gives an empty address.
std::string CoverAddress(const XtreamAccount& account, std::string_view cover) {
    cover = TrimmedView(cover);
    if (cover.empty() || cover.size() > kLargestCoverAddress)
        return {};
    for (const char c : cover) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F)
            return {};
    }
    const std::string lower = ToLowerAscii(cover.substr(0, 8));
    if (StartsWith(lower, "http://") || StartsWith(lower, "https://"))
        return std::string(cover);
    // "/img/a.jpg" is joined to the account's server; "//host/..." is rejected.
    if (StartsWith(cover, "/") && !StartsWith(cover, "//"))
        return account.server + std::string(cover);
    return {};
}

std::string EpisodeTitle(std::string_view seriesName, const XtreamEpisode& episode) {
    std::string title(seriesName);
    if (!title.empty())
        title += " ";
    // Example: series "Show", season 2, episode 5, title "Pilot" gives "Show 第2季 第5集 Pilot", with
    // the Chinese parts in code page 936. Without a series name the title starts at 第.
    title += Gbk("第") + std::to_string(episode.season) + Gbk("季 第") +
             std::to_string(episode.number) + Gbk("集");
    if (!episode.title.empty())
        title += " " + episode.title;
    return title;
}

std::optional<NextUp> NextEpisodeOf(std::string_view lineName, const XtreamSeriesInfo& series,
                                    std::string_view episodeId) {
    // An episode whose address cannot be made is passed over.
    std::string current(episodeId);
    // Each episode whose address cannot be made becomes the new starting point, so the search
    // moves on past it.
    while (const XtreamEpisode* next = NextEpisode(series, current)) {
        std::string address = EpisodeItemAddress(lineName, *next);
        if (!address.empty())
            return NextUp{std::move(address), EpisodeTitle(series.name, *next)};
        current = next->id;
    }
    return std::nullopt;
}

std::optional<XtreamSeriesInfo> FindKeptSeriesOf(const std::filesystem::path& runDirectory,
                                                 const XtreamAccount& account,
                                                 std::string_view episodeId) {
    std::error_code error;
    const std::filesystem::path folder = XtreamFolder(runDirectory, account) / kSeriesInfoFolder;
    // A missing or unreadable folder sets `error`; the loop never runs and the result is nullopt.
    std::filesystem::directory_iterator files(folder, error);
    size_t scanned = 0;
    for (; !error && files != std::filesystem::directory_iterator(); files.increment(error)) {
        // Every directory entry counts toward the limit. Directory order is unspecified, so which
        // 500 copies are searched is not fixed.
        if (++scanned > kMostSeriesScanned)
            break;
        // Each copy is parsed in full, and the first series that holds an episode with this id is
        // returned.
        XtreamSeriesInfo series = ReadSeriesInfo(ReadAllBytes(files->path(), kLargestInfo));
        for (const XtreamSeason& season : series.seasons) {
            for (const XtreamEpisode& episode : season.episodes) {
                if (episode.id == episodeId)
                    return series;
            }
        }
    }
    return std::nullopt;
}

}  // namespace norla
