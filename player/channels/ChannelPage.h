#pragma once
// The channel list page of the main window: the local page built from the user's list, or the
// service's list page, shown through the channel browser.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "player/channels/CustomList.h"

namespace norla {

class ChannelBrowser;
class Dialogs;
struct PlayerSettings;

// Fixed element ids of the local page.
inline constexpr int32_t kFunctionBlockId = 8050001;
inline constexpr int32_t kCategoryIdOffset = 19188;  // category id = its line + this

// Escapes a text for element content and double-quoted attribute values. Names from a shared
// list file must not be able to add markup to a page that can ask the player to play.
std::string EscapeHtml(std::string_view text);

// The local page for a list text (GBK). Each channel takes the next value of `linkCounter`; when
// `shown` is given it receives the page's channels in page order, each with its link number.
// `notice` (markup) goes above the list.
std::string BuildChannelPageText(std::string_view listText, bool signedIn, int32_t& linkCounter,
                                 std::vector<ChannelEntry>* shown = nullptr,
                                 std::string_view notice = {});

// The line above the local page when the service's list page could not be loaded, with its link
// to try again.
std::string ServiceUnreachableNotice();

struct ChannelPageConfig {
    std::filesystem::path runDirectory;  // holds tv.txt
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
    // Reads the list anew and builds the local page; switches the list mode to local in memory.
    std::string BuildChannelPage();
    void ShowLocalChannelPage();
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
    void RefreshChannelPage();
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

    PlayerSettings& settings_;
    ChannelPageConfig config_;
    Dialogs& dialogs_;
    ChannelBrowser* browser_ = nullptr;
    int32_t linkCounter_ = 0;
    std::vector<ChannelEntry> shown_;
    bool listRead_ = false;  // shown_ holds the list (a page was built)
};

}  // namespace norla
