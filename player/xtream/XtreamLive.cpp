/*
 * Builds channel categories from on-disk copies of each account's lists and refreshes those copies
 * from the server. RefreshXtreamAccount logs in, always records the login state in the kept file,
 * and then fetches six lists, writing a copy only when it parses and differs from the old one.
 * ExpandXtreamAccounts uses only these copies and makes no network request, so an account shows no
 * channels until a refresh has saved them. ResolveXtreamArchive builds a timeshift address using
 * the form kept for the account, probing the server once and saving the result when no form is
 * known yet.
 */
#include "player/xtream/XtreamLive.h"

#include <unordered_map>

#include "player/channels/CustomList.h"
#include "player/channels/Playlist.h"
#include "player/core/AtomicFile.h"
#include "player/core/SettingsStore.h"
#include "player/core/Text.h"
#include "player/sources/PlayRecord.h"
#include "player/xtream/XtreamClient.h"
#include "player/xtream/XtreamLines.h"

namespace norla {
namespace {

// Categories made from accounts take lines past any list file's and any playlist's, so their
// element ids in the page never meet others.
constexpr int32_t kFirstAccountCategoryLine = 1 << 25;

// The order in which RefreshXtreamAccount fetches the lists.
constexpr std::string_view kListActions[] = {kLiveCategories, kLiveStreams,      kFilmCategories,
                                             kFilms,          kSeriesCategories, kSeries};

// Checks the body with the reader of its own action; the three category actions fall through to
// ReadCategories.
bool IsList(std::string_view action, std::string_view body) {
    if (action == kLiveStreams)
        return ReadLiveStreams(body, kMostXtreamEntries).valid;
    if (action == kFilms)
        return ReadFilms(body, kMostXtreamEntries).valid;
    if (action == kSeries)
        return ReadSeriesList(body, kMostXtreamEntries).valid;
    return ReadCategories(body, kMostXtreamEntries).valid;
}

// Each copy is read only up to kLargestPlaylist bytes.
std::string ReadCopy(const std::filesystem::path& file) {
    return ReadAllBytes(file, kLargestPlaylist);
}

// The live channels of one account as categories, in the order of its categories.
void AddAccountCategories(const XtreamLine& line, const std::filesystem::path& runDirectory,
                          std::vector<ChannelCategory>& out, int32_t& nextLine) {
    // A missing or invalid copy yields no items, and so no categories for that part.
    const auto categories = ReadCategories(
        ReadCopy(XtreamListCopy(runDirectory, line.account, kLiveCategories)), kMostXtreamEntries);
    const auto streams = ReadLiveStreams(
        ReadCopy(XtreamListCopy(runDirectory, line.account, kLiveStreams)), kMostXtreamEntries);
    std::unordered_map<std::string, size_t> byCategory;
    // Creates a category on first use and stores its index, not a reference, because push_back may
    // reallocate `out`. The heading is "<line name> · <category name>", or the line name alone
    // when the server named no such category. Its line is kFirstAccountCategoryLine plus the
    // shared counter, so the first made category gets 33554432 and the next 33554433.
    const auto categoryFor = [&](const std::string& id) -> ChannelCategory& {
        const auto [at, added] = byCategory.try_emplace(id, out.size());
        if (added) {
            std::string heading = line.name;
            for (const XtreamCategory& category : categories.items) {
                if (category.id == id && !category.name.empty()) {
                    heading += Gbk(" · ") + category.name;
                    break;
                }
            }
            out.push_back({std::move(heading), kFirstAccountCategoryLine + nextLine++, {}});
        }
        return out[at->second];
    };
    // Categories in the server's order, then channels of categories it did not name.
    for (const XtreamCategory& category : categories.items) {
        // Only categories that some stream names are created here, in the server's order. The test
        // counts every stream, including ones the next loop skips, so such a category can end up
        // with no entries.
        const bool used = std::any_of(
            streams.items.begin(), streams.items.end(),
            [&](const XtreamLiveStream& stream) { return stream.categoryId == category.id; });
        if (used)
            categoryFor(category.id);
    }
    for (const XtreamLiveStream& stream : streams.items) {
        XtreamItem item{line.name, XtreamKind::Live, stream.id, {}};
        // Streams with an id that fails IsXtreamToken or with an empty name are dropped.
        if (!IsXtreamToken(stream.id) || stream.name.empty())
            continue;
        ChannelEntry entry;
        entry.name = stream.name;
        entry.address = XtreamItemAddress(item);
        entry.logo = stream.icon;
        entry.tvgId = stream.guideId;
        entry.tvgName = stream.name;
        // Only streams flagged as archived get a catch-up rule, sized by their archive days.
        if (stream.archive)
            entry.catchup = XtreamArchiveRule(stream.archiveDays);
        // A category id the server did not list gets its own category after the named ones, headed
        // by the line name alone.
        categoryFor(stream.categoryId).entries.push_back(std::move(entry));
    }
}

// Any "epg:" entry means the list brings its own guide, and then no account guides are added.
bool NamesGuide(const std::vector<ChannelCategory>& categories) {
    for (const ChannelCategory& category : categories) {
        for (const ChannelEntry& entry : category.entries) {
            if (StartsWith(entry.address, "epg:"))
                return true;
        }
    }
    return false;
}

}  // namespace

std::filesystem::path XtreamListCopy(const std::filesystem::path& runDirectory,
                                     const XtreamAccount& account, std::string_view action) {
    // One copy per action in the account's folder, such as "<folder>/<action>.json".
    return XtreamFolder(runDirectory, account) / (std::string(action) + ".json");
}

XtreamRefresh RefreshXtreamAccount(const std::filesystem::path& runDirectory,
                                   const XtreamAccount& account, int64_t now,
                                   std::stop_token stop) {
    const std::filesystem::path folder = XtreamFolder(runDirectory, account);
    // The kept state is written even after a failed login, so its state text and time record the
    // failure. Formats and offset change only on a successful login.
    XtreamKept kept = ReadXtreamKept(folder);
    XtreamClient client(account, kept.browserAgent);
    XtreamRefresh refresh;
    refresh.login = client.Login(now, stop);
    kept.state = AccountStateText(refresh.login);
    kept.refreshed = now;
    kept.browserAgent = client.UsesBrowserAgent();
    if (refresh.login.ok) {
        kept.formats = refresh.login.formats;
        kept.serverOffset = refresh.login.serverOffset;
    }
    // The lists are fetched only after a successful login whose state was saved.
    if (stop.stop_requested() || !WriteXtreamKept(folder, kept) || !refresh.login.ok)
        return refresh;
    for (const std::string_view action : kListActions) {
        if (stop.stop_requested())
            break;
        const XtreamAnswer answer = client.List(action, stop);
        // A failed or unparsable answer leaves the old copy in place.
        if (!answer.ok || !IsList(action, answer.body))
            continue;
        const std::filesystem::path copy = XtreamListCopy(runDirectory, account, action);
        const FileContent old = ReadFileContent(copy);
        // An identical copy is not rewritten, so `replaced` reports only real changes.
        if (old.whole && old.bytes == answer.body)
            continue;
        if (!stop.stop_requested() && WriteFileAtomically(copy, answer.body, 0600))
            refresh.replaced = true;
    }
    return refresh;
}

void ExpandXtreamAccounts(std::vector<ChannelCategory>& categories,
                          const std::filesystem::path& runDirectory, const SettingsStore& store,
                          std::vector<std::string>* guides) {
    const std::vector<XtreamLine> lines = XtreamLinesOf(categories, store);
    // With no account lines, the categories are left untouched.
    if (lines.empty())
        return;
    const bool ownGuide = NamesGuide(categories);
    std::vector<ChannelCategory> out;
    out.reserve(categories.size());
    // One counter for all accounts keeps every made category's line distinct.
    int32_t nextLine = 0;
    std::vector<std::string> added;  // line names already expanded
    for (ChannelCategory& category : categories) {
        // The position of this category's own copy, which may be removed again below.
        const size_t kept = out.size();
        out.push_back({std::move(category.name), category.line, {}});
        bool hadAccount = false;
        std::vector<ChannelCategory> made;
        for (ChannelEntry& entry : category.entries) {
            if (!XtreamLineServer(entry.address)) {
                out[kept].entries.push_back(std::move(entry));
                continue;
            }
            hadAccount = true;
            // Each line name is expanded once, at its first account entry; later entries with that
            // name are just dropped.
            if (std::find(added.begin(), added.end(), entry.name) != added.end())
                continue;
            added.push_back(entry.name);
            for (const XtreamLine& line : lines) {
                if (line.name != entry.name)
                    continue;
                AddAccountCategories(line, runDirectory, made, nextLine);
                // An account guide is added only when the list has none of its own and the
                // account's password is known.
                if (guides != nullptr && !ownGuide && !line.account.password.empty())
                    guides->push_back(GuideAddress(line.account));
            }
        }
        // A category that held only account lines disappears, and the categories made from those
        // accounts take its place.
        if (hadAccount && out[kept].entries.empty())
            out.pop_back();
        for (ChannelCategory& madeCategory : made)
            out.push_back(std::move(madeCategory));
    }
    categories = std::move(out);
}

bool ResolveXtreamArchive(std::string_view itemAddress, int64_t startUtc, int minutes,
                          const std::filesystem::path& runDirectory, const SettingsStore& store,
                          PlayRecord& record, std::stop_token stop) {
    const std::optional<XtreamItem> item = ParseXtreamItem(itemAddress);
    if (!item || item->kind != XtreamKind::Live)
        return false;
    const std::optional<XtreamLine> line = FindXtreamLine(runDirectory, store, item->lineName);
    if (!line)
        return false;
    const std::filesystem::path folder = XtreamFolder(runDirectory, line->account);
    XtreamKept kept = ReadXtreamKept(folder);
    // Rest is only the starting value; it is replaced by the kept form or by the probe's answer.
    TimeshiftForm form = TimeshiftForm::Rest;
    if (kept.timeshiftForm == static_cast<int>(TimeshiftForm::Rest) ||
        kept.timeshiftForm == static_cast<int>(TimeshiftForm::Php)) {
        form = static_cast<TimeshiftForm>(kept.timeshiftForm);
    } else {
        XtreamClient client(line->account, kept.browserAgent);
        const std::optional<TimeshiftForm> probed =
            ProbeTimeshift(client, item->id, startUtc, kept.serverOffset, minutes, stop);
        if (!probed)
            return false;
        form = *probed;
        kept.timeshiftForm = static_cast<int>(form);
        // The result of saving is not checked, and the address is built from the probed form
        // either way.
        WriteXtreamKept(folder, kept);
    }
    const std::string address =
        TimeshiftAddress(line->account, item->id, startUtc, kept.serverOffset, minutes, form);
    if (address.empty())
        return false;
    // The record is changed only when an address was built.
    record.address = address;
    if (kept.browserAgent)
        record.uagent = std::string(kBrowserAgent);
    return true;
}

}  // namespace norla
