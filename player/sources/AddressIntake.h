#pragma once
// Address intake: classifies what the viewer asks to play (music search, web page, plain
// sources) and keeps the current channel's source list.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "player/net/HttpClient.h"
#include "player/platform/MediaAddress.h"
#include "player/sources/MusicSearch.h"
#include "player/sources/PlayRecord.h"
#include "player/sources/SourceList.h"

namespace norla {

// What address intake needs from the window.
class SourceActions {
  public:
    virtual ~SourceActions() = default;
    // The current source number becomes 0, the sources menu loses its source items and the
    // source button hides.
    virtual void ClearSourceMenu() = 0;
    // One sources-menu item per entry (text `label`, id SourceMenuId(index)); the source button
    // shows when there is more than one entry.
    virtual void FillSourceMenu(const std::vector<SourceEntry>& entries) = 0;
    // Plays source `number` of the list.
    virtual void SwitchSource(int32_t number) = 0;
    // Runs the parse module's parse_site on a worker under the worker wait. Empty when the
    // module gave nothing, the worker was abandoned or a newer request began meanwhile.
    virtual std::string ParseSite(std::string_view pageAddress) = 0;
    // A new play request begins: whatever older requests still wait for is dropped.
    virtual void BeginRequest() = 0;
    // Runs blocking work of the newest request (network requests) on a worker under the
    // worker wait. False when its result must be dropped: the worker was abandoned, or a newer
    // request began meanwhile. The work gets its own copies of what it needs.
    virtual bool RunRequestWork(std::function<void()> work) = 0;
};

struct IntakeSettings {
    std::string videoSites;  // "videosites": "a.com|b.com"
    MusicSettings music;
    // False while no update host is configured: there is no parse module in this run.
    bool moduleConfigured = true;
};

// True for addresses the parse module turns into sources: ".html", ".shtml" or a video page
// ".<domain>/video/" of one of `videoSites`, ignoring case.
bool IsWebPageAddress(std::string_view address, std::string_view videoSites);

// True for network addresses that only the parse module plays: web pages and "vod:" addresses.
bool NeedsParseModule(std::string_view address, std::string_view videoSites);

// True when every source of an address text is network media or a local file with nothing to
// resolve: no web page, music search, P2P or service address, so nothing the start-up tasks set
// up (the parse module, the P2P engines) is needed to play it.
bool PlaysWithoutStartupTasks(std::string_view addressText, std::string_view videoSites);

class AddressIntake {
  public:
    // `fetch` makes the music service's requests.
    AddressIntake(SourceActions& actions, PlayRecord& record, FetchFn fetch = &FetchUrl);

    void SetSettings(IntakeSettings settings) { settings_ = std::move(settings); }

    // Told of each channel (an address text with its title) asked to play, before it plays.
    using ChannelObserver =
        std::function<void(std::string_view title, std::string_view address, AddressOrigin origin)>;
    void SetChannelObserver(ChannelObserver observer) { channelObserver_ = std::move(observer); }

    // Plays an address text with its title (may be empty). A new request. Text holding a control
    // character is refused whole; sources naming an engine protocol, and local files a service
    // named, are left out of the list.
    void PlayAddress(std::string_view address, std::string_view title,
                     AddressOrigin origin = AddressOrigin::User);
    // Plays a web page, with or without the "vod:" prefix, through the parse module. A new
    // request.
    void PlayParsedAddress(std::string_view pageAddress);
    // Searches an "mp3://" address on a worker and loads what was found.
    void SearchMusic(std::string_view address);
    // Replaces the source list with the sources of `addressText` and plays source 1.
    void LoadSourceList(std::string_view addressText, AddressOrigin origin = AddressOrigin::User);
    void ResetSourceList();

    const std::vector<SourceEntry>& Sources() const { return sources_; }
    // Why a source of the list cannot play in this run (a status text), or empty when it can.
    std::string SourceRefusal(std::string_view address) const;
    // Who named `address`: the origin of the source list when it is one of its sources, else
    // the user.
    AddressOrigin OriginOf(std::string_view address) const;
    bool PlaysWithoutStartupTasks(std::string_view addressText) const {
        return norla::PlaysWithoutStartupTasks(addressText, settings_.videoSites);
    }

  private:
    void ParsePage(std::string_view pageAddress);

    SourceActions& actions_;
    PlayRecord& record_;
    FetchFn fetch_;
    IntakeSettings settings_;
    ChannelObserver channelObserver_;
    std::vector<SourceEntry> sources_;
    AddressOrigin sourcesOrigin_ = AddressOrigin::User;
};

}  // namespace norla
