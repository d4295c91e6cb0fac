#pragma once
// What the programme guide holds for the channels of a page: per channel the programmes from now
// to a day ahead, and the lookups of what is on now and next.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace norla {

// Programmes are kept from now to this far ahead; the rest of a guide is read past.
inline constexpr int64_t kGuideWindowSeconds = 24 * 3600;
// A channel's programmes kept at most, so a hostile guide cannot fill the memory with tiny ones.
inline constexpr size_t kMostProgrammesPerChannel = 600;

struct Programme {
    int64_t start = 0;  // seconds since the epoch (UTC)
    int64_t stop = 0;
    std::string title;  // UTF-8
    // The rest the guide says of it (ProgrammeDetails), packed: most programmes are never opened.
    std::string details{};
};

// What a programme's details say (UTF-8); empty fields when the guide names none.
struct ProgrammeDetails {
    std::string_view subTitle;
    std::string_view description;
    std::string_view category;
    std::string_view episode;    // "S2E5" from "xmltv_ns", else the "onscreen" text
    std::string_view catchupId;  // the archive's own name of the programme
};
ProgrammeDetails DetailsOf(const Programme& programme);
// The packed form of `details`; empty when every field is.
std::string PackDetails(const ProgrammeDetails& details);
using ProgrammeList = std::vector<Programme>;  // by start time, not overlapping

// A channel of the page as the guide matches it; texts in UTF-8.
struct GuideChannel {
    std::string tvgId;
    std::string tvgName;
    std::string name;
};

struct Guide {
    std::vector<ProgrammeList> lists;
    std::vector<int32_t> listOf;  // per channel asked for: index into `lists`, or -1

    const ProgrammeList* ListOf(size_t channel) const {
        if (channel >= listOf.size() || listOf[channel] < 0)
            return nullptr;
        return &lists[static_cast<size_t>(listOf[channel])];
    }
    // Channels without data of `this` take `other`'s (a page may name several guides).
    void FillFrom(Guide&& other);
};

struct NowAndNext {
    const Programme* now = nullptr;
    const Programme* next = nullptr;
};
NowAndNext ProgrammesAt(const ProgrammeList& list, int64_t at);

}  // namespace norla
