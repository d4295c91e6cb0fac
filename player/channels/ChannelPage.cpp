#include "player/channels/ChannelPage.h"

#include <string>

#include "player/channels/ChannelPageTemplate.h"
#include "player/channels/CustomList.h"
#include "player/core/PlayerSettings.h"
#include "player/core/Text.h"
#include "player/platform/ChannelBrowser.h"

namespace norla {
namespace {

constexpr std::string_view kBlockHead =
    "<div class=\"box\">\r\n<div class=\"boxtop\" id=\"mt@id\" onclick=\"setmenu('@id');\">"
    "@name</div>\r\n<div class=\"boxmain\" id=\"m@id\" style=\"display:none\">\r\n";
constexpr std::string_view kChannelLink =
    "<a id=\"channel_@id\" href=\"#open('@name').Play('@url').Num('@id')\" "
    "onclick=\"clickplay(@id)\">@name</a>\r\n";

std::string PageTemplate() {
    return ReplaceAll(Gbk(kChannelPageTemplate), "\n", "\r\n");
}

std::string MyInfoLink(bool signedIn) {
    if (signedIn)
        return Gbk("<a id=\"channel_8050006\" href=\"#user://userinfo\">个人中心</a>");
    return Gbk("<a id=\"channel_8050005\" href=\"#user://login\">我要登录</a>");
}

std::string ListText(std::vector<ChannelCategory> categories, int32_t& linkCounter) {
    std::string out;
    bool first = true;
    for (ChannelCategory& category : categories) {
        if (!first)
            out += "</div></div>\r\n";
        first = false;
        // Names go in before ids, so "@id" inside a name becomes the number too.
        std::string head = ReplaceAll(kBlockHead, "@name", EscapeHtml(category.name));
        out += ReplaceAll(head, "@id", std::to_string(category.line + kCategoryIdOffset));
        for (ChannelEntry& entry : category.entries) {
            entry.id = ++linkCounter;
            std::string link = ReplaceAll(kChannelLink, "@name", EscapeHtml(entry.name));
            link = ReplaceAll(link, "@id", std::to_string(entry.id));
            // "#" would end the fragment early; the router turns "|$|" back into "#".
            out += ReplaceAll(link, "@url", EscapeHtml(ReplaceAll(entry.address, "#", "|$|")));
        }
    }
    return out;
}

}  // namespace

std::string EscapeHtml(std::string_view text) {
    std::string out = ReplaceAll(text, "&", "&amp;");
    out = ReplaceAll(out, "<", "&lt;");
    out = ReplaceAll(out, ">", "&gt;");
    out = ReplaceAll(out, "\"", "&quot;");
    return ReplaceAll(out, "'", "&#39;");
}

std::string BuildChannelPageText(std::string_view listText, bool signedIn, int32_t& linkCounter) {
    std::string page = ReplaceAll(PageTemplate(), "{#myinfo_link}", MyInfoLink(signedIn));
    std::string list;
    if (!listText.empty())
        list = ListText(ParseCustomList(listText), linkCounter);
    return ReplaceAll(page, "{#tvlist}", list);
}

ChannelPages::ChannelPages(PlayerSettings& settings, ChannelPageConfig config, Dialogs& dialogs)
    : settings_(settings), config_(std::move(config)), dialogs_(dialogs) {}

std::string ChannelPages::StartPageAddress() const {
    return settings_.mytv == 1 ? std::string("about:blank") : ServerPageAddress();
}

std::string ChannelPages::ServerPageAddress() const {
    std::string base = config_.mobileUrl;
    while (EndsWith(base, "/"))
        base.pop_back();
    return base + "/list.html";
}

std::string ChannelPages::BuildChannelPage() {
    settings_.mytv = 1;
    const std::string listText = LoadCustomList(config_.runDirectory, dialogs_);
    return BuildChannelPageText(listText, !settings_.sessionId.empty(), linkCounter_);
}

void ChannelPages::ShowLocalChannelPage() {
    const std::string page = BuildChannelPage();
    if (browser_ != nullptr)
        browser_->WritePage(page, kWrittenPageBase);
}

void ChannelPages::ShowServerChannelPage() {
    settings_.mytv = 0;
    if (browser_ != nullptr)
        browser_->Navigate(ServerPageAddress());
}

void ChannelPages::RefreshChannelPage() {
    if (browser_ != nullptr)
        browser_->Refresh();
}

void ChannelPages::MarkPlayFailed() {
    if (browser_ != nullptr)
        browser_->Navigate("javascript:playError('#FF0000')");
}

}  // namespace norla
