#pragma once
// Xtream Codes accounts on the window's side: passwords typed into tv.txt moved into the
// protected store at start, the accounts' live channels on the local page from their kept lists,
// the lists fetched anew on a worker under the worker wait (at most hourly, and on "刷新(&R)"),
// and the accounts' item addresses resolved when the engine opens them.
#include <QObject>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "player/sources/PlayRecord.h"

namespace norla {

class ChannelPages;
class SettingsStore;
struct PlayerSettings;
struct RunPaths;

struct XtreamParts {
    QObject& context;  // fetches start from its event loop and end with it
    ChannelPages& pages;
    PlayerSettings& settings;
    SettingsStore& store;
    const RunPaths& paths;
};

class XtreamFiles {
  public:
    // Moves typed passwords and hands the channel pages the accounts' expansion.
    explicit XtreamFiles(XtreamParts parts);
    XtreamFiles(const XtreamFiles&) = delete;
    XtreamFiles& operator=(const XtreamFiles&) = delete;

    // What the play-request worker runs for an item address or an archive request of one (it
    // reaches only copies); empty for any other address.
    using Resolver = std::function<void(PlayRecord& record, std::stop_token stop)>;
    Resolver ResolverFor(std::string_view address) const;

    // The player closes: a fetch under way is abandoned and none starts.
    void Stop() { stop_.request_stop(); }

  private:
    void Refresh(bool forced);

    XtreamParts parts_;
    std::stop_source stop_;
    bool fetching_ = false;
    int64_t lastRefresh_ = 0;
};

}  // namespace norla
