#include "player/guide/GuideReader.h"

#include <expat.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <unordered_map>

#include "player/core/InputFile.h"
#include "player/guide/GuideTime.h"
#include "player/guide/GuideUnpacker.h"

namespace norla {
namespace {

constexpr size_t kLongestText = 400;  // of a title or a display name kept

// The cap can cut a UTF-8 character: its first bytes go, and a space keeps the text at the cap
// so that nothing more is added.
void DropCutCharacter(std::string& text) {
    size_t lead = text.size();
    while (lead > 0 && (static_cast<unsigned char>(text[lead - 1]) & 0xC0) == 0x80)
        --lead;
    if (lead == 0 || static_cast<unsigned char>(text[lead - 1]) < 0xC0)
        return;
    const auto first = static_cast<unsigned char>(text[lead - 1]);
    const size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : 2;
    if (text.size() - (lead - 1) < length)
        text.replace(lead - 1, std::string::npos, std::string(text.size() - (lead - 1), ' '));
}
constexpr size_t kFilePiece = size_t{1} << 20;
// The parser holds an unfinished tag, comment or name whole: a longer one ends the reading, so
// that a guide of one endless tag cannot fill the memory.
constexpr size_t kLongestToken = size_t{4} << 20;
constexpr size_t kMostDisplayNames = 16;  // per guide channel
constexpr int kNoMatch = std::numeric_limits<int>::max();
constexpr int64_t kDaySeconds = 24 * 3600;
// Past the first day of a window that reaches back, each day keeps this many more.
constexpr size_t kMostProgrammesPerDay = 100;

// "season.episode.part" counted from 0, each maybe "n/total": "S2E5", "E5", "S2"; empty for
// another text.
std::string XmltvEpisode(std::string_view text) {
    const auto number = [](std::string_view part) -> std::string {
        part = part.substr(0, part.find('/'));
        while (!part.empty() && part.front() == ' ')
            part.remove_prefix(1);
        while (!part.empty() && part.back() == ' ')
            part.remove_suffix(1);
        if (part.empty() || part.size() > 6 ||
            part.find_first_not_of("0123456789") != std::string_view::npos)
            return {};
        return std::to_string(std::stol(std::string(part)) + 1);
    };
    const size_t dot = text.find('.');
    if (dot == std::string_view::npos)
        return {};
    const size_t second = text.find('.', dot + 1);
    const std::string season = number(text.substr(0, dot));
    const std::string episode =
        number(text.substr(dot + 1, second == std::string_view::npos ? second : second - dot - 1));
    return (season.empty() ? "" : "S" + season) + (episode.empty() ? "" : "E" + episode);
}

struct ParserFree {
    void operator()(XML_ParserStruct* parser) const { XML_ParserFree(parser); }
};

// A name as matched: ASCII letters folded, spaces gone.
std::string MatchKey(std::string_view name) {
    std::string key;
    key.reserve(name.size());
    for (const char c : name) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
            continue;
        key += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return key;
}

const char* Attribute(const XML_Char** attributes, const char* name) {
    for (size_t i = 0; attributes[i] != nullptr; i += 2) {
        if (std::strcmp(attributes[i], name) == 0)
            return attributes[i + 1];
    }
    return nullptr;
}

using Index = std::unordered_map<std::string, std::vector<size_t>>;

}  // namespace

class GuideReader::State {
  public:
    State(const std::vector<GuideChannel>& channels, int64_t now, int64_t pastSeconds)
        : now_(now),
          keepFrom_(now - std::clamp<int64_t>(pastSeconds, 0, kLongestGuidePast)),
          mostProgrammes_(std::max<size_t>(
              kMostProgrammesPerChannel,
              kMostProgrammesPerDay * static_cast<size_t>((now - keepFrom_) / kDaySeconds + 1))),
          rank_(channels.size(), kNoMatch),
          slotOf_(channels.size(), -1),
          parser_(XML_ParserCreate(nullptr)) {
        for (size_t i = 0; i < channels.size(); ++i) {
            if (!channels[i].tvgId.empty())
                byId_[channels[i].tvgId].push_back(i);
            if (const std::string key = MatchKey(channels[i].tvgName); !key.empty())
                byTvgName_[key].push_back(i);
            if (const std::string key = MatchKey(channels[i].name); !key.empty())
                byName_[key].push_back(i);
        }
        if (parser_) {
            XML_SetUserData(parser_.get(), this);
            XML_SetElementHandler(parser_.get(), &State::OnStart, &State::OnEnd);
            XML_SetCharacterDataHandler(parser_.get(), &State::OnText);
        }
    }

