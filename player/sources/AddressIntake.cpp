/*
 * Turns an address text into a play request. Music searches go to the music service on a worker,
 * web pages and "vod:" addresses go through the parse module, and anything else is parsed directly
 * as a source list. Every path ends in LoadSourceList, which filters the sources by origin, fills
 * the menu and plays source 1. SourceRefusal and OriginOf later read the stored list and its
 * origin. PlayAddress and PlayParsedAddress call BeginRequest before any work, so older requests'
 * results are dropped.
 */
#include "player/sources/AddressIntake.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "player/core/Text.h"
#include "player/sources/ResolveAddress.h"

namespace norla {

bool IsWebPageAddress(std::string_view address, std::string_view videoSites) {
    const std::string lower = ToLowerAscii(address);
    if (ContainsText(lower, ".html") || ContainsText(lower, ".shtml"))
        return true;
    for (const std::string& domain : SplitText(videoSites, "|")) {
        const std::string site = ToLowerAscii(Trim(domain));
        if (!site.empty() && ContainsText(lower, "." + site + "/video/"))
            return true;
    }
    return false;
}

bool NeedsParseModule(std::string_view address, std::string_view videoSites) {
    return ContainsText(address, "://") &&
           (StartsWith(address, "vod:") || IsWebPageAddress(address, videoSites));
}

bool PlaysWithoutStartupTasks(std::string_view addressText, std::string_view videoSites) {
    // Music searches, "vod:", web pages and control characters all depend on the worker, the
    // module or a refusal. After that, every parsed source must be playable media needing no
    // resolving, and an empty list gives false.
    if (HasControlCharacter(addressText) || StartsWith(addressText, "mp3://") ||
        StartsWith(addressText, "vod:") ||
        (ContainsText(addressText, "://") && IsWebPageAddress(addressText, videoSites)))
        return false;
    const std::vector<SourceEntry> sources = ParseSourceList(addressText);
    return !sources.empty() &&
           std::all_of(sources.begin(), sources.end(), [](const SourceEntry& source) {
               return ClassifyMediaAddress(source.address) != MediaAddressKind::Refused &&
                      !NeedsResolving(source.address, false);
           });
}

AddressIntake::AddressIntake(SourceActions& actions, PlayRecord& record, FetchFn fetch)
    : actions_(actions), record_(record), fetch_(std::move(fetch)) {}

void AddressIntake::PlayAddress(std::string_view text, std::string_view title,
                                AddressOrigin origin) {
    if (HasControlCharacter(text))
        return;
    // Callers may pass views of the record or of the last address, which playing rewrites.
    const std::string address(text);
    // The observer runs before BeginRequest and before the record's title is set.
    if (!title.empty() && channelObserver_)
        channelObserver_(title, address, origin);
    actions_.BeginRequest();
    // Without a title, the address itself becomes the title.
    record_.title = title.empty() ? address : std::string(title);
    if (StartsWith(address, "mp3://")) {
        SearchMusic(address);
        return;
    }
    if (NeedsParseModule(address, settings_.videoSites)) {
        ParsePage(address);
        return;
    }
    LoadSourceList(address, origin);
}

void AddressIntake::PlayParsedAddress(std::string_view pageAddress) {
    if (HasControlCharacter(pageAddress))
        return;
    actions_.BeginRequest();
    ParsePage(pageAddress);
}

void AddressIntake::ParsePage(std::string_view pageAddress) {
    // "vod:" is dropped here, so the module or the fallback sees the page address itself.
    if (StartsWith(pageAddress, "vod:"))
        pageAddress.remove_prefix(4);
    // Without a module the page's own sources are the list, as the module's fallback gives
    // them; those that need the module fail one by one (SourceRefusal).
    const std::string result =
        settings_.moduleConfigured ? actions_.ParseSite(Trim(pageAddress)) : Trim(pageAddress);
    if (!result.empty())
        LoadSourceList(result, AddressOrigin::Service);
}

void AddressIntake::SearchMusic(std::string_view address) {
    // The result lives in shared storage, so the worker can finish safely even after this call has
    // returned with the result dropped.
    auto found = std::make_shared<std::optional<MusicFound>>();
    const bool current =
        actions_.RunRequestWork([found, address = std::string(address), music = settings_.music,
                                 fetch = fetch_] { *found = FindMusic(address, music, fetch); });
    // A stale request or a search with no hit returns early, leaving the previous source list and
    // menu as they were.
    if (!current || !*found)
        return;
    record_.title = std::move((*found)->title);
    LoadSourceList((*found)->sources, AddressOrigin::Service);
}

void AddressIntake::LoadSourceList(std::string_view addressText, AddressOrigin origin) {
    ResetSourceList();
    // User-typed lists keep local files, while service-supplied lists lose them. Both refuse
    // control characters and engine protocol names.
    sources_ = ParseSourceList(addressText, [origin](std::string_view address) {
        if (HasControlCharacter(address) || NamesEngineProtocol(address))
            return false;
        return origin == AddressOrigin::User || !IsLocalMediaAddress(address);
    });
    sourcesOrigin_ = origin;
    actions_.FillSourceMenu(sources_);
    // Source numbers start at 1, and an empty list plays nothing.
    if (!sources_.empty())
        actions_.SwitchSource(1);
}

std::string AddressIntake::SourceRefusal(std::string_view address) const {
    // A refusal is given only when this run has no module and the address needs one.
    if (settings_.moduleConfigured || !NeedsParseModule(address, settings_.videoSites))
        return {};
    return Gbk("此地址需要解析模块，尚未配置服务");
}

AddressOrigin AddressIntake::OriginOf(std::string_view address) const {
    const bool listed =
        std::any_of(sources_.begin(), sources_.end(),
                    [address](const SourceEntry& s) { return s.address == address; });
    // An address not in the current list is treated as typed by the user.
    return listed ? sourcesOrigin_ : AddressOrigin::User;
}

void AddressIntake::ResetSourceList() {
    sourcesOrigin_ = AddressOrigin::User;
    sources_.clear();
    actions_.ClearSourceMenu();
}

}  // namespace norla
