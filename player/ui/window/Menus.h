#pragma once
// The player's seven pop-up menus and the command dispatcher behind them. Check marks, greyed
// states and texts are set by the owners of the options; this class only keeps the items.
#include <QAction>
#include <QMenu>
#include <QPoint>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "player/playback/CommandIds.h"
#include "player/sources/SourceList.h"

namespace norla {

namespace command {
// The films and series window. Kept beside the menus until the playback folder, where the other
// ids live, is free to change.
inline constexpr int32_t kFilms = 20006;
}  // namespace command

// The base filter of the subtitle file dialog.
inline constexpr std::string_view kSubtitleFilter = "*.srt;*.ass;*.ssa;*.smi;*.idx;*.sub;*.sup";

// What each command does. Empty entries do nothing.
struct CommandHandlers {
    std::function<void(int32_t number)> switchSource;
    std::function<void()> openFile;
    std::function<void()> openUrl;
    std::function<void()> togglePlayPause;
    std::function<void()> stop;
    std::function<void()> toggleAlwaysOnTop;
    std::function<void(bool on)> setQuality;
    std::function<void()> toggleFullscreen;
    std::function<void()> properties;
    std::function<void(int32_t command)> setSoundChannel;
    std::function<void(int32_t command)> setAspectRatio;
    std::function<void(bool on)> setHardwareDecoding;
    std::function<void()> refreshPage;
    std::function<void()> editCustomList;
    std::function<void()> playlistManager;
    std::function<void()> films;       // the films and series window
    std::function<void()> switchList;  // between the local and the service's list
    std::function<void(bool on)> setPlayLast;
    std::function<void()> chooseSubtitleFile;
    std::function<void()> openGuide;  // the programme guide window
    std::function<void()> startOver;  // the programme on now from its start
    // "off" or a listed track.
    std::function<void(int32_t command)> chooseSubtitleItem;
};

class Menus : public MenuItems {
  public:
    enum Id { Source = 1, Main, SoundChannel, Ratio, Page, Subtitle, Hardware };

    Menus();
    ~Menus();
    Menus(const Menus&) = delete;
    Menus& operator=(const Menus&) = delete;

    void SetHandlers(CommandHandlers handlers) { handlers_ = std::move(handlers); }

    // Creates the seven menus; later calls do nothing. Option marks are left to their owners.
    void BuildMenus();
    bool Built() const { return main_ != nullptr; }
    void RunCommand(int32_t id);

    // Brings the subtitle menu back to its three base items with "off" checked.
    void ResetSubtitleMenu();
    // Appends a separator and one checkable item per track name (ids from
    // command::kFirstSubtitleTrack up).
    void AppendSubtitleTracks(const std::vector<std::string>& names);
    const std::string& SubtitleFilter() const { return subtitleFilter_; }
    void SetSubtitleFilter(std::string filter) { subtitleFilter_ = std::move(filter); }

    void FillSourceMenu(const std::vector<SourceEntry>& entries);
    void ClearSourceMenu();

    void ShowPageMenu(QPoint screen);
    void ShowMainMenu(QPoint screen);
    void ShowSourceMenu(QPoint screen);

    // Items by command id; unknown ids are ignored (false, empty).
    void SetChecked(int32_t id, bool checked) override;
    bool IsChecked(int32_t id) const override;
    void SetEnabled(int32_t id, bool enabled);
    bool IsEnabled(int32_t id) const;
    void SetText(int32_t id, std::string_view gbk) override;
    std::string Text(int32_t id) const;

    QMenu* Menu(Id id) const;

  private:
    QAction* Add(QMenu* menu, const char* utf8, int32_t id, bool checkable);
    QAction* Find(int32_t id) const;
    void Chosen(QAction* action);
    void Forget(QAction* action);
    void Show(QMenu* menu, QPoint screen);

    CommandHandlers handlers_;
    std::unique_ptr<QMenu> source_;
    std::unique_ptr<QMenu> main_;
    QMenu* sound_ = nullptr;  // submenus are owned by the main menu
    QMenu* ratio_ = nullptr;
    QMenu* subtitle_ = nullptr;
    QMenu* hardware_ = nullptr;
    std::unique_ptr<QMenu> page_;
    std::map<int32_t, QAction*> items_;
    std::string subtitleFilter_{kSubtitleFilter};
};

}  // namespace norla
