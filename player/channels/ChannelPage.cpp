#include "player/channels/ChannelPage.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string>
#include <system_error>
#include <unordered_set>

#include "player/channels/ChannelPageTemplate.h"
#include "player/channels/CustomList.h"
#include "player/channels/Favorites.h"
#include "player/channels/PlaylistLines.h"
#include "player/core/PlayerSettings.h"
#include "player/core/Text.h"
#include "player/platform/ChannelBrowser.h"
#include "player/platform/Dialogs.h"

namespace norla {
namespace {

// A category's head and the start of its list, folded unless `open`; `name` is escaped already.
void AppendBlockHead(std::string& out, std::string_view name, const std::string& id,
                     bool open = false) {
    out += open ? "<div class=\"box\">\r\n<div class=\"boxtopj\" id=\"mt"
                : "<div class=\"box\">\r\n<div class=\"boxtop\" id=\"mt";
    out += id;
    out += "\" onclick=\"setmenu('";
    out += id;
    out += "');\">";
    out += name;
    out += "</div>\r\n<div class=\"boxmain\" id=\"m";
    out += id;
    out += open ? "\">\r\n" : "\" style=\"display:none\">\r\n";
}

// The star after a channel link, drawn at the right of its row: following it adds the channel to
// the favorites or takes it out. The page names the channel by its link number only; the player
// looks the channel up.
void AppendStar(std::string& out, const std::string& id, bool favorite) {
    out += "<a class=\"s\" href=\"#";
    out += kFavoriteLink;
    out += id;
    static const std::string filled = Gbk("\">★</a>\r\n");
    static const std::string empty = Gbk("\">☆</a>\r\n");
    out += favorite ? filled : empty;
}

// One channel link; `name` and `url` are escaped already.
void AppendChannelLink(std::string& out, std::string_view name, std::string_view url,
                       const std::string& id) {
    out += "<a id=\"channel_";
    out += id;
    out += "\" href=\"#open('";
    out += name;
    out += "').Play('";
    out += url;
    out += "').Num('";
    out += id;
    out += "')\" onclick=\"clickplay(";
    out += id;
    out += ")\">";
    out += name;
    out += "</a>";
}

// Puts each link's markup right after its id, in one pass over the page.
void AddLinkAttributes(std::string& page,
                       const std::unordered_map<int32_t, std::string>& attributes) {
    if (attributes.empty())
        return;
    static constexpr std::string_view kLinkStart = "<a id=\"channel_";
    std::string out;
    out.reserve(page.size() + page.size() / 2);
    size_t from = 0;
    for (size_t at = page.find(kLinkStart); at != std::string::npos;
         at = page.find(kLinkStart, from)) {
        const size_t digits = at + kLinkStart.size();
        const size_t quote = page.find('"', digits);
        if (quote == std::string::npos)
            break;
        out.append(page, from, quote + 1 - from);
        from = quote + 1;
        int32_t id = 0;
        const auto [end, error] = std::from_chars(page.data() + digits, page.data() + quote, id);
        if (error != std::errc() || end != page.data() + quote)
            continue;
        if (const auto found = attributes.find(id); found != attributes.end())
            out += found->second;
    }
    out.append(page, from);
    page = std::move(out);
}

std::string MyInfoLink(bool signedIn) {
    if (signedIn)
        return Gbk("<a id=\"channel_8050006\" href=\"#user://userinfo\">个人中心</a>");
    return Gbk("<a id=\"channel_8050005\" href=\"#user://login\">我要登录</a>");
}

// The page's fixed text before and after the list; made once for each sign-in state.
struct PageFrame {
    std::string head;
    std::string tail;
};

PageFrame MakeFrame(bool signedIn) {
    const std::string page = ReplaceAll(ReplaceAll(Gbk(kChannelPageTemplate), "\n", "\r\n"),
                                        "{#myinfo_link}", MyInfoLink(signedIn));
    constexpr std::string_view kListMark = "{#tvlist}";
    const size_t mark = FindText(page, kListMark);
    return {page.substr(0, mark), page.substr(mark + kListMark.size())};
}

const PageFrame& Frame(bool signedIn) {
    static const PageFrame frames[] = {MakeFrame(false), MakeFrame(true)};
    return frames[signedIn ? 1 : 0];
}

// Appends `text` with the characters of markup escaped, and "#" written "|$|" when `hashes` is
// set. None of these is ever the second byte of a GBK character (those are 0x40 and up), so each
// byte is looked at alone: a stray lead byte in front of a "<" must not hide it.
void AppendEscaped(std::string& out, std::string_view text, bool hashes) {
    static constexpr auto kSpecial = [] {
        std::array<bool, 256> special{};
        for (const unsigned char c : {'&', '<', '>', '"', '\'', '#'})
            special[c] = true;
        return special;
    }();
    size_t run = 0;  // start of the bytes not yet appended
    for (size_t pos = 0; pos < text.size(); ++pos) {
        const auto byte = static_cast<unsigned char>(text[pos]);
        if (!kSpecial[byte])
            continue;
        std::string_view with;
        switch (byte) {
            case '&':
                with = "&amp;";
                break;
            case '<':
                with = "&lt;";
                break;
            case '>':
                with = "&gt;";
                break;
            case '"':
                with = "&quot;";
                break;
            case '\'':
                with = "&#39;";
                break;
            default:  // '#'
                if (!hashes)
                    continue;
                with = "|$|";
                break;
        }
        out.append(text.substr(run, pos - run));
        out.append(with);
        run = pos + 1;
    }
    out.append(text.substr(run));
}

// About the bytes the links of a list take, so a large page is written into one allocation.
size_t ListSizeHint(const std::vector<ChannelCategory>& categories) {
    size_t size = 0;
    for (const ChannelCategory& category : categories) {
        size += 160 + category.name.size();
        for (const ChannelEntry& entry : category.entries)
            size += 170 + 2 * entry.name.size() + entry.address.size();
    }
    return size + size / 8;
}

// The page's channels that are favorites, found with one look-up each.
class FavoriteSet {
  public:
    explicit FavoriteSet(const std::vector<ChannelEntry>& favorites) {
        for (const ChannelEntry& entry : favorites)
            keys_.insert(FavoriteKey(entry));
    }
    bool Contains(const ChannelEntry& entry) const {
        return !keys_.empty() && keys_.count(FavoriteKey(entry)) != 0;
    }

