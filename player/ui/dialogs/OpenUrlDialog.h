#pragma once
// The open-URL window: a label, an editable drop-down list of the addresses opened by hand
// (newest first, then the clear entry) and OK / Cancel picture buttons.
#include <QComboBox>
#include <QPointer>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <string>

#include "player/sources/PlayRecord.h"
#include "player/sources/UrlHistory.h"

namespace norla {

class ImageButton;

class OpenUrlWindow : public QWidget {
    Q_OBJECT
  public:
    OpenUrlWindow(QWidget* owner, const std::filesystem::path& historyFile);

    void LoadUrlHistory();
    void OnHistorySelect(int index);
    QComboBox* List() const { return list_; }
    ImageButton* OkButton() const { return ok_; }
    ImageButton* CancelButton() const { return cancel_; }
    ImageButton* AddPlaylistButton() const { return addPlaylist_; }
    UrlHistory& History() { return history_; }

  Q_SIGNALS:
    void confirmed(const QString& fieldText);
    void addAsPlaylist(const QString& fieldText);

  protected:
    // Esc closes it, as it closes every dialog.
    void keyPressEvent(QKeyEvent* event) override;

  private:
    UrlHistory history_;
    QComboBox* list_;
    ImageButton* ok_;
    ImageButton* cancel_;
    ImageButton* addPlaylist_;
};

// Opens the window (one at a time) and plays what is confirmed through MainTimer::Play.
class OpenUrlDialog {
  public:
    // `startPlayTimer` runs its routine once, 300 ms later (MainTimer::Play).
    using PlayTimer = std::function<void(std::function<void()> routine)>;
    using PlayAddress = std::function<void(const std::string& address)>;

    OpenUrlDialog(QWidget* owner, std::filesystem::path historyFile, PlayRecord& record,
                  PlayTimer startPlayTimer, PlayAddress playAddress);
    ~OpenUrlDialog();

    void OpenUrlWindow();
    void ConfirmOpenUrl(const QString& fieldText);
    void CloseOpenUrlWindow();
    // "添加为播放列表": the field's web address is taken into tv.txt when it is a channel list;
    // the handler says so, or why not, and closes the window when it was taken.
    using AddPlaylist = std::function<bool(const std::string& address)>;
    void SetAddPlaylist(AddPlaylist add) { addPlaylist_ = std::move(add); }
    norla::OpenUrlWindow* Window() const { return window_.data(); }
    const std::string& PendingAddress() const { return address_; }

  private:
    QWidget* owner_;
    std::filesystem::path historyFile_;
    PlayRecord& record_;
    PlayTimer startPlayTimer_;
    PlayAddress playAddress_;
    AddPlaylist addPlaylist_;
    std::string address_;
    QPointer<norla::OpenUrlWindow> window_;
};

}  // namespace norla
