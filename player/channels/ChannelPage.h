#pragma once
// The channel list page of the main window: the local page built from the user's list, or the
// service's list page, shown through the channel browser.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "player/channels/CustomList.h"
#include "player/channels/PlaylistLines.h"

namespace norla {

class ChannelBrowser;
class Dialogs;
struct PlayerSettings;

// Fixed element ids of the local page.
inline constexpr int32_t kFunctionBlockId = 8050001;
inline constexpr int32_t kFavoritesBlockId = 8050002;
// A star link's fragment: this, then the channel's link number.
inline constexpr std::string_view kFavoriteLink = "user://favorite/";
inline constexpr int32_t kCategoryIdOffset = 19188;  // category id = its line + this

// Escapes a text for element content and double-quoted attribute values. Names from a shared
// list file must not be able to add markup to a page that can ask the player to play.
std::string EscapeHtml(std::string_view text);

// The local page for a list text (GBK). Each channel takes the next value of `linkCounter`; when
// `shown` is given it receives the page's channels in page order, each with its link number.
// The favorites, when there are any, come first as a category of their own; every channel has
// a star, filled for a favorite.
std::string BuildChannelPageText(std::string_view listText, bool signedIn, int32_t& linkCounter,
                                 std::vector<ChannelEntry>* shown = nullptr,
                                 const std::vector<ChannelEntry>& favorites = {});
// The same for a list already parsed (and its playlists expanded); `notice` (markup) goes above
// the list.
std::string BuildChannelPageText(std::vector<ChannelCategory> categories, bool signedIn,
                                 int32_t& linkCounter, std::vector<ChannelEntry>* shown = nullptr,
                                 const std::vector<ChannelEntry>& favorites = {},
                                 std::string_view notice = {});

// The same into `page`, whose buffer is reused (a large page is built again on every show); the
// entries of `categories` move into `shown`.
void WriteChannelPage(std::string& page, std::vector<ChannelCategory>& categories, bool signedIn,
                      int32_t& linkCounter, std::vector<ChannelEntry>* shown,
                      const std::vector<ChannelEntry>& favorites, std::string_view notice = {});

// The line above the local page when the service's list page could not be loaded, with its link
// to try again.
std::string ServiceUnreachableNotice();

struct ChannelPageConfig {
    std::filesystem::path runDirectory;  // holds tv.txt and favorites.txt
    std::string mobileUrl;               // "mobileurl": base address of the service's pages
    // False while "mobileurl" is its placeholder: there is no service list to show.
    bool serviceSet = true;
};

// One per program run (the application object owns it): the channel link counter lives here so
// that a rebuilt page continues the numbering.
class ChannelPages {
  public:
    ChannelPages(PlayerSettings& settings, ChannelPageConfig config, Dialogs& dialogs);

    // The channel browser, or nullptr while there is none.
    void SetBrowser(ChannelBrowser* browser) { browser_ = browser; }

