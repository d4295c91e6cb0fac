#pragma once
// Records what address intake asks of the window: the source menu, switches, page parses and
// requests. Request work runs at once; `meanwhile` plays a newer request arriving during it.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "player/sources/AddressIntake.h"

namespace norla::test {

class RecordingSourceActions : public SourceActions {
  public:
    void ClearSourceMenu() override { ++clears; }
    void FillSourceMenu(const std::vector<SourceEntry>& entries) override { menu = entries; }
    void SwitchSource(int32_t number) override { switched.push_back(number); }
    std::string ParseSite(std::string_view page) override {
        pages.emplace_back(page);
        return parseResult;
    }
    void BeginRequest() override { ++begun; }
    bool RunRequestWork(std::function<void()> work) override {
        work();
        if (!meanwhile)
            return true;
        // A newer request handled during the wait: this one's result is dropped.
        std::function<void()> newer = std::move(meanwhile);
        newer();
        return false;
    }
    int begun = 0;
    std::function<void()> meanwhile;

    int clears = 0;
    std::vector<SourceEntry> menu;
    std::vector<int32_t> switched;
    std::vector<std::string> pages;
    std::string parseResult = "http://parsed/a.m3u8$P#http://parsed/b.m3u8";
};

}  // namespace norla::test
