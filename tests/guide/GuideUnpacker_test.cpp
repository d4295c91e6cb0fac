/*
 * Tests GuideUnpacker. It takes guide bytes through Feed, plain or gzip-packed once or twice, and
 * hands the text to a sink callback. It stops at a size limit and reports that through Cut. Every
 * case runs both whole and byte by byte through Unpack, which calls Finish after the last Feed and
 * only then reads Cut. Unpack also checks that TextSize equals what the sink received.
 */
#include "player/guide/GuideUnpacker.h"

#include <gtest/gtest.h>

#include "tests/support/Compress.h"

namespace norla {
namespace {

struct Unpacked {
    std::string text;
    bool cut = false;
};

// Whole, or one byte at a time: the text must not depend on how the bytes arrive.
Unpacked Unpack(std::string_view bytes, size_t limit, bool byteByByte) {
    Unpacked out;
    // The sink appends each piece and always returns true, so only the limit or the end of input
    // can stop unpacking.
    GuideUnpacker unpacker(limit, [&out](std::string_view text) {
        out.text.append(text);
        return true;
    });
    if (byteByByte) {
        for (const char c : bytes) {
            // A false Feed ends the loop early, as it does once the limit is reached; Finish still
            // runs after the loop in both modes.
            if (!unpacker.Feed(std::string_view(&c, 1)))
                break;
        }
    } else {
        unpacker.Feed(bytes);
    }
    unpacker.Finish();
    out.cut = unpacker.Cut();
    // TextSize must count exactly the bytes handed to the sink, however the input was split.
    EXPECT_EQ(unpacker.TextSize(), out.text.size());
    return out;
}

TEST(GuideUnpackerTest, PlainPackedAndTwicePackedGiveTheText) {
    const std::string text = "<tv><channel id=\"a\"/></tv>";
    const std::string packed = test::Compress(text);
    struct Case {
        const char* what;
        std::string bytes;
        size_t limit;
        std::string text;
        bool cut;
    };
    // The text is 26 bytes. With limit 5 it gives "<tv><" and sets cut, while a limit of
    // text.size() keeps all 26 with cut false, so reaching the limit exactly is not a cut. A lone
    // first magic byte comes out as text rather than being held back.
    const Case cases[] = {
        {"plain", text, 1000, text, false},
        {"packed", packed, 1000, text, false},
        {"packed twice", test::Compress(packed), 1000, text, false},
        {"bytes after the member are ignored", packed + "trailing", 1000, text, false},
        {"packed, damaged half way: the good bytes", packed.substr(0, packed.size() / 2), 1000, "",
         false},
        {"one byte", "<", 1000, "<", false},
        {"the magic's first byte alone", "\x1F", 1000, "\x1F", false},
        {"nothing", "", 1000, "", false},
        {"plain, cut at the limit", text, 5, text.substr(0, 5), true},
        {"packed, cut at the limit", packed, 5, text.substr(0, 5), true},
        {"exactly the limit", text, text.size(), text, false},

    };
    for (const Case& c : cases) {
        for (const bool byteByByte : {false, true}) {
            const Unpacked out = Unpack(c.bytes, c.limit, byteByByte);
            // A damaged member gives a prefix of the text, however long.
            if (std::string_view(c.what).find("damaged") != std::string_view::npos)
                EXPECT_EQ(text.substr(0, out.text.size()), out.text) << c.what;
            else
                EXPECT_EQ(out.text, c.text) << c.what << (byteByByte ? ", byte by byte" : "");
            EXPECT_EQ(out.cut, c.cut) << c.what;
        }
    }
}

// zlib may take the last input byte and still hold decoded bytes: a cut-off member fed whole
// gives all of them, as it does byte by byte.
TEST(GuideUnpackerTest, ACutMemberGivesTheSameWholeOrByteByByte) {
    // The limit equals the text size, so no case is cut by the limit. Each member is cut 8 to 31
    // bytes short: cut starts at size - 8 and stops before size - 32, so the 8-byte gzip trailer
    // is always gone along with up to 23 bytes of deflate data.
    for (const size_t size : {size_t{40977}, size_t{65636}, size_t{100000}}) {
        const std::string packed = test::Compress(std::string(size, ' '));
        for (size_t cut = packed.size() - 8; cut + 32 > packed.size(); --cut) {
            const std::string bytes = packed.substr(0, cut);
            EXPECT_EQ(Unpack(bytes, size, false).text.size(), Unpack(bytes, size, true).text.size())
                << size << " cut to " << cut;
        }
    }
}

TEST(GuideUnpackerTest, ABombStopsAtTheLimitAndTheSinkCanStopIt) {
    // 64 << 10 is 65536 runs of 1024 spaces, which make the 64 MiB named by the assert's comment.
    const std::string bomb = test::CompressRepeated("<tv>", std::string(1024, ' '), 64 << 10, "");
    ASSERT_LT(bomb.size(), size_t{1} << 20);  // 64 MiB of text
    size_t seen = 0;
    GuideUnpacker unpacker(size_t{8} << 20, [&seen](std::string_view text) {
        seen += text.size();
        return true;
    });
    // Feed returns false once the 8 MiB limit is reached, and the sink has seen exactly 8 << 20
    // bytes, not a chunk beyond it.
    EXPECT_FALSE(unpacker.Feed(bomb));
    EXPECT_TRUE(unpacker.Cut());
    EXPECT_EQ(seen, size_t{8} << 20);

    size_t calls = 0;
    // This sink refuses on its third call. Feed then returns false, and Cut stays false because
    // the sink stopped it, not the limit.
    GuideUnpacker stopped(size_t{8} << 20, [&calls](std::string_view) { return ++calls < 3; });
    EXPECT_FALSE(stopped.Feed(bomb));
    EXPECT_EQ(calls, 3u);
    EXPECT_FALSE(stopped.Cut());
}

}  // namespace
}  // namespace norla
