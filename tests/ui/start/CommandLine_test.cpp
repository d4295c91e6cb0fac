#include "player/ui/start/CommandLine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace norla {
namespace {

CommandLine Parse(std::vector<const char*> words) {
    words.insert(words.begin(), "norla");
    return ParseCommandLine(static_cast<int>(words.size()), words.data());
}

TEST(CommandLineTest, AddressesStayAsGivenAndFilesBecomeAbsoluteFileAddresses) {
    const std::string here = "file://" + std::filesystem::current_path().string();
    struct Case {
        const char* word;
        std::string item;
    };
    const std::vector<Case> cases = {
        {"https://h/live.m3u8?k=1", "https://h/live.m3u8?k=1"},
        {"p2p://h/c", "p2p://h/c"},
        {"vod:123", "vod:123"},
        {"file:///srv/a.mp4", "file:///srv/a.mp4"},
        // "#" and "$" separate sources and labels in an address text.
        {"/srv/a b#1$x.mp4", "file:///srv/a%20b%231%24x.mp4"},
        {"clip.mp4", here + "/clip.mp4"},
        {"../up/./clip.ts",
         "file://" + std::filesystem::current_path().parent_path().string() + "/up/clip.ts"},
        // A colon after a slash is part of a file name, not a scheme.
        {"dir/a:b.mp4", here + "/dir/a:b.mp4"},
        {"-", here + "/-"},
    };
    for (const Case& c : cases) {
        const CommandLine line = Parse({c.word});
        ASSERT_EQ(line.items.size(), 1u) << c.word;
        EXPECT_EQ(line.items[0], c.item) << c.word;
        EXPECT_TRUE(line.errors.empty()) << c.word;
    }
}

TEST(CommandLineTest, OptionsUnknownWordsAndControlCharacters) {
    const CommandLine line =
        Parse({"--verbose", "--bogus", "http://h/a\nb", "http://h/ok", "--", "--help", ""});
    EXPECT_TRUE(line.verbose);
    EXPECT_FALSE(line.help);  // after "--" it is a file name
    EXPECT_EQ(line.items.size(), 2u);
    EXPECT_EQ(line.items[0], "http://h/ok");
    EXPECT_EQ(line.items[1], "file://" + (std::filesystem::current_path() / "--help").string());
    ASSERT_EQ(line.errors.size(), 2u);
    EXPECT_EQ(line.errors[0], "unknown option --bogus");

    EXPECT_TRUE(Parse({"-h"}).help);
    EXPECT_TRUE(Parse({"--version"}).version);
    // Qt's own options are not the player's: the toolkit never sees the command line.
    EXPECT_EQ(Parse({"-platform", "offscreen"}).errors.size(), 1u);
}

}  // namespace
}  // namespace norla
