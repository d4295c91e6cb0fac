// The list file to the local channel page: every channel and category is one line without
// quotes, and whatever names and addresses the file holds, the page the browser gets has the
// markup of a page built from plain names, and no more.
#include <algorithm>
#include <string>
#include <vector>

#include "player/channels/ChannelPage.h"
#include "player/channels/CustomList.h"
#include "player/core/Text.h"
#include "tests/fuzz/FuzzSupport.h"

using norla::fuzz::Check;

namespace {

struct Markup {
    size_t tags = 0;    // '<' and '>'
    size_t quotes = 0;  // '"' and '\''
    bool operator==(const Markup&) const = default;
};

// The markup characters of a piece of the page as the browser reads it (UTF-8).
Markup MarkupOf(std::string_view piece) {
    Markup markup;
    for (const char c : norla::ToUtf8(piece)) {
        markup.tags += c == '<' || c == '>';
        markup.quotes += c == '"' || c == '\'';
    }
    return markup;
}

size_t CommonPrefix(std::string_view a, std::string_view b) {
    size_t n = 0;
    while (n < a.size() && n < b.size() && a[n] == b[n])
        ++n;
    return n;
}

size_t CommonSuffix(std::string_view a, std::string_view b) {
    size_t n = 0;
    while (n < a.size() && n < b.size() && a[a.size() - 1 - n] == b[b.size() - 1 - n])
        ++n;
    return n;
}

// The frame every page shares: the page of no channels, and how much of it comes before and
// after the list (found once, against a page of one channel).
struct Frame {
    std::string empty;
    size_t head = 0;
    size_t tail = 0;
};

const Frame& PageFrame() {
    static const Frame frame = [] {
        Frame out;
        int32_t counter = 0;
        out.empty =
            norla::BuildChannelPageText(std::vector<norla::ChannelCategory>{}, false, counter);
        const std::string one = norla::BuildChannelPageText(
            std::vector<norla::ChannelCategory>{{"c", 1, {{0, "n", "http://a", {}}}}}, false,
            counter);
        out.head = CommonPrefix(one, out.empty);
        out.tail = std::min(CommonSuffix(one, out.empty), out.empty.size() - out.head);
        return out;
    }();
    return frame;
}

// Only what lies between the frame's two parts, with a few bytes of the frame on either side (a
// stray lead byte at the list's edge meets them), can differ as the browser reads it. Counting
// there spares converting ten kilobytes of frame twice a run.
Markup ListMarkup(const std::string& page) {
    constexpr size_t kContext = 16;
    const Frame& frame = PageFrame();
    if (page.size() < frame.head + frame.tail ||
        page.compare(0, frame.head, frame.empty, 0, frame.head) != 0 ||
        page.compare(page.size() - frame.tail, frame.tail, frame.empty,
                     frame.empty.size() - frame.tail, frame.tail) != 0) {
        return MarkupOf(page);  // not framed as expected: the whole page
    }
    const size_t from = frame.head > kContext ? frame.head - kContext : 0;
    const size_t back = frame.tail > kContext ? frame.tail - kContext : 0;
    return MarkupOf(std::string_view(page).substr(from, page.size() - back - from));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    norla::fuzz::DefaultMaxLen(argc, argv, 1024);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text =
        norla::DecodeListText(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::vector<norla::ChannelCategory> categories = norla::ParseCustomList(text);
    const auto oneLine = [](const std::string& piece) {
        return piece.find_first_of("\r\n\"'") == std::string::npos;
    };
    for (const norla::ChannelCategory& category : categories) {
        Check(oneLine(category.name), "a category name is one line without quotes");
        for (const norla::ChannelEntry& entry : category.entries)
            Check(oneLine(entry.name) && oneLine(entry.address),
                  "a channel is one line without quotes");
    }
    std::vector<norla::ChannelCategory> plain = categories;
    for (norla::ChannelCategory& category : plain) {
        category.name = "c";
        for (norla::ChannelEntry& entry : category.entries) {
            entry.name = "n";
            entry.address = "http://a";
        }
    }
    int32_t counter = 0;
    int32_t plainCounter = 0;
    const std::string page = norla::BuildChannelPageText(categories, false, counter);
    const std::string plainPage = norla::BuildChannelPageText(plain, false, plainCounter);
    Check(ListMarkup(page) == ListMarkup(plainPage),
          "no markup from the list file reaches the page");
    return 0;
}