    bool Feed(std::string_view bytes, bool last) {
        if (!parser_) {
            Fail("no parser");
            return false;
        }
        if (broken_)
            return false;
        while (!bytes.empty() || last) {
            const size_t piece = std::min<size_t>(bytes.size(), kLongestToken);
            const bool final = last && piece == bytes.size();
            if (XML_Parse(parser_.get(), bytes.data(), static_cast<int>(piece), final) !=
                XML_STATUS_OK) {
                Fail(std::string("line ") +
                     std::to_string(XML_GetCurrentLineNumber(parser_.get())) + ": " +
                     XML_ErrorString(XML_GetErrorCode(parser_.get())));
                return false;
            }
            bytes.remove_prefix(piece);
            fed_ += static_cast<int64_t>(piece);
            if (fed_ - lastEvent_ > static_cast<int64_t>(kLongestToken)) {
                Fail("a token longer than a guide has");
                return false;
            }
            if (final)
                break;
        }
        return true;
    }

    void Fail(std::string fault) {
        if (!broken_)
            fault_ = std::move(fault);
        broken_ = true;
    }

    GuideRead Finish() {
        GuideRead out;
        if (!broken_ && Feed({}, true) && !sawGuide_)
            Fail("not a guide");
        out.complete = !broken_;
        out.fault = fault_;
        out.guide.listOf.assign(rank_.size(), -1);
        std::vector<int32_t> kept(slots_.size(), -1);
        for (size_t i = 0; i < rank_.size(); ++i) {
            if (rank_[i] == kNoMatch)
                continue;
            const auto slot = static_cast<size_t>(slotOf_[i]);
            if (kept[slot] < 0) {
                ProgrammeList list = Tidy(std::move(slots_[slot]));
                if (list.empty())
                    continue;
                kept[slot] = static_cast<int32_t>(out.guide.lists.size());
                out.guide.lists.push_back(std::move(list));
            }
            out.guide.listOf[i] = kept[slot];
        }
        return out;
    }

  private:
    enum class In { Nothing, Channel, DisplayName, Programme, ProgrammeText };

    // The texts of the programme being read, besides its title.
    struct ProgrammeTexts {
        std::string subTitle, description, category, xmltvEpisode, onscreenEpisode, catchupId;
    };

    static void OnStart(void* self, const XML_Char* name, const XML_Char** attributes) {
        static_cast<State*>(self)->Reported();
        static_cast<State*>(self)->Start(name, attributes);
    }
    static void OnEnd(void* self, const XML_Char* name) {
        static_cast<State*>(self)->Reported();
        static_cast<State*>(self)->End(name);
    }
    static void OnText(void* self, const XML_Char* text, int length) {
        State& state = *static_cast<State*>(self);
        state.Reported();
        std::string* into = state.in_ == In::DisplayName     ? &state.text_
                            : state.in_ == In::ProgrammeText ? state.field_
                                                             : nullptr;
        if (into != nullptr && into->size() < kLongestText) {
            into->append(
                text, std::min<size_t>(static_cast<size_t>(length), kLongestText - into->size()));
            if (into->size() == kLongestText)
                DropCutCharacter(*into);
        }
    }

    void Reported() { lastEvent_ = static_cast<int64_t>(XML_GetCurrentByteIndex(parser_.get())); }

    void Start(const XML_Char* name, const XML_Char** attributes) {
        ++depth_;
        if (depth_ == 1) {
            sawGuide_ = std::strcmp(name, "tv") == 0;
            if (!sawGuide_) {
                Fail("not a guide");
                XML_StopParser(parser_.get(), XML_FALSE);
            }
            return;
        }
        if (depth_ == 2) {
            if (std::strcmp(name, "channel") == 0) {
                const char* id = Attribute(attributes, "id");
                in_ = In::Channel;
                channelId_ = id != nullptr ? id : "";
                displayNames_.clear();
            } else if (std::strcmp(name, "programme") == 0) {
                StartProgramme(attributes);
            }
            return;
        }
        if (depth_ == 3 && in_ == In::Channel && std::strcmp(name, "display-name") == 0) {
            in_ = In::DisplayName;
            text_.clear();
        } else if (depth_ == 3 && in_ == In::Programme) {
            field_ = ProgrammeField(name, attributes);
            if (field_ != nullptr)
                in_ = In::ProgrammeText;
        }
    }

