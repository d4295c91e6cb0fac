#pragma once
// The text of the properties window: a snapshot of what the engine plays.
#include <cstdint>
#include <string>

#include "player/playback/PlayerEngine.h"

namespace norla {

// The engine's answers the report is made of, as they come.
struct PropertiesValues {
    int32_t state = 0;
    int32_t videoWidth = 0;
    int32_t videoHeight = 0;
    std::string aspectRatio;  // "w;h" or empty
    std::string frameRate;
    std::string soundChannel;
    std::string fileSize;  // decimal byte count
    std::string deviceUuid;
    std::string title;
    std::string guide{};  // the programme guide's now and next lines, when it knows the channel
};

PropertiesValues ReadPropertiesValues(const PlayerEngine& engine, std::string deviceUuid,
                                      std::string title);

// "没有任何信息" when nothing is loaded; otherwise the video, audio and other sections with
// "\r\n" line ends.
std::string BuildPropertiesReport(const PropertiesValues& values);

// 1023 B, 1 KB, 1.5 KB, 1 MB, 1 GB; "未知" above 1024 GB.
std::string FormatFileSize(int64_t bytes);

}  // namespace norla