  private:
    std::unordered_set<std::string> keys_;
};

// With `favoritesFirst`, the first category is the favorites: open, under its fixed id. The
// entries move into `shown` once written.
void AppendList(std::string& out, std::vector<ChannelCategory>& categories, bool favoritesFirst,
                int32_t& linkCounter, std::vector<ChannelEntry>* shown) {
    // Lists written for placeholder pages rely on their order, names first: an "@id" inside a
    // name becomes the number, and an "@url" inside a channel name the address.
    std::string name;
    std::string url;
    bool first = true;
    const FavoriteSet favorites(favoritesFirst ? categories.front().entries
                                               : std::vector<ChannelEntry>{});
    for (ChannelCategory& category : categories) {
        if (!first)
            out += "</div></div>\r\n";
        first = false;
        const bool isFavorites = favoritesFirst && &category == &categories.front();
        const std::string categoryId =
            std::to_string(isFavorites ? kFavoritesBlockId : category.line + kCategoryIdOffset);
        AppendBlockHead(out, ReplaceAll(EscapeHtml(category.name), "@id", categoryId), categoryId,
                        isFavorites);
        for (ChannelEntry& entry : category.entries) {
            const std::string id = std::to_string(++linkCounter);
            url.clear();
            // "#" would end the fragment early; the router turns "|$|" back into "#".
            AppendEscaped(url, entry.address, true);
            name.clear();
            AppendEscaped(name, entry.name, false);
            if (name.find('@') != std::string::npos)
                name = ReplaceAll(ReplaceAll(name, "@id", id), "@url", url);
            AppendChannelLink(out, name, url, id);
            AppendStar(out, id, isFavorites || favorites.Contains(entry));
            if (shown != nullptr) {
                shown->push_back(std::move(entry));
                shown->back().id = linkCounter;
            }
        }
    }
}

// Answers every box at once without showing it.
class NoDialogs : public Dialogs {
  public:
    MessageAnswer ShowMessage(std::string_view, std::string_view, MessageIcon,
                              MessageButtons buttons) override {
        return buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
    }
};

// The address of a page without its query and fragment.
std::string_view PagePart(std::string_view address) {
    return address.substr(0, address.find_first_of("?#"));
}

}  // namespace

std::string ServiceUnreachableNotice() {
    // The link goes through the page's link routing like the service list link above it.
    return Gbk(
        "<div id=\"notice\" style=\"padding:6px 10px;color:#FFB74D\">"
        "无法连接到服务的频道列表，这里显示的是本地列表。"
        "<a id=\"retry\" href=\"#user://chlist\">重试</a></div>\r\n");
}

std::string EscapeHtml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    AppendEscaped(out, text, false);
    return out;
}

