#pragma once
// Test media made once with ffmpeg into the data folder and reused by later runs.
#include <filesystem>
#include <string>
#include <vector>

namespace norla::demo {

struct MediaOptions {
    int segmentCount = 10;
    int segmentSeconds = 2;
    int width = 640;
    int height = 360;
    int filmSeconds = 30;
    int songSeconds = 30;
};

// Runs a program (searched in PATH when `argv[0]` has no "/") with no shell, its output
// discarded; true when it exits with 0.
bool RunProgram(const std::vector<std::string>& argv);

// An MPEG-TS clip of `seconds` with `label` drawn in the middle of its picture (plain letters,
// digits, spaces, '-' and ':'), written under a temporary name first.
bool MakeLabelledClip(const std::filesystem::path& file, const std::string& label,
                      const MediaOptions& options, int seconds);

// Makes what is missing under `media`: live/<clip>/segNNN.ts, vod/<film>.mp4 and .html,
// music/<hash>.mp3 and .lrc, music/<mvhash>.mp4, and css/avatar_big.jpg. Writes each item into a
// temporary name first, so an interrupted run leaves nothing half made. False when ffmpeg failed.
bool MakeMedia(const std::filesystem::path& media, const MediaOptions& options);

}  // namespace norla::demo
