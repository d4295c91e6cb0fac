// XMLTV guides: whatever the document holds and however it arrives in pieces, the reader keeps
// the same programmes, each channel's list in time order without overlaps and within its cap,
// with UTF-8 titles.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

#include "player/guide/GuideReader.h"
#include "player/guide/GuideTime.h"
#include "tests/fuzz/FuzzSupport.h"

using norla::fuzz::Check;

namespace {

constexpr int64_t kNow = 1765929600;  // 2025-12-17 00:00 UTC

// Two guides match when they have the same number of slots, the same slots without a list, and the
// same programmes in the same order, compared by start, stop and title.
bool SameLists(const norla::Guide& a, const norla::Guide& b) {
    if (a.listOf.size() != b.listOf.size())
        return false;
    for (size_t i = 0; i < a.listOf.size(); ++i) {
        const norla::ProgrammeList* x = a.ListOf(i);
        const norla::ProgrammeList* y = b.ListOf(i);
        if ((x == nullptr) != (y == nullptr))
            return false;
        if (x == nullptr)
            continue;
        if (x->size() != y->size())
            return false;
        for (size_t k = 0; k < x->size(); ++k) {
            if ((*x)[k].start != (*y)[k].start || (*x)[k].stop != (*y)[k].stop ||
                (*x)[k].title != (*y)[k].title)
                return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    norla::fuzz::DefaultMaxLen(argc, argv, 2048);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    // Each Feed gets 1 to 97 bytes, so piece boundaries fall at many places inside tags,
    // attributes and text.
    const size_t piece = input.ConsumeIntegralInRange<size_t>(1, 97);
    const std::string document = input.ConsumeRemainingBytesAsString();
    // A time is parsed from the first 24 bytes only to exercise ParseGuideTime; its result is
    // discarded.
    static_cast<void>(norla::ParseGuideTime(document.substr(0, 24)));

    // Three channels, each with a different mix of empty and non-empty fields, so each kind of
    // field is tried in matching.
    const std::vector<norla::GuideChannel> channels = {
        {"cctv1.cn", "", "CCTV-1"}, {"", "Hunan TV", "hunan"}, {"", "", "News 24"}};
    // Both readers get the same channels and the same kNow, so any difference between them comes
    // only from how the document was fed.
    norla::GuideReader whole(channels, kNow);
    whole.Feed(document);
    const norla::GuideRead read = whole.Finish();

    norla::GuideReader pieces(channels, kNow);
    // substr clamps the last slice: with 10 bytes and pieces of 4, the reader gets bytes 0–3, 4–7
    // and 8–9.
    for (size_t at = 0; at < document.size(); at += piece)
        pieces.Feed(std::string_view(document).substr(at, piece));
    const norla::GuideRead readInPieces = pieces.Finish();
    Check(SameLists(read.guide, readInPieces.guide), "pieces read like the whole document");
    Check(read.complete == readInPieces.complete, "pieces are as complete as the whole");

    // The guide keeps a slot for every channel asked for, even one with no programmes; a null
    // ListOf means that slot has no list.
    Check(read.guide.listOf.size() == channels.size(), "one entry per channel asked for");
    for (size_t i = 0; i < channels.size(); ++i) {
        const norla::ProgrammeList* list = read.guide.ListOf(i);
        if (list == nullptr)
            continue;
        Check(list->size() <= norla::kMostProgrammesPerChannel, "a channel's list keeps its cap");
        for (size_t k = 0; k < list->size(); ++k) {
            const norla::Programme& programme = (*list)[k];
            Check(norla::fuzz::IsStrictUtf8(programme.title), "a title is UTF-8");
            // Each programme must start no earlier than the previous one and not before the
            // previous one stops; a stop equal to the next start is allowed.
            if (k > 0)
                Check((*list)[k - 1].start <= programme.start &&
                          (*list)[k - 1].stop <= programme.start,
                      "programmes in time order, without overlaps");
        }
    }
    return 0;
}
