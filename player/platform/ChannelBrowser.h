#pragma once
// The embedded browser that shows a channel page, asked through an interface so the channel logic
// runs without a window. Texts are in code page 936; the implementation converts at its boundary.
#include <functional>
#include <string>
#include <string_view>

#include "player/platform/MediaAddress.h"

namespace norla {

// Where written pages live. Links "#..." of a written page resolve against it, so a click
// arrives as "<base>#fragment".
inline constexpr std::string_view kWrittenPageBase = "norla://local/page.html";

// Receives the link activations of the pages the browser trusts, with the whole address as the
// page wrote it, and the page's origin: the player's own written page counts as the user's,
// a page of the service as the service's. It never cancels anything.
class NavigationObserver {
  public:
    virtual ~NavigationObserver() = default;
    virtual void OnBrowserBeforeNavigate(std::string_view address, AddressOrigin page) = 0;
};

class ChannelBrowser {
  public:
    virtual ~ChannelBrowser() = default;
    // Replaces the current document with `html`, as a document open, write and close would.
    virtual void WritePage(std::string_view html, std::string_view baseUrl) = 0;
    // Loads an address; a "javascript:" address runs its script in the current page instead.
    virtual void Navigate(std::string_view address) = 0;
    virtual void Refresh() = 0;
    virtual void RunScript(std::string_view script) = 0;
    // Runs a script and hands its value as text (GBK; empty when it is no text) to `done` once
    // the page answers. `done` may come after its caller is gone: it must check for that.
    virtual void ReadScript(std::string_view script, std::function<void(std::string)> done) = 0;
};

}  // namespace norla
