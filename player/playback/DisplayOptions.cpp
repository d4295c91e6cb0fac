#include "player/playback/DisplayOptions.h"

#include <limits>

#include "player/core/Settings.h"
#include "player/core/Text.h"

namespace norla {
namespace {

void CheckOne(MenuItems& menus, int32_t first, int32_t last, int32_t chosen) {
    for (int32_t id = first; id <= last; ++id)
        menus.SetChecked(id, id == chosen);
}

}  // namespace

std::string HardwareItemText(std::string_view status, std::string_view detail) {
    if (status == "1" && !detail.empty())
        return Gbk("开启[") + std::string(detail) + "]";
    if (status == "2")
        return Gbk("开启[未知错误]");
    if (status == "3")
        return Gbk("开启[设备不支持]");
    if (status == "4")
        return Gbk("开启[格式不支持]");
    if (status == "5")
        return Gbk("开启[操作系统不支持]");
    if (status == "6")
        return Gbk("开启[解码器不支持]");
    return Gbk("开启");
}

DisplayOptions::DisplayOptions(PlayerEngine& engine, PlayerSettings& settings, SettingsStore& store,
                               MenuItems& menus)
    : engine_(engine), settings_(settings), store_(store), menus_(menus) {}

void DisplayOptions::ApplyStored() {
    SetSoundChannel(settings_.sound);
    SetQualityEnhancement(settings_.quality);
    SetAspectRatio(settings_.ratio);
    SetHardwareDecoding(settings_.hard);
}

void DisplayOptions::Persist(const IntSetting& setting, int32_t value) {
    // The options are re-applied on every open: only a value the store does not hold yet is
    // written. The store is read once per option; a value outside every option's range stands
    // for one it does not hold.
    constexpr int32_t kNotStored = std::numeric_limits<int32_t>::min();
    auto held = stored_.find(setting.name);
    if (held == stored_.end())
        held = stored_.emplace(setting.name, store_.ReadSettingInt(setting.name, kNotStored)).first;
    if (held->second != value && WriteSetting(store_, setting, value))
        held->second = value;
}

void DisplayOptions::SetSoundChannel(int32_t command) {
    settings_.sound = command;
    if (command >= command::kStereo && command <= command::kMixed) {
        CheckOne(menus_, command::kStereo, command::kMixed, command);
        engine_.SetConfig(EngineConfig::SoundChannel, std::to_string(command - command::kStereo));
    }
    Persist(setting::kSound, command);
}

void DisplayOptions::SetAspectRatio(int32_t command) {
    settings_.ratio = command;
    if (command >= command::kRatio4x3 && command <= command::kRatioAuto) {
        CheckOne(menus_, command::kRatio4x3, command::kRatioAuto, command);
        // Automatic names no ratio at all, so each media shows at its own: a ratio set for one
        // media, or while nothing was loaded, would stay for every later one.
        const char* ratio = command == command::kRatio4x3    ? "4;3"
                            : command == command::kRatio16x9 ? "16;9"
                                                             : "";
        engine_.SetConfig(EngineConfig::AspectOverride, ratio);
    }
    Persist(setting::kRatio, command);
}

void DisplayOptions::SetHardwareDecoding(int32_t onOff) {
    if (onOff == 1) {
        settings_.hard = 1;
        engine_.SetConfig(EngineConfig::HardwareDecoding, "1");
        engine_.SetConfig(EngineConfig::HardwareMethod, "CUDA");
        menus_.SetChecked(command::kHardOff, false);
        menus_.SetChecked(command::kHardOn, true);
        ShowHardwareOutcome();
    } else {
        engine_.SetConfig(EngineConfig::HardwareDecoding, "0");
        settings_.hard = 0;
        menus_.SetChecked(command::kHardOff, true);
        menus_.SetChecked(command::kHardOn, false);
        menus_.SetText(command::kHardOn, Gbk("开启"));
    }
    Persist(setting::kHard, settings_.hard);
}

void DisplayOptions::ShowHardwareOutcome() {
    if (settings_.hard != 1)
        return;  // the item reads plain "on" while hardware decoding is off
    const std::string detail = engine_.GetConfig(EngineConfig::HardwareDetail);
    const std::string status = engine_.GetConfig(EngineConfig::HardwareStatus);
    menus_.SetText(command::kHardOn, HardwareItemText(status, detail));
}

void DisplayOptions::SetQualityEnhancement(int32_t onOff) {
    settings_.quality = onOff;
    menus_.SetChecked(command::kQuality, onOff != 0);
    engine_.SetConfig(EngineConfig::QualityEnhance, std::to_string(onOff));
    Persist(setting::kQuality, onOff);
}

void DisplayOptions::ToggleAlwaysOnTop() {
    const bool on = !menus_.IsChecked(command::kAlwaysOnTop);
    menus_.SetChecked(command::kAlwaysOnTop, on);
    if (keepOnTop_)
        keepOnTop_(on);
}

}  // namespace norla
