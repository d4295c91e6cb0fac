/*
 * Checks how catch-up settings are read: CatchupModeNamed maps a name to a mode, CatchupAttributes
 * keeps only catch-up keys through Take, and ResolveCatchup merges an entry's attributes over its
 * playlist header's into a CatchupRule. ResolveCatchup also reports whether any catch-up was
 * named, and turns its time values from hours into seconds.
 */
#include "player/catchup/CatchupRule.h"

#include <gtest/gtest.h>

namespace norla {
namespace {

// Every pair must be accepted by Take, so a key outside the catch-up set fails the test at once
// instead of silently dropping out of a case.
CatchupAttributes Attributes(std::initializer_list<std::pair<const char*, const char*>> pairs) {
    CatchupAttributes out;
    for (const auto& [key, value] : pairs)
        EXPECT_TRUE(out.Take(key, value)) << key;
    return out;
}

// Names match regardless of case and surrounding spaces, several aliases lead to Shift and
// Flussonic, and an unknown or empty name gives None.
TEST(CatchupRule, ModesByName) {
    const std::pair<const char*, CatchupMode> cases[] = {
        {"default", CatchupMode::Default},
        {"APPEND", CatchupMode::Append},
        {"shift", CatchupMode::Shift},
        {"timeshift", CatchupMode::Shift},
        {"flussonic", CatchupMode::Flussonic},
        {"flussonic-hls", CatchupMode::Flussonic},
        {"flussonic-ts", CatchupMode::Flussonic},
        {"fs", CatchupMode::Flussonic},
        {"xc", CatchupMode::Xc},
        {" vod ", CatchupMode::Vod},
        {"archive", CatchupMode::None},
        {"", CatchupMode::None},
    };
    for (const auto& [name, mode] : cases)
        EXPECT_EQ(CatchupModeNamed(name), mode) << name;
}

// Expected rules list mode, source, days, correction and shift, the last two in seconds from
// hours: 0.5 becomes 1800, +1 becomes 3600, -2.5 becomes -9000.
TEST(CatchupRule, EntryAttributesOverTheHeaders) {
    struct Case {
        const char* what;
        CatchupAttributes entry;
        CatchupAttributes header;
        bool named;
        CatchupRule expected;
    };
    // An entry's value wins over the header's and days alone imply Shift. Vod without a source
    // gets {catchup-id}, huge days are capped at kMostCatchupDays, and a 25-hour shift or a
    // correction with a unit drops to zero. With catchup-type append and catchup shift the mode is
    // Append; a guide shift alone is named with mode None and zero days; an unknown mode is not
    // named even with days.
    const Case cases[] = {
        {"an entry of its own",
         Attributes({{"catchup", "default"},
                     {"catchup-source", "http://a/{utc}"},
                     {"catchup-days", "7"},
                     {"catchup-correction", "0.5"},
                     {"tvg-shift", "+1"}}),
         {},
         true,
         {CatchupMode::Default, "http://a/{utc}", 7, 1800, 3600}},
        {"catchup-type, and catchup first",
         Attributes({{"catchup-type", "append"}, {"catchup", "shift"}}),
         {},
         true,
         {CatchupMode::Append, "", kDefaultCatchupDays, 0, 0}},
        {"the header's defaults",
         Attributes({{"catchup-source", "?utc={utc}"}}),
         Attributes({{"catchup", "append"},
                     {"catchup-days", "3"},
                     {"tvg-shift", "-2.5"},
                     {"catchup-correction", "-1"}}),
         true,
         {CatchupMode::Append, "?utc={utc}", 3, -3600, -9000}},
        {"the entry's timeshift days over the header's catchup-days",
         Attributes({{"timeshift", "2"}}),
         Attributes({{"catchup", "xc"}, {"catchup-days", "9"}}),
         true,
         {CatchupMode::Xc, "", 2, 0, 0}},
        {"days alone name the shift form",
         Attributes({{"tvg-rec", "4"}}),
         {},
         true,
         {CatchupMode::Shift, "", 4, 0, 0}},
        {"vod defaults to the catch-up id",
         Attributes({{"catchup", "vod"}}),
         {},
         true,
         {CatchupMode::Vod, "{catchup-id}", kDefaultCatchupDays, 0, 0}},
        {"a guide shift alone",
         Attributes({{"tvg-shift", "8"}}),
         {},
         true,
         {CatchupMode::None, "", 0, 0, 8 * 3600}},
        {"days beyond belief",
         Attributes({{"catchup", "shift"}, {"catchup-days", "99999999999"}}),
         {},
         true,
         {CatchupMode::Shift, "", kMostCatchupDays, 0, 0}},
        {"shifts that are no hours",
         Attributes({{"catchup", "shift"}, {"tvg-shift", "25"}, {"catchup-correction", "1h"}}),
         {},
         true,
         {CatchupMode::Shift, "", kDefaultCatchupDays, 0, 0}},
        {"an unknown mode",
         Attributes({{"catchup", "magic"}, {"catchup-days", "3"}}),
         {},
         false,
         {}},
        {"nothing", {}, {}, false, {}},
    };
    for (const Case& c : cases) {
        CatchupRule rule;
        // The rule is compared only when something was named; for unnamed cases its contents are
        // left unchecked.
        EXPECT_EQ(ResolveCatchup(c.entry, c.header, rule), c.named) << c.what;
        if (c.named) {
            EXPECT_EQ(rule, c.expected) << c.what;
        }
    }
}

// Take answers whether a key belongs to catch-up and stores only those, which Empty then reflects.
TEST(CatchupRule, TakesOnlyItsAttributes) {
    CatchupAttributes attributes;
    EXPECT_FALSE(attributes.Take("tvg-id", "x"));
    EXPECT_TRUE(attributes.Empty());
    EXPECT_TRUE(attributes.Take("tvg-rec", "3"));
    EXPECT_FALSE(attributes.Empty());
}

}  // namespace
}  // namespace norla
