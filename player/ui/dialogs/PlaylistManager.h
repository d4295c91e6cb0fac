#pragma once
// The "播放列表管理" window: the user's playlists, guides and Xtream Codes accounts as tv.txt
// names them, with their state, and the buttons that add, rename, reorder, refresh and remove
// them. An account is tried (logged in on a worker) before it is saved; its password goes into
// the protected settings store, never into tv.txt.
#include <QTableWidget>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "player/xtream/SourceLines.h"
#include "player/xtream/SourceState.h"
#include "player/xtream/XtreamAccount.h"

namespace norla {

class SettingsStore;

class PlaylistManagerWindow : public QWidget {
    Q_OBJECT
  public:
    // `changed` runs after every saved change (the local page is shown again).
    PlaylistManagerWindow(QWidget* owner, std::filesystem::path runDirectory, SettingsStore& store,
                          std::function<void()> changed);

    // What the buttons do once they have asked for their texts; rows are those of the table.
    // A failure comes back as the text shown to the user (GBK), success as "".
    std::string AddSource(SourceKind kind, std::string name, std::string address);
    std::string AddAccount(std::string name, std::string server, std::string user,
                           std::string password);
    std::string EditAccount(int row, std::string server, std::string user, std::string password);
    std::string Rename(int row, std::string name);
    std::string Move(int row, bool up);
    std::string Remove(int row);
    std::string Refresh(int row);

    QTableWidget* Table() const { return table_; }
    void Reload();
    // Counts the channels of every source's copy on a worker, then shows them.
    void CountChannels();

  private:
    void AskToAdd(SourceKind kind);
    void AskForAccount(int row);
    void Tell(const std::string& failure);
    std::string Save(SourceListFile& list);
    // Logs in with what the user typed (the stored password when none); "" when it worked, and
    // the password is stored then.
    std::string TryAccount(const std::string& server, const std::string& user,
                           const std::string& password, XtreamAccount& account);
    int SelectedRow() const;

    std::filesystem::path runDirectory_;
    SettingsStore& store_;
    std::function<void()> changed_;
    QTableWidget* table_;
    // By kind and address: what the copies held when last counted, and why the last refresh
    // failed (until one works).
    std::map<std::string, SourceState> states_;
    std::map<std::string, std::string> failures_;
};

}  // namespace norla
