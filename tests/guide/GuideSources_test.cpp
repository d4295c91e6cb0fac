/*
 * Checks where guides are kept and how they are fetched and loaded. GuidePlaceOf maps an address
 * to a local file or to a kept copy under the run folder, and FetchGuideCopy downloads from a
 * local fixture server, reporting Replaced, Unchanged, Refused or Failed. GuideCopyStale says when
 * a copy is due again. A gzip bomb shows that fetching keeps the packed bytes and reading stays
 * within a memory bound; KeptCopyNames and PruneKeptCopies decide which copies survive, and
 * LoadGuides gives each channel the first guide in order that knows it.
 */
#include "player/guide/GuideSources.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>

#include "player/core/DeviceIdentity.h"
#include "player/guide/GuideReader.h"
#include "player/guide/KeptCopies.h"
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
    // The leading space is trimmed, and a remote address is kept under guides/ with DigestHex of
    // the trimmed address as its name.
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
    // No copy exists yet, so it counts as stale.
    EXPECT_TRUE(GuideCopyStale(copy, now));

    EXPECT_EQ(FetchGuideCopy(address, run.Path(), {}), GuideFetch::Replaced);
    EXPECT_EQ(test::ReadFile(copy), test::Compress(guide));  // kept as sent: read in pieces later
    EXPECT_FALSE(GuideCopyStale(copy, now));
    // Fresh right after the fetch, stale 13 hours later.
    EXPECT_TRUE(GuideCopyStale(copy, now + std::chrono::hours(13)));

    // An unchanged guide makes the copy fresh again.
    fs::last_write_time(copy, now - std::chrono::hours(13));
    EXPECT_TRUE(GuideCopyStale(copy, now));
    EXPECT_EQ(FetchGuideCopy(address, run.Path(), {}), GuideFetch::Unchanged);
    EXPECT_FALSE(GuideCopyStale(copy, fs::file_time_type::clock::now()));

    // What is no guide, or no answer, leaves the copy alone.
    EXPECT_EQ(FetchGuideCopy(server.Url("/page"), run.Path(), {}), GuideFetch::Refused);
    // An HTML page is refused and a missing path fails; neither leaves a copy.
    EXPECT_EQ(FetchGuideCopy(server.Url("/missing"), run.Path(), {}), GuideFetch::Failed);
    EXPECT_FALSE(fs::exists(GuideCopyPath(run.Path(), server.Url("/page"))));

    // The kept copy is read with the host gone.
    server.Reply("/e.xml.gz", "", "text/plain", 500);
    // The server now answers 500, so the guide must come from the kept copy.
    const Guide read = LoadGuides({address}, run.Path(), {{"c", "", ""}}, kNoon);
    ASSERT_NE(read.ListOf(0), nullptr);
    EXPECT_EQ(read.ListOf(0)->at(0).title, "Served");
}

// Kilobytes of this process's memory: "VmRSS" now, "VmHWM" its peak since the last reset.
size_t StatusKb(const std::string& key) {
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word) {
        if (word == key + ":") {
            size_t kb = 0;
            status >> kb;
            return kb;
        }
    }
    return 0;
}

// A small gzip member that unpacks past the guide text cap: the fetch keeps it packed, the read
// stops at the cap, and the process's peak memory stays far below either size.
TEST(GuideCopyTest, AGzipBombIsKeptSmallAndReadInBoundedMemory) {
    constexpr size_t kPiece = 4096;
    // 1024 pieces of 4096 bytes past the cap: the unpacked text exceeds kLargestGuideText by 4
    // MiB.
    const size_t pieces = kLargestGuideText / kPiece + 1024;
    std::string head = OneShow("c", "Before");
    // The closing "</tv>" is cut off so the padding goes inside the tv element, and the tag comes
    // only after it.
    head.resize(head.size() - std::string_view("</tv>").size());
    const std::string bomb =
        test::CompressRepeated(head, std::string(kPiece, ' '), pieces, "</tv>");
    test::FixtureServer server;
    server.Reply("/bomb.xml.gz", bomb, "application/gzip");
    test::TempDir run;
    const std::string address = server.Url("/bomb.xml.gz");

    // On Linux, writing 5 to clear_refs resets VmHWM to the current resident size.
    ASSERT_TRUE(std::ofstream("/proc/self/clear_refs") << "5");  // the peak starts from now
    const size_t before = StatusKb("VmRSS");
    EXPECT_EQ(FetchGuideCopy(address, run.Path(), {}), GuideFetch::Replaced);
    const fs::path copy = GuideCopyPath(run.Path(), address);
    EXPECT_EQ(fs::file_size(copy), bomb.size());
    const GuideRead read = ReadGuideFile(copy, {{"c", "", ""}}, kNoon);
    EXPECT_FALSE(read.complete);
    EXPECT_EQ(read.fault, "larger than a guide may be");
    ASSERT_NE(read.guide.ListOf(0), nullptr);  // what came before the cut is kept
    EXPECT_EQ(read.guide.ListOf(0)->at(0).title, "Before");
    const size_t peakKb = StatusKb("VmHWM");
    ASSERT_GT(peakKb, 0u);
    // The peak may grow at most 64 MiB (64 << 10 kB) over the start; std::min keeps the
    // subtraction from wrapping below zero.
    EXPECT_LT(peakKb - std::min(peakKb, before), size_t{64} << 10) << "peak " << peakKb << " kB";
}

