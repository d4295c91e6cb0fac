// The list file to the local channel page: every channel and category is one line without
// quotes, and whatever names and addresses the file holds, the page the browser gets has the
// markup of a page built from plain names, and no more.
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

// The markup characters of the page as the browser reads it (UTF-8).
Markup MarkupOf(const std::string& page) {
    Markup markup;
    for (const char c : norla::ToUtf8(page)) {
        markup.tags += c == '<' || c == '>';
        markup.quotes += c == '"' || c == '\'';
    }
    return markup;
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
    Check(MarkupOf(page) == MarkupOf(plainPage), "no markup from the list file reaches the page");
    return 0;
}