    // Where the text of a programme's child element goes; only the first of each kind counts.
    std::string* ProgrammeField(const XML_Char* name, const XML_Char** attributes) {
        std::string* field = nullptr;
        if (std::strcmp(name, "title") == 0) {
            field = haveTitle_ ? nullptr : &programme_.title;
            haveTitle_ = true;
        } else if (std::strcmp(name, "sub-title") == 0) {
            field = &texts_.subTitle;
        } else if (std::strcmp(name, "desc") == 0) {
            field = &texts_.description;
        } else if (std::strcmp(name, "category") == 0) {
            field = &texts_.category;
        } else if (std::strcmp(name, "episode-num") == 0) {
            const char* system = Attribute(attributes, "system");
            if (system != nullptr && std::strcmp(system, "xmltv_ns") == 0)
                field = &texts_.xmltvEpisode;
            else if (system != nullptr && std::strcmp(system, "onscreen") == 0)
                field = &texts_.onscreenEpisode;
        }
        return field != nullptr && field->empty() ? field : nullptr;
    }

    void End(const XML_Char*) {
        if (depth_ == 3 && in_ == In::DisplayName) {
            if (displayNames_.size() < kMostDisplayNames)
                displayNames_.push_back(MatchKey(text_));
            in_ = In::Channel;
        } else if (depth_ == 3 && in_ == In::ProgrammeText) {
            // A text of only blanks is none, and the next element of its kind may say it.
            if (field_->find_first_not_of(" \t\r\n") == std::string::npos)
                field_->clear();
            in_ = In::Programme;
        } else if (depth_ == 2 && in_ == In::Channel) {
            EndChannel();
            in_ = In::Nothing;
        } else if (depth_ == 2 && in_ == In::Programme) {
            ProgrammeList& list = slots_[static_cast<size_t>(programmeSlot_)];
            if (list.size() < mostProgrammes_) {
                const std::string episode = XmltvEpisode(texts_.xmltvEpisode);
                programme_.details = PackDetails(
                    {texts_.subTitle, texts_.description, texts_.category,
                     episode.empty() ? std::string_view(texts_.onscreenEpisode) : episode,
                     texts_.catchupId});
                list.push_back(std::move(programme_));
            }
            in_ = In::Nothing;
        } else if (depth_ == 2) {
            in_ = In::Nothing;
        }
        --depth_;
    }

    void StartProgramme(const XML_Char** attributes) {
        in_ = In::Nothing;  // skipped unless kept below
        const char* channel = Attribute(attributes, "channel");
        const char* startText = Attribute(attributes, "start");
        if (channel == nullptr || startText == nullptr)
            return;
        const std::optional<int64_t> start = ParseGuideTime(startText);
        if (!start)
            return;
        const char* stopText = Attribute(attributes, "stop");
        const std::optional<int64_t> stop =
            stopText != nullptr ? ParseGuideTime(stopText) : std::nullopt;
        // Without a stop, the next programme's start ends it: keep one that may still be on.
        const bool inWindow =
            *start < now_ + kGuideWindowSeconds &&
            (stop ? *stop > keepFrom_ && *stop > *start : *start > keepFrom_ - kGuideWindowSeconds);
        if (!inWindow)
            return;
        const int32_t slot = SlotOfGuideChannel(channel);
        if (slot < 0)
            return;
        in_ = In::Programme;
        programmeSlot_ = slot;
        programme_ = {*start, stop.value_or(0), {}};
        texts_ = {};
        if (const char* id = Attribute(attributes, "catchup-id"))
            texts_.catchupId.assign(id, std::min(std::strlen(id), kLongestText));
        haveTitle_ = false;
    }

    // The slot of a guide channel id met in a programme: a channel asked for by that tvg-id.
    int32_t SlotOfGuideChannel(const std::string& id) {
        if (const auto found = guideSlot_.find(id); found != guideSlot_.end())
            return found->second;
        int32_t slot = -1;
        if (const auto byId = byId_.find(id); byId != byId_.end()) {
            slot = NewSlot();
            for (const size_t channel : byId->second)
                Offer(channel, 0, slot);
        }
        // Only ids with programmes to keep are remembered: they are few, unmatched ones are not.
        if (slot >= 0)
            guideSlot_.emplace(id, slot);
        return slot;
    }

    void EndChannel() {
        int32_t slot = SlotOfGuideChannel(channelId_);
        for (const std::string& key : displayNames_) {
            for (const auto& [index, rank] : {std::pair{&byTvgName_, 1}, std::pair{&byName_, 2}}) {
                const auto found = index->find(key);
                if (found == index->end())
                    continue;
                for (const size_t channel : found->second) {
                    // A slot only for a better match: a guide naming one channel a million
                    // times makes no more slots than the page has channels.
                    if (rank >= rank_[channel])
                        continue;
                    if (slot < 0) {
                        slot = NewSlot();
                        guideSlot_[channelId_] = slot;
                    }
                    Offer(channel, rank, slot);
                }
            }
        }
    }

