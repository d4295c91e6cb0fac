#pragma once
// Where each film and episode was left, kept in the run directory by item address, so that it
// resumes there. Positions near either end are not kept: the start is no place to resume, and
// an item played to its last seconds counts as seen.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace norla {

// Earlier than this, there is nothing worth resuming.
inline constexpr int64_t kLeastResumeSeconds = 5;
// Within this much of the end, the item counts as played to its end.
inline constexpr int64_t kEndSeconds = 10;
// Items remembered; the ones left longest ago go first.
inline constexpr size_t kMostResumePositions = 2000;

// True when `position` lies within the last kEndSeconds of a known `duration`.
bool PlayedToEnd(int64_t position, int64_t duration);

class ResumePositions {
  public:
    explicit ResumePositions(std::filesystem::path file) : file_(std::move(file)) {}
    // "<run>/xtream/positions.json".
    static std::filesystem::path FileIn(const std::filesystem::path& runDirectory);

    // Seconds to resume `item` at; 0 when none is kept.
    int64_t Read(std::string_view item) const;
    // Keeps where `item` is (`now` orders forgetting); a position near either end forgets it.
    bool Keep(std::string_view item, int64_t position, int64_t duration, int64_t now);

  private:
    std::filesystem::path file_;
};

}  // namespace norla