TEST(GuideCopyTest, ASecondFetchOfAnUnchangedGuideReplacesNothing) {
    test::FixtureServer server;
    server.Reply("/a.xml", OneShow("c", "A"), "text/xml");
    test::TempDir run;
    const std::string address = server.Url("/a.xml");
    EXPECT_EQ(FetchGuideCopy(address, run.Path(), {}), GuideFetch::Replaced);
    EXPECT_EQ(FetchGuideCopy(address, run.Path(), {}), GuideFetch::Unchanged);
    server.Reply("/a.xml", OneShow("c", "B"), "text/xml");
    // Changed bytes replace the copy again.
    EXPECT_EQ(FetchGuideCopy(address, run.Path(), {}), GuideFetch::Replaced);
    // Nothing but the copy is left in the folder.
    size_t files = 0;
    // Only the copy is in guides/: no temporary file is left behind.
    for (const auto& entry : fs::directory_iterator(run / "guides")) {
        ++files;
        EXPECT_EQ(entry.path(), GuideCopyPath(run.Path(), address));
    }
    EXPECT_EQ(files, 1u);
}

TEST(KeptCopiesTest, CopiesNoListNamesGoAndTheOldestGoPastTheCap) {
    test::TempDir run;
    const std::vector<std::string> lists = {"http://h/a.m3u", "http://h/b.m3u"};
    const std::vector<std::string> guides = {"http://g/a.xml", "/data/local.xml"};
    const std::vector<std::string> keep = KeptCopyNames(lists, guides, run.Path());
    ASSERT_EQ(keep.size(), 3u);  // a local guide has no copy
    fs::create_directories(run / "lists");
    fs::create_directories(run / "guides");
    const auto now = fs::file_time_type::clock::now();
    const auto write = [&](const fs::path& file, size_t size, int hoursOld) {
        test::WriteFile(file, std::string(size, 'x'));
        fs::last_write_time(file, now - std::chrono::hours(hoursOld));
    };
    const fs::path listA = run / "lists" / DigestHex("http://h/a.m3u");
    const fs::path listB = run / "lists" / DigestHex("http://h/b.m3u");
    const fs::path guideA = run / "guides" / DigestHex("http://g/a.xml");
    const fs::path gone = run / "guides" / DigestHex("http://g/old.xml");
    const fs::path partial = run / "guides" / (DigestHex("http://g/a.xml") + ".tmp-abcdef");
    const fs::path left = run / "guides" / (DigestHex("http://g/b.xml") + ".tmp-abcdef");
    write(listA, 300, 1);
    write(listB, 300, 3);
    write(guideA, 300, 2);
    write(gone, 300, 0);
    write(partial, 300, 0);
    write(left, 300, 5);
    // The cap of 1000 is above the 900 bytes kept, so only files outside keep go: the old guide
    // and the temporary file of a name not kept, while the temporary file of a kept name stays.
    PruneKeptCopies(run.Path(), keep, 1000);
    EXPECT_FALSE(fs::exists(gone));
    EXPECT_TRUE(fs::exists(partial));  // a download under way
    EXPECT_FALSE(fs::exists(left));    // one a stopped player left
    EXPECT_TRUE(fs::exists(listA) && fs::exists(listB) && fs::exists(guideA));
    // 900 bytes kept; a cap of 700 takes the oldest copy.
    PruneKeptCopies(run.Path(), keep, 700);
    // At 700, listB, the oldest at 3 hours, goes and leaves 600 bytes.
    EXPECT_FALSE(fs::exists(listB));
    EXPECT_TRUE(fs::exists(listA) && fs::exists(guideA));
}

// The unfetched remote guide has no copy and broken.xml reads nothing, so "a" takes First from
// first.xml although second.xml also has a programme for it; "x" matches second.xml's channel but
// has no programmes there, and "none" is in no guide.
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