    int32_t NewSlot() {
        slots_.emplace_back();
        return static_cast<int32_t>(slots_.size() - 1);
    }

    void Offer(size_t channel, int rank, int32_t slot) {
        if (rank < rank_[channel]) {
            rank_[channel] = rank;
            slotOf_[channel] = slot;
        }
    }

    // By start; a programme without a stop ends where the next begins (or an hour later), one
    // that runs into the next is cut there, and what is over before the window goes.
    ProgrammeList Tidy(ProgrammeList list) const {
        std::stable_sort(list.begin(), list.end(),
                         [](const Programme& a, const Programme& b) { return a.start < b.start; });
        ProgrammeList out;
        for (size_t i = 0; i < list.size(); ++i) {
            Programme& p = list[i];
            const bool last = i + 1 == list.size();
            const int64_t nextStart = last ? p.start + 3600 : list[i + 1].start;
            if (p.stop == 0 || (!last && p.stop > nextStart))
                p.stop = std::max(nextStart, p.start);
            if (p.stop > keepFrom_ && p.stop > p.start)
                out.push_back(std::move(p));
        }
        return out;
    }

    int64_t now_;
    int64_t fed_ = 0;
    int64_t lastEvent_ = 0;  // where the parser last reported anything: what follows is held
    int64_t keepFrom_;       // programmes over by then are not kept
    size_t mostProgrammes_;
    std::vector<int> rank_;        // per channel asked for: how it was matched so far
    std::vector<int32_t> slotOf_;  // per channel asked for: its slot
    std::vector<ProgrammeList> slots_;
    std::unordered_map<std::string, int32_t> guideSlot_;  // guide channel id: slot or -1
    Index byId_, byTvgName_, byName_;
    std::unique_ptr<XML_ParserStruct, ParserFree> parser_;
    int depth_ = 0;
    In in_ = In::Nothing;
    bool sawGuide_ = false;
    bool broken_ = false;
    std::string fault_;
    std::string text_;
    std::string channelId_;
    std::vector<std::string> displayNames_;
    Programme programme_;
    ProgrammeTexts texts_;
    std::string* field_ = nullptr;  // the programme's text being read
    int32_t programmeSlot_ = -1;
    bool haveTitle_ = false;
};

GuideReader::GuideReader(const std::vector<GuideChannel>& channels, int64_t now,
                         int64_t pastSeconds)
    : state_(std::make_unique<State>(channels, now, pastSeconds)) {}

GuideReader::~GuideReader() = default;

bool GuideReader::Feed(std::string_view bytes) {
    return state_->Feed(bytes, false);
}

GuideRead GuideReader::Finish() {
    return state_->Finish();
}

namespace {

constexpr std::string_view kTooLarge = "larger than a guide may be";

// Stored bytes, plain or packed, through the unpacker into the reader.
class UnpackingReader {
  public:
    UnpackingReader(const std::vector<GuideChannel>& channels, int64_t now, int64_t pastSeconds)
        : reader_(channels, now, pastSeconds),
          unpacker_(kLargestGuideText,
                    [this](std::string_view text) { return reader_.Feed(text); }) {}

    bool Feed(std::string_view bytes) { return unpacker_.Feed(bytes); }

    GuideRead Finish() {
        unpacker_.Finish();
        GuideRead read = reader_.Finish();
        // The cut, not the unfinished document it leaves, is what went wrong.
        if (unpacker_.Cut()) {
            read.complete = false;
            read.fault = kTooLarge;
        }
        return read;
    }

  private:
    GuideReader reader_;
    GuideUnpacker unpacker_;
};

}  // namespace

GuideRead ReadGuide(std::string_view bytes, const std::vector<GuideChannel>& channels, int64_t now,
                    int64_t pastSeconds) {
    UnpackingReader reader(channels, now, pastSeconds);
    reader.Feed(bytes);
    return reader.Finish();
}

GuideRead ReadGuideFile(const std::filesystem::path& file,
                        const std::vector<GuideChannel>& channels, int64_t now,
                        int64_t pastSeconds) {
    InputFile in(file);
    if (!in) {
        GuideRead read;
        read.guide.listOf.assign(channels.size(), -1);
        read.fault = "cannot open the file";
        return read;
    }
    // Piece by piece, packed or not: neither the stored bytes nor the text are held whole.
    UnpackingReader reader(channels, now, pastSeconds);
    std::string piece(kFilePiece, '\0');
    while (in) {
        in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
        const auto got = static_cast<size_t>(in.gcount());
        if (got > 0 && !reader.Feed(std::string_view(piece).substr(0, got)))
            break;
    }
    return reader.Finish();
}

}  // namespace norla
