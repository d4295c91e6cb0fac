/*
 * Takes a guide read for a page's distinct channels, moves the times of channels with a guide
 * shift, and keeps the lists with their titles prepared as script text, found by channel key or by
 * name. ChannelsOf, ShiftLists and Take number channels by the first appearance of each KeyOf key
 * in `shown`, so all three must be given the same `shown` list. ShowScript and LinkAttributes then
 * build page data from the lists for a given moment.
 */
#include "player/guide/GuideBoard.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <ctime>

#include "player/channels/ChannelPage.h"
#include "player/core/Text.h"
#include "player/guide/GuidePage.h"

namespace norla {
namespace {

// The page's data marks: between channels, and between a channel's fields.
constexpr char kChannelMark = '\x1E';
constexpr char kFieldMark = '\x1F';

// "hh:mm" of a time in the local zone.
std::string LocalClock(int64_t at) {
    // Only hour and minute are printed, so the 8-byte buffer holds "hh:mm" and its terminator.
    const auto seconds = static_cast<std::time_t>(at);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[8];
    std::snprintf(text, sizeof text, "%02d:%02d", local.tm_hour, local.tm_min);
    return text;
}

}  // namespace

// Channels with the same tvg-id, tvg-name and name share one key and so one list; the mark
// separates the fields.
std::string GuideBoard::KeyOf(const ChannelEntry& channel) {
    std::string key = channel.tvgId + '\x1F' + channel.tvgName + '\x1F' + channel.name;
    // A channel whose guide times are shifted has a list of its own.
    if (const int64_t shift = GuideShiftOf(channel); shift != 0)
        key += '\x1F' + std::to_string(shift);
    return key;
}

int64_t GuideShiftOf(const ChannelEntry& channel) {
    return channel.catchup != nullptr ? channel.catchup->shift : 0;
}

// `seen` only records keys: the first channel with each key gives the GuideChannel, so the reader
// is asked once per key.
std::vector<GuideChannel> GuideBoard::ChannelsOf(const std::vector<ChannelEntry>& shown) {
    std::vector<GuideChannel> out;
    std::unordered_map<std::string, bool> seen;
    for (const ChannelEntry& channel : shown) {
        if (seen.emplace(KeyOf(channel), true).second)
            out.push_back({ToUtf8(channel.tvgId), ToUtf8(channel.tvgName), ToUtf8(channel.name)});
    }
    return out;
}

void GuideBoard::Take(const std::vector<ChannelEntry>& shown, Guide guide) {
    // Shifting comes first, while guide.listOf is still indexed by asked channel, so that the
    // shifted copies end up in lists_.
    ShiftLists(shown, guide);
    lists_ = std::move(guide.lists);
    // Each title once as the page's string literal: pages are built and sent again and again.
    titles_.clear();
    titles_.reserve(lists_.size());
    for (const ProgrammeList& list : lists_) {
        std::vector<std::string>& titles = titles_.emplace_back();
        titles.reserve(list.size());
        for (const Programme& p : list) {
            std::string title = p.title;
            // The page's marks become spaces so that a title cannot split its records.
            std::replace_if(
                title.begin(), title.end(),
                [](char c) { return c == kChannelMark || c == kFieldMark; }, ' ');
            // JSON quoting escapes quotes, backslashes and control characters; the outer quotes
            // are then cut off because every title goes into one shared literal.
            const std::string quoted = nlohmann::json(title).dump(
                -1, ' ', false, nlohmann::json::error_handler_t::replace);
            // Inside a script element "</" would end it.
            titles.push_back(Gbk(ReplaceAll(quoted.substr(1, quoted.size() - 2), "</", "<\\/")));
        }
    }
    byKey_.clear();
    byName_.clear();
    // Only new keys advance `asked`, matching the numbering of ChannelsOf(shown). A key beyond the
    // guide's listOf keeps -1 but still counts as asked for in Covers, and byName_ keeps the first
    // channel that has a list under each name.
    size_t asked = 0;  // the channel's index in ChannelsOf(shown)
    for (const ChannelEntry& channel : shown) {
        const auto [at, added] = byKey_.try_emplace(KeyOf(channel), -1);
        if (!added)
            continue;
        if (asked < guide.listOf.size())
            at->second = guide.listOf[asked];
        ++asked;
        if (at->second >= 0)
            byName_.try_emplace(channel.name, at->second);
    }
}

void GuideBoard::ShiftLists(const std::vector<ChannelEntry>& shown, Guide& guide) {
    std::unordered_map<std::string, bool> seen;
    size_t asked = 0;  // as in ChannelsOf
    for (const ChannelEntry& channel : shown) {
        if (!seen.emplace(KeyOf(channel), true).second)
            continue;
        const size_t index = asked++;
        const int64_t shift = GuideShiftOf(channel);
        if (shift == 0 || index >= guide.listOf.size() || guide.listOf[index] < 0)
            continue;
        // Its own copy: another channel may share the guide's list without the shift.
        ProgrammeList shifted = guide.lists[static_cast<size_t>(guide.listOf[index])];
        // A shift of 3600 moves a 20:00-21:00 programme to 21:00-22:00; only this channel's index
        // is pointed at the copy.
        for (Programme& p : shifted) {
            p.start += shift;
            p.stop += shift;
        }
        guide.listOf[index] = static_cast<int32_t>(guide.lists.size());
        guide.lists.push_back(std::move(shifted));
    }
}

// A channel whose key is missing was not among those the guide was taken for; keys with no list
// still count as covered.
bool GuideBoard::Covers(const std::vector<ChannelEntry>& shown) const {
    for (const ChannelEntry& channel : shown) {
        if (byKey_.count(KeyOf(channel)) == 0)
            return false;
    }
    return true;
}

const ProgrammeList* GuideBoard::ListOf(const ChannelEntry& channel) const {
    const auto found = byKey_.find(KeyOf(channel));
    if (found == byKey_.end() || found->second < 0)
        return nullptr;
    return &lists_[static_cast<size_t>(found->second)];
}

const ProgrammeList* GuideBoard::ListNamed(std::string_view name) const {
    const auto found = byName_.find(std::string(name));
    return found == byName_.end() ? nullptr : &lists_[static_cast<size_t>(found->second)];
}

std::string GuideBoard::ShowScript(const std::vector<ChannelEntry>& shown, int64_t now,
                                   int64_t* dataEnds) const {
    // One string: the page parses a string literal at once, while an object literal of ten
    // thousand channels takes longer than the rest of the page. Times are seconds after `now`.
    std::string out = "if (window.guideShow) guideShow(\"";
    bool firstChannel = true;
    int64_t ends = 0;
    for (const ChannelEntry& channel : shown) {
        const auto found = byKey_.find(KeyOf(channel));
        if (found == byKey_.end() || found->second < 0)
            continue;
        const auto index = static_cast<size_t>(found->second);
        const ProgrammeList& list = lists_[index];
        size_t given = 0;
        for (size_t i = 0; i < list.size(); ++i) {
            const Programme& p = list[i];
            // Programmes already over are left out.
            if (p.stop <= now)
                continue;
            // Each channel gets at most kPageGuideProgrammes programmes starting before now +
            // kPageGuideSeconds. With now at 1000, a programme starting at 15400 stops the
            // channel, and `ends` becomes the earliest such start across all channels.
            if (p.start >= now + kPageGuideSeconds || given >= kPageGuideProgrammes) {
                // The page lacks data once the first programme it did not get begins.
                ends = ends == 0 ? p.start : std::min(ends, p.start);
                break;
            }
            // A channel's id is written only with its first programme, so channels with nothing
            // coming leave no record. Each programme then adds its start, stop and title, each
            // after a field mark, with times relative to `now`.
            if (given == 0) {
                if (!firstChannel)
                    out += kChannelMark;
                firstChannel = false;
                out += std::to_string(channel.id);
            }
            for (const std::string& field :
                 {std::to_string(p.start - now), std::to_string(p.stop - now)}) {
                out += kFieldMark;
                out += field;
            }
            out += kFieldMark;
            // titles_ is indexed like lists_, so `i` picks the prepared title of `p`.
            out += titles_[index][i];
            ++given;
        }
    }
    // The literal is closed and `now` is passed as the second argument, from which the page counts
    // the relative times.
    out += "\",";
    out += std::to_string(now);
    out += ");";
    if (dataEnds != nullptr)
        *dataEnds = ends;
    return out;
}

std::string GuideBoard::PageScript() {
    // The script is turned into GBK and its line ends into "\r\n".
    return ReplaceAll(Gbk(kGuidePageScript), "\n", "\r\n");
}

std::unordered_map<int32_t, std::string> GuideBoard::LinkAttributes(
    const std::vector<ChannelEntry>& shown, int64_t now) const {
    std::unordered_map<int32_t, std::string> out;
    if (Empty())
        return out;
    // As the page's script writes it, so its first look changes nothing.
    const std::string until = Gbk("  至 ");
    for (const ChannelEntry& channel : shown) {
        const ProgrammeList* list = ListOf(channel);
        const Programme* on = list != nullptr ? ProgrammesAt(*list, now).now : nullptr;
        if (on == nullptr)
            continue;
        // Only channels with a programme on at `now` get an attribute; the title and its end time
        // are escaped together for HTML.
        out.emplace(
            channel.id,
            " data-g=\"" + EscapeHtml(Gbk(on->title) + until + LocalClock(on->stop)) + "\"");
    }
    return out;
}

std::string ProgrammeNowText(const ProgrammeList* list, int64_t now) {
    if (list == nullptr)
        return {};
    const NowAndNext at = ProgrammesAt(*list, now);
    return at.now != nullptr ? Gbk(at.now->title) : std::string();
}

// Each line is left out when it has no programme, so a gap before the next programme gives only
// the second line.
std::string NowAndNextLines(const ProgrammeList* list, int64_t now) {
    if (list == nullptr)
        return {};
    const NowAndNext at = ProgrammesAt(*list, now);
    std::string out;
    const auto line = [&out](const char* label, const Programme* p) {
        if (p == nullptr)
            return;
        out += Gbk(label) + LocalClock(p->start) + "-" + LocalClock(p->stop) + " " + Gbk(p->title) +
               "\r\n";
    };
    line("    现在：", at.now);
    line("    下一个：", at.next);
    return out;
}

}  // namespace norla
