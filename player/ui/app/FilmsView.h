#pragma once
// Films and series of the Xtream accounts on the player's side: the "影视" window, where each
// film and episode was left (kept while it plays, resumed when it opens again), and the next
// episode offered when one has played to its end.
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>

namespace norla {

class FilmsWindow;
class NextEpisodePrompt;
class PlaybackController;
class PlayerEngine;
class SettingsStore;
class StatusLine;
struct RunPaths;

struct FilmsViewParts {
    QWidget& window;  // owns the films window and the prompt
    PlayerEngine& engine;
    PlaybackController& controller;
    const std::string& lastAddress;  // the item address of what plays
    const SettingsStore& store;
    const RunPaths& paths;
    StatusLine& status;
    // The player's play entry point: an address with its title (GBK).
    std::function<void(const std::string& address, const std::string& title)> play;
};

class FilmsView {
  public:
    explicit FilmsView(FilmsViewParts parts);
    ~FilmsView();
    FilmsView(const FilmsView&) = delete;
    FilmsView& operator=(const FilmsView&) = delete;

    void OpenWindow();
    // Every state the engine reports, after the playback controller has seen it.
    void StateChanged(int32_t state);
    // The player closes: where the item was is kept and the window's fetches end.
    void Stop();

  private:
    void Sample();
    // What played is left (its position kept, or forgotten when it ended).
    void Leave(bool ended);
    void OfferNext(const std::string& item);

    FilmsViewParts parts_;
    QTimer sampler_;
    std::string item_;  // the film or episode that plays, else empty
    int64_t position_ = 0;
    int64_t duration_ = 0;
    int64_t keptPosition_ = -1;
    bool sampled_ = false;
    bool resumed_ = false;
    QPointer<FilmsWindow> films_;
    QPointer<NextEpisodePrompt> prompt_;
};

}  // namespace norla
