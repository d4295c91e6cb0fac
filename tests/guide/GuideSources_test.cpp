#include "player/guide/GuideSources.h"

#include <gtest/gtest.h>

#include <chrono>

#include "player/core/DeviceIdentity.h"
#include "tests/support/Compress.h"
#include "tests/support/FixtureServer.h"
#include "tests/support/TempDir.h"

namespace norla {
namespace {

namespace fs = std::filesystem;
constexpr int64_t kNoon = 1797422400;  // 2026-12-16 12:00 UTC

std::string OneShow(const char* channel, const char* title) {
    return std::string(
               "<tv><programme start=\"20261216113000 +0000\" stop=\"20261216123000 "
               "+0000\" channel=\"") +
           channel + "\"><title>" + title + "</title></programme></tv>";
}

TEST(GuidePlaceTest, AddressesNameAFileOrAKeptCopy) {
    const fs::path run = "/run/norla";
    const auto remote = GuidePlaceOf(" http://g/e.xml.gz", run);
    ASSERT_TRUE(remote);
    EXPECT_TRUE(remote->remote);
    EXPECT_EQ(remote->file, run / "guides" / DigestHex("http://g/e.xml.gz"));
    EXPECT_EQ(GuidePlaceOf("/data/e.xml", run)->file, fs::path("/data/e.xml"));
    EXPECT_EQ(GuidePlaceOf("file:///data/a%20b.xml", run)->file, fs::path("/data/a b.xml"));
    EXPECT_FALSE(GuidePlaceOf("e.xml", run));
    EXPECT_FALSE(GuidePlaceOf("ftp://g/e.xml", run));
}

TEST(GuideCopyTest, FetchedKeptAndFetchedAgainOnlyWhenDue) {
    test::FixtureServer server;
    const std::string guide = OneShow("c", "Served");
    server.Reply("/e.xml.gz", test::Compress(guide), "application/gzip");
    server.Reply("/page", "<html>no guide</html>", "text/html");
    test::TempDir run;
    const std::string address = server.Url("/e.xml.gz");
    const fs::path copy = GuideCopyPath(run.Path(), address);
    const auto now = fs::file_time_type::clock::now();
    EXPECT_TRUE(GuideCopyStale(copy, now));

    EXPECT_EQ(FetchGuideCopy(address, run.Path(), {}), GuideFetch::Replaced);
    EXPECT_EQ(test::ReadFile(copy), guide);  // kept as text: read in pieces later
    EXPECT_FALSE(GuideCopyStale(copy, now));
    EXPECT_TRUE(GuideCopyStale(copy, now + std::chrono::hours(13)));

    // An unchanged guide makes the copy fresh again.
    fs::last_write_time(copy, now - std::chrono::hours(13));
    EXPECT_TRUE(GuideCopyStale(copy, now));
    EXPECT_EQ(FetchGuideCopy(address, run.Path(), {}), GuideFetch::Unchanged);
    EXPECT_FALSE(GuideCopyStale(copy, fs::file_time_type::clock::now()));

    // What is no guide, or no answer, leaves the copy alone.
    EXPECT_EQ(FetchGuideCopy(server.Url("/page"), run.Path(), {}), GuideFetch::Refused);
    EXPECT_EQ(FetchGuideCopy(server.Url("/missing"), run.Path(), {}), GuideFetch::Failed);
    EXPECT_FALSE(fs::exists(GuideCopyPath(run.Path(), server.Url("/page"))));

    // The kept copy is read with the host gone.
    server.Reply("/e.xml.gz", "", "text/plain", 500);
    const Guide read = LoadGuides({address}, run.Path(), {{"c", "", ""}}, kNoon);
    ASSERT_NE(read.ListOf(0), nullptr);
    EXPECT_EQ(read.ListOf(0)->at(0).title, "Served");
}

TEST(LoadGuidesTest, AChannelTakesTheFirstGuideThatKnowsIt) {
    test::TempDir run;
    test::WriteFile(run / "first.xml", OneShow("a", "First"));
    test::WriteFile(
        run / "second.xml.gz",
        test::Compress("<tv><channel id=\"x\"><display-name>B</display-name></channel>" +
                       OneShow("a", "Second").substr(4)));
    test::WriteFile(run / "broken.xml", "<tv><programme");
    const std::vector<GuideChannel> channels = {{"a", "", ""}, {"x", "", "b"}, {"none", "", ""}};
    const Guide guide =
        LoadGuides({"http://not.fetched/yet.xml", (run / "broken.xml").string(),
                    (run / "first.xml").string(), "file://" + (run / "second.xml.gz").string()},
                   run.Path(), channels, kNoon);
    ASSERT_NE(guide.ListOf(0), nullptr);
    EXPECT_EQ(guide.ListOf(0)->at(0).title, "First");
    EXPECT_EQ(guide.ListOf(1), nullptr);  // "x" has no programmes
    EXPECT_EQ(guide.ListOf(2), nullptr);
}

}  // namespace
}  // namespace norla
