// Where films and episodes were left: kept per item, read back, forgotten near either end.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "player/core/Text.h"
#include "player/films/ResumePositions.h"
#include "tests/support/TempDir.h"

namespace norla {
namespace {

struct KeepCase {
    int64_t position;
    int64_t duration;
    int64_t resumesAt;
};

class ResumePositionsTest : public testing::TestWithParam<KeepCase> {
  protected:
    test::TempDir run_;
    ResumePositions positions_{ResumePositions::FileIn(run_.Path())};
};

TEST_P(ResumePositionsTest, KeepsOnlyPositionsWorthResuming) {
    const KeepCase& c = GetParam();
    const std::string item = Gbk("xtream:演示 Xtream/movie/1001.mp4");
    ASSERT_TRUE(positions_.Keep(item, 600, 3600, 1));
    ASSERT_TRUE(positions_.Keep(item, c.position, c.duration, 2));
    // Read by a second reader, as the next start does.
    EXPECT_EQ(ResumePositions(ResumePositions::FileIn(run_.Path())).Read(item), c.resumesAt);
}

INSTANTIATE_TEST_SUITE_P(Positions, ResumePositionsTest,
                         testing::Values(KeepCase{1200, 3600, 1200},  // in the middle
                                         KeepCase{1200, 0, 1200},     // duration unknown
                                         KeepCase{3, 3600, 0},        // at the start
                                         KeepCase{3595, 3600, 0},     // played to the end
                                         KeepCase{3590, 3600, 0},     // the end's first second
                                         KeepCase{3589, 3600, 3589}));

TEST(ResumePositionsStoreTest, ItemsAreKeptApartAndTheOldestGoFirst) {
    test::TempDir run;
    ResumePositions positions(ResumePositions::FileIn(run.Path()));
    EXPECT_EQ(positions.Read("xtream:a/movie/1.mp4"), 0);  // no file yet
    std::filesystem::create_directories(ResumePositions::FileIn(run.Path()).parent_path());
    // A full file, its entries left at times 0, 1, 2…: one more pushes out the oldest.
    std::string full = "[";
    for (size_t i = 0; i < kMostResumePositions; ++i) {
        full += (i > 0 ? "," : "") + std::string("{\"item\":\"xtream:a/series/") +
                std::to_string(i) + ".mp4\",\"at\":" + std::to_string(100 + i) +
                ",\"when\":" + std::to_string(i) + "}";
    }
    test::WriteFile(ResumePositions::FileIn(run.Path()), full + "]");
    ASSERT_TRUE(positions.Keep("xtream:a/movie/1.mp4", 70, 0, 5000));
    EXPECT_EQ(positions.Read("xtream:a/series/0.mp4"), 0);
    EXPECT_EQ(positions.Read("xtream:a/series/1.mp4"), 101);
    EXPECT_EQ(positions.Read("xtream:a/movie/1.mp4"), 70);

    // A damaged file reads as none kept, and the next Keep writes a good one.
    test::WriteFile(ResumePositions::FileIn(run.Path()), "[{\"item\":");
    EXPECT_EQ(positions.Read("xtream:a/series/1.mp4"), 0);
    ASSERT_TRUE(positions.Keep("xtream:a/series/1.mp4", 50, 0, 1));
    EXPECT_EQ(positions.Read("xtream:a/series/1.mp4"), 50);
}

}  // namespace
}  // namespace norla