std::string BuildChannelPageText(std::string_view listText, bool signedIn, int32_t& linkCounter,
                                 std::vector<ChannelEntry>* shown,
                                 const std::vector<ChannelEntry>& favorites) {
    std::vector<ChannelCategory> categories;
    if (!listText.empty())
        categories = ParseCustomList(listText);
    return BuildChannelPageText(std::move(categories), signedIn, linkCounter, shown, favorites);
}

std::string BuildChannelPageText(std::vector<ChannelCategory> categories, bool signedIn,
                                 int32_t& linkCounter, std::vector<ChannelEntry>* shown,
                                 const std::vector<ChannelEntry>& favorites,
                                 std::string_view notice) {
    std::string page;
    WriteChannelPage(page, categories, signedIn, linkCounter, shown, favorites, notice);
    return page;
}

void WriteChannelPage(std::string& page, std::vector<ChannelCategory>& categories, bool signedIn,
                      int32_t& linkCounter, std::vector<ChannelEntry>* shown,
                      const std::vector<ChannelEntry>& favorites, std::string_view notice) {
    const PageFrame& frame = Frame(signedIn);
    const bool favoritesFirst = !favorites.empty();
    if (favoritesFirst)
        categories.insert(categories.begin(), {Gbk("收藏"), 0, favorites});
    page.clear();
    page.reserve(frame.head.size() + notice.size() + ListSizeHint(categories) + frame.tail.size());
    page += frame.head;
    page += notice;
    if (shown != nullptr) {
        shown->clear();
        // Grown one channel at a time, a first build of a long list would move every entry
        // several times over.
        size_t channels = 0;
        for (const ChannelCategory& category : categories)
            channels += category.entries.size();
        shown->reserve(channels);
    }
    AppendList(page, categories, favoritesFirst, linkCounter, shown);
    page += frame.tail;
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

const std::string& ChannelPages::BuildChannelPage() {
    settings_.mytv = 1;
    return BuildLocalPage(dialogs_, {});
}

const std::string& ChannelPages::BuildLocalPage(Dialogs& dialogs, std::string_view notice) {
    listRead_ = true;
    LoadCustomList(config_.runDirectory, dialogs, listText_);
    std::vector<ChannelCategory> categories = ParseCustomList(listText_);
    guides_.clear();
    expandedSources_ = expansion_ && expansion_(categories, guides_);
    std::vector<std::string> tooLarge;
    remotePlaylists_ =
        ExpandPlaylists(categories, config_.runDirectory, &guides_, &playlists_, &tooLarge);
    if (listRefused_) {
        for (const std::string& name : tooLarge)
            listRefused_(name);
    }
    WriteChannelPage(page_, categories, !settings_.sessionId.empty(), linkCounter_, &shown_,
                     LoadFavorites(config_.runDirectory), notice);
    // The emptied tables serve the next build's categories (no more than this build had).
    for (ChannelCategory& category : categories) {
        if (playlists_.spare.size() >= categories.size())
            break;
        category.entries.clear();
        playlists_.spare.push_back(std::move(category.entries));
    }
    if (attributes_)
        AddLinkAttributes(page_, attributes_(shown_));
    if (addition_) {
        // "<" is never the second byte of a character: a plain search finds the tag.
        const size_t end = page_.rfind("</body>");
        page_.insert(end == std::string::npos ? page_.size() : end, addition_(shown_));
    }
    return page_;
}

void ChannelPages::ToggleFavorite(int32_t linkId) {
    // Only a channel of the page shown now: the page names it by number, never by its text.
    const auto channel = std::find_if(shown_.begin(), shown_.end(), [&](const ChannelEntry& entry) {
        return entry.id == linkId;
    });
    if (channel == shown_.end())
        return;
    std::vector<ChannelEntry> favorites = LoadFavorites(config_.runDirectory);
    norla::ToggleFavorite(favorites, *channel);
    if (!SaveFavorites(config_.runDirectory, favorites)) {
        dialogs_.ShowMessage(
            Gbk("无法保存收藏：") + Gbk(FavoritesPath(config_.runDirectory).string()), Gbk("提示"),
            MessageIcon::Error, MessageButtons::Ok);
        return;
    }
    ShowLocalChannelPage(false);
}

void ChannelPages::ShowLocalChannelPage(bool fetchPlaylists) {
    WriteLocalPage(BuildChannelPage(), fetchPlaylists);
}

void ChannelPages::WriteLocalPage(const std::string& page, bool fetchPlaylists) {
    if (browser_ != nullptr) {
        browser_->WritePage(page, kWrittenPageBase);
        // The browser serves its own copy now. The list text waits for the next build only, which
        // comes seldom (a favorite, a refresh): let it go. The page buffer stays: made afresh, a
        // list of 100 000s of channels would fault in tens of megabytes on every build.
        std::string().swap(listText_);
    }
    if (fetchPlaylists && fetchPlaylists_ && !remotePlaylists_.empty())
        fetchPlaylists_(remotePlaylists_);
    if (fetchPlaylists && expandedSources_ && refreshSources_)
        refreshSources_(false);
}

void ChannelPages::ShowQuietLocalPage(std::string_view notice) {
    settings_.mytv = 1;
    NoDialogs quiet;
    WriteLocalPage(BuildLocalPage(quiet, notice), true);
}

void ChannelPages::ShowStartPage() {
    if (!config_.serviceSet)
        ShowQuietLocalPage({});
    else if (settings_.mytv == 1)
        ShowLocalChannelPage();
    else if (browser_ != nullptr)
        browser_->Navigate(ServerPageAddress());
}

void ChannelPages::PageLoadFailed(std::string_view address) {
    if (settings_.mytv == 1 || PagePart(address) != PagePart(ServerPageAddress()))
        return;
    ShowQuietLocalPage(ServiceUnreachableNotice());
}

void ChannelPages::MarkPlaying(int32_t id) {
    if (browser_ != nullptr && settings_.mytv == 1)
        browser_->RunScript("clickplay(" + std::to_string(id) + ")");
}

const std::vector<ChannelEntry>& ChannelPages::ListedChannels() {
    std::error_code error;
    if (!listRead_ && std::filesystem::exists(CustomListPath(config_.runDirectory), error)) {
        NoDialogs quiet;
        BuildLocalPage(quiet, {});
    }
    return shown_;
}

void ChannelPages::ShowServerChannelPage() {
    settings_.mytv = 0;
    if (browser_ != nullptr)
        browser_->Navigate(ServerPageAddress());
}

void ChannelPages::RefreshChannelPage() {
    if (browser_ != nullptr)
        browser_->Refresh();
    if (settings_.mytv == 1 && fetchPlaylists_ && !remotePlaylists_.empty())
        fetchPlaylists_(remotePlaylists_);
    if (settings_.mytv == 1 && expandedSources_ && refreshSources_)
        refreshSources_(true);
    if (settings_.mytv == 1 && onRefresh_)
        onRefresh_();
}

void ChannelPages::RunLocalPageScript(std::string_view script) {
    if (browser_ != nullptr && settings_.mytv == 1 && listRead_)
        browser_->RunScript(script);
}

void ChannelPages::ReadSearchText(std::function<void(std::string)> done) {
    if (browser_ == nullptr || settings_.mytv != 1 || !listRead_) {
        done({});
        return;
    }
    browser_->ReadScript(
        "(function(){var f=document.getElementById('search');"
        "return f?f.value:'';})()",
        std::move(done));
}

void ChannelPages::MarkPlayFailed() {
    if (browser_ != nullptr)
        browser_->Navigate("javascript:playError('#FF0000')");
}

}  // namespace norla
