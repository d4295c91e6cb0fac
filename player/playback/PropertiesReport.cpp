/*
 * Turns the engine's answers into the text of the properties window. ReadPropertiesValues takes a
 * snapshot of the state, size, aspect, frame rate, channel and file size; BuildPropertiesReport
 * lays them out in sections. The guide stays empty until the caller fills it.
 */
#include "player/playback/PropertiesReport.h"

#include <charconv>
#include <cstdio>
#include <utility>

#include "player/core/Text.h"

namespace norla {
namespace {

// Like the C library's reading of a number: leading digits count, anything else is 0.
int64_t LeadingNumber(std::string_view text) {
    int64_t value = 0;
    // When there is no leading digit or the number overflows, from_chars leaves the value at 0.
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

std::string ChannelLine(std::string_view channel) {
    if (channel == "1")
        return Gbk("    声道：左声道\r\n");
    if (channel == "2")
        return Gbk("    声道：右声道\r\n");
    if (channel == "3")
        return Gbk("    声道：左右混合\r\n");
    // Any other value, empty included, shows as stereo.
    return Gbk("    声道：立体声\r\n");
}

}  // namespace

PropertiesValues ReadPropertiesValues(const PlayerEngine& engine, std::string deviceUuid,
                                      std::string title) {
    PropertiesValues values;
    values.state = engine.GetState();
    values.videoWidth = engine.GetVideoWidth();
    values.videoHeight = engine.GetVideoHeight();
    values.aspectRatio = engine.GetConfig(EngineConfig::AspectRatio);
    values.frameRate = engine.GetConfig(EngineConfig::FrameRate);
    values.soundChannel = engine.GetConfig(EngineConfig::SoundChannel);
    values.fileSize = engine.GetConfig(EngineConfig::FileSize);
    values.deviceUuid = std::move(deviceUuid);
    values.title = std::move(title);
    return values;
}

std::string BuildPropertiesReport(const PropertiesValues& values) {
    // An engine without a window answers state 0, so it also gets this text.
    if (values.state < 1)
        return Gbk("没有任何信息");
    std::string report = Gbk(" 视频\r\n");
    report += Gbk("    分辨率：") + std::to_string(values.videoWidth) + " x " +
              std::to_string(values.videoHeight) + "\r\n";
    // "16;9" shows as "16:9".
    report += Gbk("    纵横比：") + ReplaceAll(values.aspectRatio, ";", ":") + "\r\n";
    report += Gbk("    实时帧率：") + values.frameRate + "\r\n";
    report += "\r\n\r\n";
    report += Gbk(" 音频\r\n");
    report += ChannelLine(values.soundChannel);
    report += "\r\n\r\n";
    report += Gbk(" 其他\r\n");
    report += Gbk("    设备UUID：") + values.deviceUuid + "\r\n";
    report += Gbk("    文件大小：") + FormatFileSize(LeadingNumber(values.fileSize)) + "\r\n";
    report += Gbk("    文件名称：") + values.title;
    // The programme section is appended only when the caller filled the guide.
    if (!values.guide.empty())
        report += Gbk("\r\n\r\n\r\n 节目\r\n") + values.guide;
    return report;
}

std::string FormatFileSize(int64_t bytes) {
    const auto n = static_cast<double>(bytes);
    double shown = n;
    const char* unit = "B";
    if (n >= 1073741824.0) {
        shown = n / 1073741824.0;
        unit = "GB";
    } else if (n >= 1048576.0) {
        shown = n / 1048576.0;
        unit = "MB";
    } else if (n >= 1024.0) {
        shown = n / 1024.0;
        unit = "KB";
    }
    // Only byte counts past 1024 GB get here, since every smaller unit divides down below 1024;
    // exactly 1024 GB still shows as "1024 GB".
    if (shown > 1024.0)
        return Gbk("未知");
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", shown);
    std::string number(text);
    // The trailing zeros go, then a bare point: 1536 gives "1.50", then "1.5 KB"; 100 gives
    // "100.00", then "100 B". The loop stops at the point, so zeros before it stay.
    while (number.back() == '0')
        number.pop_back();
    if (number.back() == '.')
        number.pop_back();
    // A tiny negative value prints as "-0.00" and would otherwise end as "-0".
    if (number == "-0")
        number = "0";
    return number + " " + unit;
}

}  // namespace norla