    std::string StartPageAddress() const;
    std::string ServerPageAddress() const;
    // Reads the list and its playlists anew and builds the local page; switches the list mode to
    // local in memory. The page stays valid until the next build.
    const std::string& BuildChannelPage();
    // Shows the local page; unless told not to, its remote playlists are then fetched anew.
    void ShowLocalChannelPage(bool fetchPlaylists = true);
    void ShowServerChannelPage();
    // The page the player starts on: the service's list page in its list mode, else the local
    // page; also the local page while the service is not set (the stored mode stays as it is).
    void ShowStartPage();
    // The browser could not load `address`. When that is the service's list page, shown in the
    // service's list mode, the local page shows instead with a line saying so and a link to try
    // again; the stored mode stays, so the next start tries the service again.
    void PageLoadFailed(std::string_view address);
    // Marks channel `id` of the local page as the playing one (as a click on it does), when the
    // local page shows.
    void MarkPlaying(int32_t id);
    // Reloads the page shown; the local page's remote playlists are fetched anew.
    void RefreshChannelPage();
    // Fetches remote playlists anew (on a worker) and shows the local page again when a copy
    // changed; the window sets it.
    using PlaylistFetch = std::function<void(const std::vector<std::string>& addresses)>;
    void SetPlaylistFetch(PlaylistFetch fetch) { fetchPlaylists_ = std::move(fetch); }
    // The remote playlists of the last local page built.
    const std::vector<std::string>& RemotePlaylists() const { return remotePlaylists_; }
    // The guide addresses of the last local page built: guide lines, then playlists' guides.
    const std::vector<std::string>& GuideAddresses() const { return guides_; }
    // Markup the local page gets at its end (before "</body>"), made for the page's channels;
    // the programme guide's lines come this way.
    using PageAddition = std::function<std::string(const std::vector<ChannelEntry>& shown)>;
    void SetPageAddition(PageAddition addition) { addition_ = std::move(addition); }
    // Markup inside channel links' start tags, by link number, made for the page's channels: the
    // guide's lines are in the page as it is read, with no script to change ten thousand links.
    using LinkAttributes = std::function<std::unordered_map<int32_t, std::string>(
        const std::vector<ChannelEntry>& shown)>;
    void SetLinkAttributes(LinkAttributes attributes) { attributes_ = std::move(attributes); }
    // Told the line name of each playlist a page build refused for its size.
    void SetListRefused(std::function<void(std::string_view name)> refused) {
        listRefused_ = std::move(refused);
    }
    // Turns lines of sources other than playlists into categories and guide addresses at each
    // local page build (before the playlists); true when there were such sources, which
    // `refreshSources` then fetches anew (forced: the user asked, by a refresh).
    using ListExpansion = std::function<bool(std::vector<ChannelCategory>& categories,
                                             std::vector<std::string>& guides)>;
    void SetListExpansion(ListExpansion expansion,
                          std::function<void(bool forced)> refreshSources) {
        expansion_ = std::move(expansion);
        refreshSources_ = std::move(refreshSources);
    }
    // Called by RefreshChannelPage while the local page shows: the guides are fetched anew.
    void SetRefreshHandler(std::function<void()> handler) { onRefresh_ = std::move(handler); }
    // Runs a script in the local page, when it shows.
    void RunLocalPageScript(std::string_view script);
    // Hands the text of the local page's search field (GBK) to `done`: at once an empty one
    // when the local page does not show, else once the page answers.
    void ReadSearchText(std::function<void(std::string)> done);
    // Adds the channel of that link number on the last local page to the favorites, or takes it
    // out, and shows the page again; a number of no shown channel does nothing.
    void ToggleFavorite(int32_t linkId);
    // Colours the last clicked channel of the page red: no source of it could play.
    void MarkPlayFailed();

    int32_t LinkCounter() const { return linkCounter_; }
    // The channels of the last local page built, in page order (empty before the first).
    const std::vector<ChannelEntry>& ShownChannels() const { return shown_; }
    // The same, reading the list once when no local page was built yet.
    const std::vector<ChannelEntry>& ListedChannels();

  private:
    // The local page without telling about a list file it had to create: a page the player
    // shows on its own, not one the user asked for.
    void ShowQuietLocalPage(std::string_view notice);
    // Reads the list, its playlists and the favorites into a local page, telling through
    // `dialogs` about a list file it had to create.
    const std::string& BuildLocalPage(Dialogs& dialogs, std::string_view notice);
    void WriteLocalPage(const std::string& page, bool fetchPlaylists);

    PlayerSettings& settings_;
    ChannelPageConfig config_;
    Dialogs& dialogs_;
    ChannelBrowser* browser_ = nullptr;
    int32_t linkCounter_ = 0;
    std::vector<ChannelEntry> shown_;
    // Kept between builds: fresh multi-megabyte buffers cost a page fault per 4 KB each time.
    std::string listText_;
    PlaylistBuffers playlists_;
    std::string page_;
    bool listRead_ = false;  // shown_ holds the list (a page was built)
    std::vector<std::string> remotePlaylists_;
    std::vector<std::string> guides_;
    PlaylistFetch fetchPlaylists_;
    PageAddition addition_;
    LinkAttributes attributes_;
    std::function<void()> onRefresh_;
    std::function<void(std::string_view name)> listRefused_;
    ListExpansion expansion_;
    std::function<void(bool)> refreshSources_;
    bool expandedSources_ = false;  // the last build had sources for refreshSources_
};

}  // namespace norla
