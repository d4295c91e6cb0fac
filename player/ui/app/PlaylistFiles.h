#pragma once
// The user's playlists on the window's side: the remote playlists of the local page fetched anew
// on a worker under the worker wait (the page shown again when a newer copy came), and local
// files the user opens taken into tv.txt when they are channel lists.
#include <QObject>

#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace norla {

class ChannelPages;
class Dialogs;
class SettingsStore;
class StatusLine;
struct PlayerSettings;
struct RunPaths;

struct PlaylistParts {
    QObject& context;  // fetches start from its event loop and end with it
    ChannelPages& pages;
    PlayerSettings& settings;
    SettingsStore& store;
    Dialogs& dialogs;
    const RunPaths& paths;
    StatusLine& status;  // says which list was too large to show
};

class PlaylistFiles {
  public:
    // Hands the channel pages their fetch.
    explicit PlaylistFiles(PlaylistParts parts);
    PlaylistFiles(const PlaylistFiles&) = delete;
    PlaylistFiles& operator=(const PlaylistFiles&) = delete;

    // A local file (absolute path, GBK) the user opened: true when it was taken as a playlist
    // (named in tv.txt and the local page shown, or refused with a message), false when it is
    // media to play.
    bool TakeLocalFile(std::string_view path);

    // A web address the user offered as a playlist ("添加为播放列表"): fetched on a worker and,
    // when it is a channel list, named in tv.txt and the local page shown; otherwise the user is
    // told why. True when it was taken.
    bool TakeWebPlaylist(const std::string& address);

    // The player closes: a fetch under way is abandoned and none starts.
    void Stop() { stop_.request_stop(); }

  private:
    void Fetch(std::vector<std::string> addresses);
    void TellTooLarge(std::string_view name);

    PlaylistParts parts_;
    std::stop_source stop_;
    bool fetching_ = false;
};

}  // namespace norla
